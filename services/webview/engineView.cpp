#include "services/webview/engineView.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/sdl/sdlSheets.h"

namespace qh::webview {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPixelSide = 4096;  // a frame bigger than any screen is a fault, not a page

#ifdef QH_WITH_WEBKIT
std::string executableDir() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    return fs::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
}

std::string findModule() {
    const fs::path dir = executableDir();
    for (const fs::path& p : {dir / QH_WEBKIT_MODULE, dir / ".." / "lib" / "quillhaven" / QH_WEBKIT_MODULE}) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    }
    return {};
}
#endif

bool webAddress(const std::string& url) {
    const std::string scheme = schemeOf(url);
    return scheme == "http" || scheme == "https";
}

}  // namespace

// --- WebViews -----------------------------------------------------------------------------------

WebViews::WebViews(Engine& engine, std::function<std::shared_ptr<SDL_Renderer>()> renderer, WebViewsOptions options)
    : game_(engine), renderer_(std::move(renderer)), options_(std::move(options)) {}

WebViews::~WebViews() {
    if (frameHandler_) game_.enterFrame.remove(frameHandler_);
    if (idleHandler_) game_.betweenFrames.remove(idleHandler_);
    // A view that outlives us keeps its group but loses its page: nothing would pump it any more.
    for (auto& weak : views_)
        if (auto v = weak.lock()) {
            v->removeSelf();
        }
    retired_.clear();
}

void WebViews::choose() {
    chosen_ = true;
    if (options_.kind == WebViewsOptions::Kind::PageView) {
        choiceLine_ = "web view: ad pages drawn by our own page view (the web engine is not used in this run)";
        log(choiceLine_);
        return;
    }
#ifndef QH_WITH_WEBKIT
    choiceLine_ = "web view: built without WebKitGTK; ad pages drawn by our own page view";
#else
    const std::string path = options_.modulePath.empty() ? findModule() : options_.modulePath;
    std::string why;
    if (path.empty()) {
        why = std::string("no ") + QH_WEBKIT_MODULE + " beside the game";
    } else if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        // Never closed: GTK and WebKit cannot be unloaded from a running process.
        auto start = reinterpret_cast<webengine::StartFunction>(::dlsym(module, webengine::kStartSymbol));
        if (!start)
            why = path + " has no " + webengine::kStartSymbol;
        else
            engine_ = start(options_.engine, &why);
    } else {
        const char* err = ::dlerror();
        why = err ? err : "cannot open " + path;
    }
    if (engine_) {
        choiceLine_ = "web view: ad pages drawn by " + engine_->name() + " (" + path + ")";
        frameHandler_ = game_.enterFrame.add([this] { onFrame(); });
        idleHandler_ = game_.betweenFrames.add([this] { onIdle(); });
    } else {
        choiceLine_ = "web view: WebKitGTK cannot start (" + why + "); ad pages drawn by our own page view";
    }
#endif
    log(choiceLine_);
}

std::shared_ptr<WebView> WebViews::make(PageViewServices services, Frame frame, ShouldLoad shouldLoad) {
    if (!chosen_) choose();
    if (!engine_) return PageView::create(std::move(services), frame, std::move(shouldLoad));
    auto view = std::shared_ptr<EngineView>(new EngineView(*this, std::move(services), frame, std::move(shouldLoad)));
    views_.push_back(view);
    return view;
}

void WebViews::onFrame() {
    // The time before this frame did the work already; what came in since waits for the next.
    if (std::exchange(ranBetweenFrames_, false)) return;
    run(std::chrono::steady_clock::now() + options_.frameBudget);
}

void WebViews::onIdle() {
    run(std::max(game_.idleUntil(), std::chrono::steady_clock::now() + options_.frameBudget));
    ranBetweenFrames_ = true;
}

void WebViews::run(std::chrono::steady_clock::time_point until) {
    retired_.clear();
    engine_->pump(options_.pumpLimit, until);
    std::erase_if(views_, [](const std::weak_ptr<EngineView>& w) { return w.expired(); });
    for (auto weak : std::vector<std::weak_ptr<EngineView>>(views_))
        if (auto v = weak.lock()) v->tick();
}

