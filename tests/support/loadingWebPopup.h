#pragma once
// A web pop-up that loads its pages for real, without drawing them: each address goes to the
// handler first and, when the handler lets it, is fetched over HTTP; a redirect is followed the
// same way, its new address reported before it is asked for. Tests use it against loopback
// servers, so that a service's authorization page and the redirects it answers with take the
// same path they take in a browser, and what the client asks for is what the page really sent.
//
// Fetching is blocking and runs on the caller's thread: the pages are small and local.

#include <string>
#include <vector>

#include "services/http/httpClient.h"
#include "services/web/webPopup.h"

namespace qh::web {

class LoadingWebPopup : public WebPopup {
public:
    static constexpr int kMaxRedirects = 10;

    explicit LoadingWebPopup(const http::HttpClient& http) : http_(http) {}

    void show(const std::string& url, UrlEventHandler onUrlEvent) override;
    void close() override;
    bool isOpen() const override { return open_; }

    // The player follows a link of the page shown now: reported, then loaded like any other.
    void follow(const std::string& url);
    // The player closes the pop-up: a Closed event, then it is closed.
    void dismiss();

    // Every address reported to the handler, those it let load, and the page shown last.
    std::vector<std::string> reported, loaded;
    long status = 0;
    std::string page;

private:
    void navigate(std::string url);

    const http::HttpClient& http_;
    bool open_ = false;
    unsigned generation_ = 0;  // tells this pop-up from the next one a handler opened
    UrlEventHandler handler_;
};

}  // namespace qh::web
