/*
 * Puts both networks' ads on the engine's overlay, built from the same dimmed backdrop and round
 * close button, and takes them down again. The partner ad needs a successful start() before
 * showFullScreen(), and its ways out lead to close(). The video ad needs init() with a non-empty
 * id before show(); it ends through finish(), whether its time runs out or the player closes it,
 * and tells its listener what happened through report(). In both classes view_ and keys_ stand for
 * the ad on screen and are cleared together.
 */
#include "services/adnets/adNetworks.h"

#include <cctype>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace qh::adnets {

namespace {

// The drawn panel, closeButton() and adArea() are all worked out from these sizes, so a change
// here moves the places to tap along with the picture.
constexpr double kPanelW = 620, kPanelH = 420;
constexpr double kCloseR = 26;

// The whole screen dimmed, so the ad is clearly over the game and taps never reach it.
GroupPtr overlayView(Engine& engine, const char* name) {
    const Letterbox& lb = engine.letterbox();
    GroupPtr view = newGroup(&engine.overlay());
    view->name = name;
    auto dim = newRect(view.get(), lb.ox + lb.whW / 2, lb.oy + lb.whH / 2, lb.whW, lb.whH);
    dim->setFillColor(0, 0, 0, 200);
    dim->onTap = [](const TapEvent&) { return true; };
    dim->onTouch = [](const TouchEvent&) { return true; };
    return view;
}

// Circle and text sit at 0, 0 inside the group, so placing the group places both. The tap handler
// is on the circle alone.
GroupPtr closeButtonAt(Group& parent, double x, double y, std::function<void()> onClose) {
    GroupPtr g = newGroup(&parent);
    g->name = "close";
    g->x = x;
    g->y = y;
    auto c = newCircle(g.get(), 0, 0, kCloseR);
    c->setFillColor(250, 250, 250);
    c->setStrokeColor(60, 60, 60);
    c->strokeWidth = 3;
    auto t = newText(g.get(), "X", 0, 0, "system-bold", 26, 0, 0, TextAlign::Center);
    t->setFillColor(40, 40, 40);
    c->onTap = [onClose = std::move(onClose)](const TapEvent&) {
        onClose();
        return true;
    };
    return g;
}

// Takes half sizes: around(780, 120, 26, 26) spans 754 to 806 across and 94 to 146 down.
Bounds around(double x, double y, double hw, double hh) { return {x - hw, y - hh, x + hw, y + hh}; }

}  // namespace

PartnerNetwork::PartnerNetwork(Engine& engine, std::string adLink) : engine_(engine), adLink_(std::move(adLink)) {}

PartnerNetwork::~PartnerNetwork() { close(); }

bool PartnerNetwork::start(const std::string& appId) {
    // A later call returns here before its id is looked at, so the first accepted id stays even if
    // another one is passed.
    if (started_) return true;
    bool hex = appId.size() == 24;
    // The cast matters where char is signed: isxdigit() is undefined for negative values other
    // than EOF.
    for (char c : appId) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) {
        log("partner ad network: the game's id there is not 24 hexadecimal digits; not started");
        return false;
    }
    appId_ = appId;
    started_ = true;
    return true;
}

bool PartnerNetwork::showFullScreen() {
    if (!started_) return false;
    // An ad still up is replaced. Without this its view would stay in the overlay and the id of
    // its key listener would be overwritten.
    close();
    ++shown_;
    view_ = overlayView(engine_, "partnerAd");
    auto panel = newRoundedRect(view_.get(), 480, 320, kPanelW, kPanelH, 24);
    panel->setFillColor(255, 244, 214);
    panel->setStrokeColor(120, 70, 20);
    panel->strokeWidth = 4;
    auto small = newText(view_.get(), "Sponsored", 480, 320 - kPanelH / 2 + 30, "system", 18, 0, 0, TextAlign::Center);
    small->setFillColor(120, 100, 80);
    auto title = newText(view_.get(), "A free game from our partner", 480, 250, "system-bold", 34, kPanelW - 60, 0,
                         TextAlign::Center);
    title->setFillColor(90, 40, 10);
    auto line = newText(view_.get(), "Tap here to have a look in the store", 480, 330, "system", 24, kPanelW - 60, 0,
                        TextAlign::Center);
    line->setFillColor(90, 60, 30);
    auto get = newRoundedRect(view_.get(), 480, 420, 260, 64, 18);
    get->setFillColor(70, 150, 60);
    auto getText = newText(view_.get(), "Get it free", 480, 420, "system-bold", 28, 0, 0, TextAlign::Center);
    getText->setFillColor(255, 255, 255);
    const auto openLink = [this](const TapEvent&) {
        // The network's own link, from our settings: only web and store addresses go out.
        const std::string link = adLink_;
        close();
        if (link.rfind("https://", 0) == 0 || link.rfind("http://", 0) == 0 || link.rfind("market://", 0) == 0)
            engine_.system().openUrl(link);
        else
            log("partner ad network: its ad link is no web or store address; not opened");
        return true;
    };
    panel->onTap = openLink;
    get->onTap = openLink;
    const Bounds cb = closeButton();
    closeButtonAt(*view_, (cb.xMin + cb.xMax) / 2, (cb.yMin + cb.yMax) / 2, [this] { close(); });
    // Both halves of the back key are claimed, but the ad closes on the release. Closing on the
    // press would remove this listener before the release came, leaving that release to others.
    keys_ = engine_.input.addKeyListener([this](const KeyEvent& e) {
        if (e.keyName != "back") return false;
        if (!e.down) close();
        return true;
    });
    return true;
}