void WebViews::waitForPages(int64_t ms) {
    if (!engine_) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const auto settled = [this] {
        for (const auto& weak : views_)
            if (auto v = weak.lock(); v && !v->settled()) return false;
        return true;
    };
    while (!settled() && std::chrono::steady_clock::now() < end) {
        run(std::chrono::steady_clock::now() + options_.frameBudget);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// --- EngineView ---------------------------------------------------------------------------------

EngineView::EngineView(WebViews& host, PageViewServices services, Frame frame, ShouldLoad shouldLoad)
    : host_(host), svc_(std::move(services)), frame_(frame), shouldLoad_(std::move(shouldLoad)) {
    Group* parent = svc_.parent ? svc_.parent : &svc_.engine.overlay();
    group_ = newGroup(parent);
    group_->name = "webview";
    group_->x = frame_.left + frame_.width / 2;
    group_->y = frame_.top + frame_.height / 2;
    // The page is as many pixels as the frame covers on this display, so it is as sharp as the
    // game's own art; CSS pixels are content units (the zoom), whatever the window's size.
    const double scale = svc_.engine.letterbox().scale > 0 ? svc_.engine.letterbox().scale : 1;
    pixelW_ = std::clamp(static_cast<int>(std::lround(frame_.width * scale)), 1, kMaxPixelSide);
    pixelH_ = std::clamp(static_cast<int>(std::lround(frame_.height * scale)), 1, kMaxPixelSide);

    // A transparent pad over the frame: it takes the pointer for the page, and a tap on the ad
    // never falls through to the game below.
    auto pad = newRect(group_.get(), 0, 0, frame_.width, frame_.height);
    pad->setFillColor(0, 0, 0, 0);
    pad->name = "webview-pad";
    std::weak_ptr<Node> padHandle = pad;
    pad->onTouch = [this, padHandle](const TouchEvent& e) {
        // The pad is ours: while it is on the display, so are we.
        if (e.phase == TouchPhase::Began)
            if (auto p = padHandle.lock()) svc_.engine.input.setFocus(p.get(), e.id);
        return onTouch(e);
    };
    pad->onTap = [](const TapEvent&) { return true; };
    wheel_ = svc_.engine.input.addWheelListener([this](const WheelEvent& e) {
        double px = 0, py = 0;
        if (removed_ || !page_ || !group_->effectivelyVisible() || !toPage(e.x, e.y, px, py)) return false;
        page_->scroll(px, py, e.dx, -e.dy);
        return true;
    });
}

EngineView::~EngineView() {
    if (!removed_) removeSelf();
}

void EngineView::open() {
    std::weak_ptr<EngineView> weak = weak_from_this();
    webengine::PageCallbacks cb;
    cb.navigate = [weak](const std::string& url, bool) {
        auto self = weak.lock();
        return self && self->onNavigate(url);
    };
    cb.committed = [weak](const std::string& url) {
        if (auto self = weak.lock()) self->onCommitted(url);
    };
    cb.failed = [weak](const std::string& url, const std::string& why) {
        if (auto self = weak.lock()) self->onFailed(url, why);
    };
    cb.crashed = [weak](const std::string& why) {
        if (auto self = weak.lock()) self->onCrashed(why);
    };
    const double zoom = static_cast<double>(pixelW_) / std::max(1.0, frame_.width);
    page_ = host_.engine_->open(pixelW_, pixelH_, zoom, std::move(cb));
    if (!svc_.closeUrl.empty()) page_->watchLinksTo(svc_.closeUrl);
}

bool EngineView::report(const std::string& url) {
    reported.push_back(url);
    if (shouldLoad_) {
        // The handler may remove this view, or drop the last owner of it: hold on meanwhile.
        const auto self = shared_from_this();
        const ShouldLoad handler = shouldLoad_;
        if (!handler(url) || removed_) return false;
    }
    if (!webAddress(url)) {
        const std::string scheme = schemeOf(url);
        log("web view: cannot load a " + (scheme.empty() ? std::string("relative") : scheme) + " address: " + url);
        notLoaded();
        return false;
    }
    loaded.push_back(url);
    return true;
}

void EngineView::request(const std::string& url) {
    if (removed_ || !report(url)) return;
    if (!page_) open();
    if (current_.empty())
        waitingFor_ = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(std::max<int64_t>(0, svc_.connectTimeoutMs) + std::max<int64_t>(0, svc_.timeoutMs));
    page_->load(url);
}

bool EngineView::onNavigate(const std::string& url) {
    if (removed_) return false;
    return report(url);
}

void EngineView::onCommitted(const std::string& url) {
    if (removed_) return;
    current_ = url;
    waitingFor_.reset();
}

void EngineView::onFailed(const std::string& url, const std::string& why) {
    if (removed_) return;
    log("web view: " + url + " did not load: " + why);
    notLoaded();
}

void EngineView::onCrashed(const std::string& why) {
    if (removed_) return;
    log("web view: the web process of " + (current_.empty() ? std::string("an ad page") : current_) + " " + why +
        "; the view goes");
    removeSelf();
}

void EngineView::notLoaded() {
    // A view that never got a page shows nothing and offers nothing to close it by: it goes. One
    // that shows a page keeps it when a later address fails, as a browser does.
    if (current_.empty()) removeSelf();
}

void EngineView::removeSelf() {
    if (removed_) return;
    removed_ = true;
    waitingFor_.reset();
    if (wheel_) svc_.engine.input.removeWheelListener(wheel_);
    wheel_ = 0;
    svc_.engine.tweens.cancelAll(group_.get());
    group_->removeSelf();
    // We may be inside one of the page's own callbacks: it goes at the next frame.
    if (page_) host_.retired_.push_back(std::move(page_));
}

void EngineView::tick() {
    if (removed_) return;
    if (waitingFor_ && std::chrono::steady_clock::now() > *waitingFor_) {
        log("web view: " + (loaded.empty() ? std::string("the page") : loaded.back()) + " did not load in time");
        removeSelf();
        return;
    }
    if (!page_) return;
    std::vector<webengine::Rect> parts = page_->changed();
    if (parts.empty()) return;
    if (!current_.empty()) ++framesTaken_;
    copyParts(std::move(parts));
}

void EngineView::copyParts(std::vector<webengine::Rect> parts) {
    const std::shared_ptr<SDL_Renderer> renderer = host_.renderer_ ? host_.renderer_() : nullptr;
    if (!renderer) return;
    if (!sheet_) {
        SDL_Texture* t =
            SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pixelW_, pixelH_);
        if (!t) {
            log(std::string("web view: cannot make the page's texture: ") + SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        auto sheet = std::make_shared<Sheet>();
        sheet->path = "web page";
        sheet->atlas = Atlas::single("webpage", pixelW_, pixelH_);
        sheet->pixelWidth = pixelW_;
        sheet->pixelHeight = pixelH_;
        sheet->texture = shareTexture(t, renderer);
        sheet_ = sheet;
        picture_ = newImage(group_.get(), sheet_, 1);
        picture_->width = frame_.width;
        picture_->height = frame_.height;
        picture_->name = "webview-page";
        picture_->toBack();
        // A new texture holds nothing yet: the whole page goes in.
        parts = {webengine::Rect{0, 0, pixelW_, pixelH_}};
    }
    SDL_Texture* t = textureOf(*sheet_);
    for (const webengine::Rect& r : parts) {
        // Only the part that changed is written, straight into the texture's own memory.
        const SDL_Rect area{r.x, r.y, r.width, r.height};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(t, &area, &pixels, &pitch) != 0) {
            log(std::string("web view: cannot update the page's texture: ") + SDL_GetError());
            return;
        }
        page_->paint(r, pixels, pitch);
        SDL_UnlockTexture(t);
    }
    ++framesCopied_;
}

bool EngineView::onCloseLink(double px, double py) const {
    if (!page_ || svc_.closeUrl.empty()) return false;
    for (const webengine::Rect& r : page_->linkAreas())
        if (px >= r.x && py >= r.y && px < r.x + r.width && py < r.y + r.height) return true;
    return false;
}

bool EngineView::toPage(double contentX, double contentY, double& px, double& py) const {
    double lx = 0, ly = 0;
    group_->contentToLocal(contentX, contentY, lx, ly);
    px = (lx + frame_.width / 2) * pixelW_ / std::max(1.0, frame_.width);
    py = (ly + frame_.height / 2) * pixelH_ / std::max(1.0, frame_.height);
    return px >= 0 && py >= 0 && px <= pixelW_ && py <= pixelH_;
}

bool EngineView::onTouch(const TouchEvent& e) {
    if (removed_ || !page_) return true;
    double px = 0, py = 0;
    toPage(e.x, e.y, px, py);
    // One finger presses the page at a time (a page knows one mouse); others are still kept
    // from the game below.
    switch (e.phase) {
        case TouchPhase::Began:
            if (finger_ != -1) return true;
            finger_ = e.id;
            pressedClose_ = onCloseLink(px, py);
            page_->pointer(webengine::Pointer::Move, px, py);
            page_->pointer(webengine::Pointer::Press, px, py);
            break;
        case TouchPhase::Moved:
            if (e.id == finger_) page_->pointer(webengine::Pointer::Move, px, py);
            break;
        case TouchPhase::Ended:
            if (e.id != finger_) break;
            finger_ = -1;
            if (std::exchange(pressedClose_, false) && onCloseLink(px, py)) {
                // The close link, pressed and let go: closed here, not left to the page, whose
                // script may be stuck or may keep the link from working. The page lets go away
                // from its links, so it does not act on the same tap as well.
                page_->pointer(webengine::Pointer::Release, -100000, -100000);
                report(svc_.closeUrl);
                return true;
            }
            noteTap();
            page_->pointer(webengine::Pointer::Release, px, py);
            break;
        case TouchPhase::Cancelled:
            if (e.id != finger_) break;
            finger_ = -1;
            pressedClose_ = false;
            // Let go away from every link: a cancelled touch must not click.
            page_->pointer(webengine::Pointer::Release, -100000, -100000);
            break;
    }
    return true;
}

}  // namespace qh::webview
