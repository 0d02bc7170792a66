#pragma once
// Our own small web view for house ads. There is no browser engine to put over the game window
// on the desktop, and a house ad needs very little of one: the page comes over HTTP, our
// forgiving parser reads it, and the view draws its pictures (fetched from the same server) with
// the links on them as tap areas, inside its frame over the game.
//
// Every address the view is about to load (the first one, each tapped link, each redirect) goes
// to the caller's handler first, which may stop it; this is what the ad client steers the ad by.
// Only http and https pages load; any other address is reported and then refused.
// A view whose first page does not come (no answer, an error status, a refused address) takes
// itself off the screen; once a page shows, a later failure leaves that page as it is.
//
// Page markup the view understands (everything else is skipped):
//   <body width="640" height="110">     the page's own size, in page units (default: the frame)
//   <img src="a.png" x="0" y="0" width="640" height="110">   a picture, placed in page units
//   <a href="..." target="_blank"><img ...></a>              a picture that is a link
// The page is scaled uniformly to fit the frame and centred in it.
//
// It is the fallback of the real web engine (EngineView): what the game shows when WebKitGTK was
// not built in or cannot start.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "services/http/asyncHttp.h"
#include "services/webview/webView.h"

namespace qh {
class Engine;
}

namespace qh::webview {

// Bytes of a fetched picture -> a sheet to draw, or nothing when they are no picture we take.
// The answer may come later (decoding runs off the main thread), but always on the main thread.
using ImageDecoder = std::function<void(const std::string& bytes, std::function<void(SheetPtr)> done)>;

struct PageViewServices {
    Engine& engine;
    http::AsyncHttp& http;
    ImageDecoder decodeImage;  // may be empty: pictures are then placed but not drawn
    Group* parent = nullptr;   // default: the engine's overlay
    int64_t connectTimeoutMs = 5000;
    int64_t timeoutMs = 10000;
    // The address a page loads to close itself: a tap on a link to it closes the page even when
    // the page's own script would keep the link from working (empty: none).
    std::string closeUrl = {};
};

class PageView final : public WebView, public std::enable_shared_from_this<PageView> {
public:
    static constexpr std::size_t kMaxPageBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMaxImageBytes = std::size_t{4} << 20;
    static constexpr int kMaxRedirects = 5;
    static constexpr std::size_t kMaxImages = 16;

    // The view is empty until request(); it is made through create() so that callbacks can hold
    // it weakly.
    static std::shared_ptr<PageView> create(PageViewServices services, Frame frame, ShouldLoad shouldLoad);
    ~PageView() override;
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // Reports url to the handler and, when it agrees, loads it.
    void request(const std::string& url) override;
    // A tap on the page at a point in content units: follows the link there, if any.
    bool tapAt(double contentX, double contentY);
    // Takes the view off the screen and drops whatever is still being fetched.
    void removeSelf() override;
    bool removed() const override { return removed_; }

    Group& node() override { return *group_; }
    GroupPtr nodePtr() const override { return group_; }
    const Frame& frame() const override { return frame_; }

    // What the page holds now (for the ad client's tests and the desktop look).
    const std::string& currentUrl() const override { return current_; }
    bool loading() const override { return pageRequest_ != 0; }
    const std::vector<PageLink>& links() const override { return links_; }
    int picturesShown() const override { return picturesShown_; }
    int picturesPending() const { return static_cast<int>(imageRequests_.size()); }

private:
    PageView(PageViewServices services, Frame frame, ShouldLoad shouldLoad);
    void load(const std::string& url, int redirects);
    void onPage(const std::string& url, int redirects, const http::Response& r);
    void loadFailed();
    void showPage(const std::string& url, const std::string& body);
    void fetchPicture(const std::string& src, std::vector<Bounds> areas);
    void cancelAll();

    PageViewServices svc_;
    Frame frame_;
    ShouldLoad shouldLoad_;
    GroupPtr group_;
    GroupPtr content_;
    std::string current_;
    http::AsyncHttp::RequestId pageRequest_ = 0;
    std::vector<http::AsyncHttp::RequestId> imageRequests_;
    std::vector<PageLink> links_;
    int picturesShown_ = 0;
    bool removed_ = false;
};

// Resolves a link of a page against the page's address: absolute addresses (with a scheme)
// stay, "/x" goes to the host, anything else beside the page's last "/".
std::string resolveUrl(const std::string& base, const std::string& ref);
// The scheme of an address in lower case ("http", "market"), or "" when it has none.
std::string schemeOf(const std::string& url);

}  // namespace qh::webview