// The centre is 480 + 310 - 10 = 780 across and 320 - 210 + 10 = 120 down, just inside the panel's
// top right corner. showFullScreen() draws the button at the middle of these bounds, so picture
// and bounds agree.
Bounds PartnerNetwork::closeButton() const {
    return around(480 + kPanelW / 2 - 10, 320 - kPanelH / 2 + 10, kCloseR, kCloseR);
}

// Spans 210 to 750 across and 170 to 470 down: it contains the green button and stops short of the
// close button, which begins at 754.
Bounds PartnerNetwork::adArea() const { return around(480, 320, kPanelW / 2 - 40, kPanelH / 2 - 60); }

// Can be called at any time, with or without an ad up: the id and the pointer are cleared, so a
// second call finds nothing to do.
void PartnerNetwork::close() {
    if (keys_) engine_.input.removeKeyListener(keys_);
    keys_ = 0;
    if (view_) view_->removeSelf();
    view_.reset();
}

VideoNetwork::VideoNetwork(Engine& engine) : engine_(engine) {}

// The same clearing up as finish(), but without reporting Ended. The key listener has to be
// removed by hand because its lambda holds this and, unlike the timers, is not tied to alive_.
VideoNetwork::~VideoNetwork() {
    if (endTimer_) engine_.timers.cancel(endTimer_);
    if (keys_) engine_.input.removeKeyListener(keys_);
    if (view_) view_->removeSelf();
}

void VideoNetwork::init(const std::string& appId, std::function<void(const VideoEvent&)> listener) {
    appId_ = appId;
    listener_ = std::move(listener);
}

void VideoNetwork::report(VideoEvent::Phase phase) {
    // Never from inside show() or close(): the caller may well call show() again from here.
    engine_.timers.performWithDelay(
        0,
        [this, phase](const TimerEvent&) {
            if (listener_) {
                // The copy keeps the function alive while it runs, even if the listener calls
                // init() and so replaces listener_.
                const auto l = listener_;
                l(VideoEvent{phase});
            }
        },
        1, alive_.token());
}

void VideoNetwork::show(bool backKeyCloses) {
    ++showCalls_;
    // A refused call leaves the ad already on screen untouched, with its timer and its key
    // listener.
    if (appId_.empty() || showing()) {
        report(VideoEvent::Phase::FailedToStart);
        return;
    }
    view_ = overlayView(engine_, "videoAd");
    auto screen = newRect(view_.get(), 480, 300, 800, 450);
    screen->setFillColor(20, 24, 40);
    auto title = newText(view_.get(), "Video ad", 480, 260, "system-bold", 40, 0, 0, TextAlign::Center);
    title->setFillColor(255, 255, 255);
    auto back = newRect(view_.get(), 480, 480, 600, 16);
    back->setFillColor(80, 80, 90);
    auto bar = newRect(view_.get(), 480 - 300, 480, 600, 16);
    // Anchored at its left edge, x = 180, the bar grows rightwards to 780 and so fills the 600
    // wide track behind it. It starts at 0.6 units wide.
    bar->setFillColor(240, 200, 60);
    bar->anchorX = 0;
    bar->xScale = 0.001;
    TweenParams fill;
    fill.time = kVideoMs;
    fill.xScale = 1.0;
    engine_.tweens.to(bar, fill);
    // A tap reports Clicked and nothing more: the video plays on, and further taps report again.
    screen->onTap = [this](const TapEvent&) {
        report(VideoEvent::Phase::Clicked);
        return true;
    };
    const Bounds cb = closeButton();
    closeButtonAt(*view_, (cb.xMin + cb.xMax) / 2, (cb.yMin + cb.yMax) / 2, [this] { close(); });
    // This timer ends the ad; the bar's tween merely runs for the same time.
    endTimer_ = engine_.timers.performWithDelay(kVideoMs, [this](const TimerEvent&) { finish(); }, 1, alive_.token());
    // Without the listener keys_ stays 0 and the ad leaves the back key to whoever else listens.
    if (backKeyCloses)
        keys_ = engine_.input.addKeyListener([this](const KeyEvent& e) {
            if (e.keyName != "back") return false;
            if (!e.down) close();
            return true;
        });
    report(VideoEvent::Phase::Started);
}

Bounds VideoNetwork::closeButton() const { return around(480 + 400 - 10, 300 - 225 + 10, kCloseR, kCloseR); }

void VideoNetwork::close() {
    // Without this check a close() with no ad up would report an Ended that belongs to no show.
    if (!showing()) return;
    finish();
}

void VideoNetwork::finish() {
    if (endTimer_) engine_.timers.cancel(endTimer_);
    endTimer_ = 0;
    if (keys_) engine_.input.removeKeyListener(keys_);
    keys_ = 0;
    if (view_) view_->removeSelf();
    view_.reset();
    // Reported after view_ is cleared, so a listener that calls show() on Ended is not refused
    // because of the old ad.
    report(VideoEvent::Phase::Ended);
}

}  // namespace qh::adnets
