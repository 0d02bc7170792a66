#pragma once
// The web pop-up of the desktop build. A desktop game has no web view to put over its window,
// so the page opens in the player's own browser (System::openUrl), and the return to the
// callback address is caught by a small HTTP listener on this machine: the usual pattern for
// OAuth in a native app. The callback address must therefore be on loopback, for example
// http://127.0.0.1:8765/twitter/callback, with the port written out (0: any free port, then
// callbackUrl() tells the one bound).
//
// Only two addresses ever become events: the page show() opens, reported at once, and each
// request of the browser to the callback path while the pop-up is open, reported on the main
// thread from the engine's next frame. Pages in between stay in the browser, unseen. When the
// page opened carries an oauth_token or a state, only a return that carries the same value
// (every time it names it) counts; any other call to the callback path gets 400 and the wait
// goes on. Such a return counts once: every later call is told the sign-in has ended (410).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "services/http/loopbackServer.h"
#include "services/web/webPopup.h"

namespace qh::web {

class DesktopWebPopup : public WebPopup {
public:
    DesktopWebPopup(Engine& engine, std::string callbackUrl);
    ~DesktopWebPopup() override;
    DesktopWebPopup(const DesktopWebPopup&) = delete;
    DesktopWebPopup& operator=(const DesktopWebPopup&) = delete;

    // Starts the listener if it is not running; false when the callback address is not a
    // loopback http address with a port, or the port is taken. show() calls it too. The
    // listener then stays up until the pop-up is destroyed, so the bound port never changes.
    bool listen();
    // The callback address as bound (the port filled in); as given before listen().
    std::string callbackUrl() const;

    void show(const std::string& url, UrlEventHandler onUrlEvent) override;
    void close() override;
    bool isOpen() const override { return open_; }

private:
    http::ServerResponse onRequest(const http::ServerRequest& req);
    bool genuine(const std::string& query) const;
    void deliver();

    Engine& engine_;
    std::string given_;
    bool valid_ = false;
    std::string host_;  // as written in the callback address: 127.0.0.1 or localhost
    int port_ = 0;
    std::string pathAndQuery_;
    std::string path_;
    std::unique_ptr<http::LoopbackServer> server_;

    std::mutex mutex_;  // guards what the listener thread hands over
    bool accepting_ = false;
    std::vector<std::string> arrived_;
    std::vector<std::pair<std::string, std::string>> proofs_;  // what a genuine return carries

    bool open_ = false;
    unsigned generation_ = 0;
    UrlEventHandler handler_;
    uint64_t frameHandler_ = 0;
};

}  // namespace qh::web
