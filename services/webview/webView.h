#pragma once
// What the ad client holds of a web view inside its frame, whichever engine draws the page: our
// own page view (PageView, the fallback) or the real web engine (EngineView). Both report every
// address they are about to load to the caller's handler first, load only http and https pages,
// and take themselves off the screen when their first page does not come.
//
// The view's display group sits with its origin on the frame's centre, so a tween of its y moves
// the centre and a tween of its yScale grows it about the middle, as the ad client expects.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/display.h"

namespace qh::webview {

struct Frame {
    double left = 0, top = 0, width = 0, height = 0;
};

// Before each load, on the main thread: true lets the view load url, false stops it. The handler
// may remove the view itself.
using ShouldLoad = std::function<bool(const std::string& url)>;

// A link on the page, in the view's own coordinates (origin on the frame's centre).
struct PageLink {
    std::string url;  // resolved against the page's address
    std::string target;
    Bounds area;
};

class WebView {
public:
    virtual ~WebView() = default;

    // Reports url to the handler and, when it agrees, loads it.
    virtual void request(const std::string& url) = 0;
    // Takes the view off the screen and drops whatever is still being fetched.
    virtual void removeSelf() = 0;
    virtual bool removed() const = 0;

    virtual Group& node() = 0;
    virtual GroupPtr nodePtr() const = 0;
    virtual const Frame& frame() const = 0;

    // The page shown now ("" before the first one came).
    virtual const std::string& currentUrl() const = 0;
    virtual bool loading() const = 0;
    // The links and pictures our own view placed; a real engine lays out its pages itself and
    // has none of these to tell.
    virtual const std::vector<PageLink>& links() const {
        static const std::vector<PageLink> none;
        return none;
    }
    virtual int picturesShown() const { return 0; }

    // The player's last tap on the page (pressed and let go over it), on the steady clock the
    // page itself runs by: a page may send the player out of the game only just after one.
    void noteTap() { lastTap_ = std::chrono::steady_clock::now(); }
    bool tappedWithin(std::chrono::milliseconds ms) const {
        return lastTap_ && std::chrono::steady_clock::now() - *lastTap_ <= ms;
    }

    // Every address reported to the handler, in order, and those it let load.
    std::vector<std::string> reported, loaded;

private:
    std::optional<std::chrono::steady_clock::time_point> lastTap_;
};

}  // namespace qh::webview
