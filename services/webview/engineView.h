#pragma once
// Ad pages in a real web engine (WebKitGTK, see WebEngine.h), drawn inside the ad's frame in the
// game's own window, and the choice between it and our own page view.
//
// WebViews is the game's one door to web views. The first view it is asked for decides, once
// for the run, which kind every view is: it opens the engine's module and starts the engine
// (which needs a display); when that works the views are EngineViews, otherwise PageViews. The
// choice is written to the log. Nothing of the engine is loaded before that first view, so a run
// that shows no ad starts as fast as one without the engine.
//
// WebViews runs GLib's main context for what is ready (never waiting), then copies the picture
// of every page that changed into its view's texture: in the window, in the time between frames,
// so a frame's update carries none of the engine's work; else in the frame, within a budget. An EngineView sends taps,
// releases and moves over its frame to the page as pointer events, and the wheel over it
// scrolls the page; a tap on the page's close link (where the page last said it was) closes
// the view through its handler without waiting for the page, whatever the page's script does. Every address the page itself goes to (a link, a redirect, a script setting
// location, a new window) is reported to the view's handler before it happens, exactly as our own
// view reports its links; only http and https pages load. A view whose first page does not come
// (no answer in time, an error status, a refused address) takes itself away; a web process that
// dies, goes past its memory limit or stops answering takes its view away too, and the game
// goes on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/input.h"
#include "services/webview/pageView.h"
#include "services/webview/webEngine.h"
#include "services/webview/webView.h"

struct SDL_Renderer;

namespace qh::webview {

class EngineView;

struct WebViewsOptions {
    // Which views to make: Auto tries the engine and falls back; PageView never loads it (tests of
    // our own view, and runs with the engine switched off).
    enum class Kind { Auto, PageView };
    Kind kind = Kind::Auto;
    // The module's file; empty: quillhaven-webkit.so beside the executable, then in
    // ../lib/quillhaven from it (an installed game).
    std::string modulePath;
    // GLib sources run per pass at most: a flood of them must not eat the frame.
    int pumpLimit = 64;
    // The engine runs between frames when the window's loop gives that time (see
    // Engine::betweenFrames), so the frame's update does none of its work; when a late frame
    // left none, it still gets this long there, so a slow machine does not starve the page. A
    // frame with no time between frames before it (headless runs, tests) runs the engine itself,
    // for this long at most.
    std::chrono::microseconds frameBudget{1000};
    // What a page may cost (memory, time without an answer); the engine takes them once.
    webengine::EngineOptions engine;
};

class WebViews {
public:
    // renderer: where textures are made (may give nullptr: views then lay out and load pages but
    // draw nothing, as sheets do without a renderer).
    WebViews(Engine& engine, std::function<std::shared_ptr<SDL_Renderer>()> renderer, WebViewsOptions options = {});
    ~WebViews();
    WebViews(const WebViews&) = delete;
    WebViews& operator=(const WebViews&) = delete;

    // A view over frame, loading nothing yet (request() starts it).
    std::shared_ptr<WebView> make(PageViewServices services, Frame frame, ShouldLoad shouldLoad);

    // After the first make(): whether the web engine draws the views. Before it: false.
    bool usingEngine() const { return engine_ != nullptr; }
    bool chosen() const { return chosen_; }
    // What the log was told about the choice.
    const std::string& choice() const { return choiceLine_; }
    // Runs the engine, blocking, until every view has shown its first page (or gone), for up to
    // ms: for unattended headless runs, whose clock runs far ahead of the wall clock, so that a
    // picture of an ad shows the ad. A game the player plays never waits.
    void waitForPages(int64_t ms);

private:
    friend class EngineView;
    void choose();
    void onFrame();
    void onIdle();
    void run(std::chrono::steady_clock::time_point until);

    Engine& game_;
    std::function<std::shared_ptr<SDL_Renderer>()> renderer_;
    WebViewsOptions options_;
    bool chosen_ = false;
    std::string choiceLine_;
    webengine::Engine* engine_ = nullptr;  // lives to the end of the run, as the module does
    uint64_t frameHandler_ = 0, idleHandler_ = 0;
    bool ranBetweenFrames_ = false;  // since the last frame
    std::vector<std::weak_ptr<EngineView>> views_;
    // Pages of removed views: destroyed at the next frame, never inside one of their own callbacks.
    std::vector<std::unique_ptr<webengine::Page>> retired_;
};

class EngineView final : public WebView, public std::enable_shared_from_this<EngineView> {
public:
    ~EngineView() override;
    EngineView(const EngineView&) = delete;
    EngineView& operator=(const EngineView&) = delete;

    void request(const std::string& url) override;
    void removeSelf() override;
    bool removed() const override { return removed_; }

    Group& node() override { return *group_; }
    GroupPtr nodePtr() const override { return group_; }
    const Frame& frame() const override { return frame_; }
    const std::string& currentUrl() const override { return current_; }
    bool loading() const override { return waitingFor_.has_value(); }

    // The page's size in pixels (the frame at the display's pixel density).
    int pixelWidth() const { return pixelW_; }
    int pixelHeight() const { return pixelH_; }
    // How many times the page's picture went into the texture.
    int framesCopied() const { return framesCopied_; }
    // Gone, or showing its first page with the picture of it taken.
    bool settled() const { return removed_ || (!current_.empty() && framesTaken_ > 0); }
    // The page itself, for tests (nullptr once removed).
    webengine::Page* page() { return page_.get(); }

private:
    friend class WebViews;
    EngineView(WebViews& host, PageViewServices services, Frame frame, ShouldLoad shouldLoad);
    void open();
    bool report(const std::string& url);
    bool onNavigate(const std::string& url);
    void onCommitted(const std::string& url);
    void onFailed(const std::string& url, const std::string& why);
    void onCrashed(const std::string& why);
    void notLoaded();
    void tick();
    void copyParts(std::vector<webengine::Rect> parts);
    bool onTouch(const TouchEvent& e);
    bool toPage(double contentX, double contentY, double& px, double& py) const;
    bool onCloseLink(double px, double py) const;

    WebViews& host_;
    PageViewServices svc_;
    Frame frame_;
    ShouldLoad shouldLoad_;
    GroupPtr group_;
    std::shared_ptr<Image> picture_;
    SheetPtr sheet_;
    std::unique_ptr<webengine::Page> page_;
    int pixelW_ = 1, pixelH_ = 1;
    std::string current_;
    std::optional<std::chrono::steady_clock::time_point> waitingFor_;  // the first page's deadline
    ListenerId wheel_ = 0;
    int64_t finger_ = -1;  // the touch that presses the page, if any
    bool pressedClose_ = false;  // ... and it came down on a close link
    int framesCopied_ = 0;
    int framesTaken_ = 0;
    bool removed_ = false;
};

}  // namespace qh::webview
