#include "progress/showFox.h"

#include <memory>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace qh {

namespace {

// One open bubble. The taps of its objects share it; nothing else keeps it, so it goes when the
// group's objects go (the bubble closed, or its scene was removed).
struct FoxBubble {
    FoxBubble(GameState& g, bool a, std::function<void()> ok) : gs(g), asks(a), onOk(std::move(ok)) {}
    FoxBubble(const FoxBubble&) = delete;
    FoxBubble& operator=(const FoxBubble&) = delete;
    GameState& gs;
    bool asks = false;  // type 2
    std::weak_ptr<Group> group;
    std::function<void()> onOk;
    TweenId slideIn = 0;
    bool closed = false;
    ListenerId tapObserver = 0, backKey = 0;
    ~FoxBubble() {
        stopListening();
        // A question that went with its scene waits no more either.
        if (asks && !closed) gs.foxShowed = false;
    }
    void stopListening() {
        Input& input = gs.svc.engine.input;
        if (tapObserver) input.removeTapObserver(tapObserver);
        if (backKey) input.removeKeyListener(backKey);
        tapObserver = backKey = 0;
    }
};

// Closing happens once: a type 1 bubble tapped just before its ten seconds are up must not
// start a second slide.
void closeBubble(const std::shared_ptr<FoxBubble>& b) {
    if (b->closed) return;
    b->closed = true;
    b->stopListening();
    Engine& engine = b->gs.svc.engine;
    // A question waits no more: the scene's buttons work again at once.
    if (b->asks) b->gs.foxShowed = false;
    GroupPtr g = b->group.lock();
    if (!g || g->removed()) return;
    if (b->slideIn) engine.tweens.cancel(b->slideIn);
    TweenParams out;
    out.time = FoxBubbleLook::kSlideOutMs;
    out.transition = Easing::InQuad;
    out.x = FoxBubbleLook::kGoneX + engine.letterbox().ox;
    out.alpha = 0;
    std::weak_ptr<Group> weak = g;
    out.onComplete = [weak] {
        if (auto grp = weak.lock()) {
            grp->removeAll();
            grp->removeSelf();
        }
    };
    engine.tweens.to(g, out);
}

}  // namespace

GroupPtr showFox(GameState& gs, const std::string& sceneName, int side, int type, const std::string& text,
                 std::function<void()> onOk) {
    Engine& engine = gs.svc.engine;
    Group* view = engine.scenes.view(sceneName);
    if (!view) {
        log("showFox: no scene \"" + sceneName + "\" on screen");
        return nullptr;
    }
    if (side != 1) log("showFox: the fox only comes from the left");
    const bool asks = type == 2;
    const Letterbox& lb = engine.letterbox();

    if (asks) gs.foxShowed = true;
    auto bubble = std::make_shared<FoxBubble>(gs, asks, std::move(onOk));
    GroupPtr group = newGroup(nullptr);
    group->name = "foxBubble";
    bubble->group = group;

    // The head in the bottom-left corner, the bubble beside it: its left edge just right of the
    // head, its bottom level with the head's middle, so no word is ever under the fox.
    const double headX = FoxBubbleLook::kHeadX;
    const double headY = Letterbox::kContentH - lb.oy - FoxBubbleLook::kHeadAboveBottom;
    const double w = asks ? FoxBubbleLook::kWidth2 : FoxBubbleLook::kWidth1;
    const double pad = FoxBubbleLook::kPad;
    const double textW = w - 2 * pad - 30;  // the close button's corner kept clear
    double tw = 0, th = 0;
    engine.metrics().measure(gs.font2, FoxBubbleLook::kFontSize, text, textW, tw, th);
    const double okRoom = asks ? 56 : 0;
    const double h = std::max(110.0, th + 2 * pad + okRoom);
    const double left = headX + 80, bottom = headY + 10;
    const double right = left + w, top = bottom - h;

    // What lands on the bubble is the bubble's: it closes, and the button under it stays as it was.
    auto closeOnTap = [bubble](const TapEvent&) {
        closeBubble(bubble);
        return true;
    };
    auto swallow = [](const TapEvent&) { return true; };

    if (asks) {
        // A question is answered first: a faint veil over the screen says so and takes the taps
        // meant for what lies under it; its OK, its close button and Escape answer it.
        auto veil = newRect(group.get(), 0, 0, lb.whW + 4, lb.whH + 4);
        veil->name = "foxVeil";
        veil->anchorX = veil->anchorY = 0;
        veil->x = -FoxBubbleLook::kShownX - 2;  // the group stands at the real left edge once in
        veil->y = lb.oy - 2;
        veil->setFillColor(0, 0, 0, 70);
        veil->onTap = swallow;
        veil->onTouch = [](const TouchEvent&) { return true; };
    }
    auto board = newImage(group.get(), gs.shopSheet, "bigBoard");
    NodePtr panel;
    if (board) {
        board->width = w;
        board->height = h;
        panel = board;
    } else {
        auto rect = newRoundedRect(group.get(), 0, 0, w, h, 14);
        rect->setFillColor(250, 240, 220);
        rect->setStrokeColor(120, 76, 36);
        rect->strokeWidth = 6;
        panel = rect;
    }
    panel->name = "bubble";
    panel->x = left + w / 2;
    panel->y = top + h / 2;
    if (asks) panel->onTap = swallow;

    auto words = newText(group.get(), text, left + pad, top + pad - 2, gs.font2, FoxBubbleLook::kFontSize, textW);
    words->name = "foxText";
    words->anchorX = 0;
    words->anchorY = 0;
    words->setFillColor(74, 42, 16);

    if (asks) {
        if (auto ok = newImage(group.get(), gs.shopSheet, "okbutton")) {
            ok->name = "okbutton";
            ok->anchorX = 1;
            ok->anchorY = 1;
            ok->x = right - pad + 4;
            ok->y = bottom - pad + 10;
            ok->onTap = [bubble](const TapEvent&) {
                if (bubble->closed) return true;  // one "OK" pays once, even mid-slide
                closeBubble(bubble);
                if (bubble->onOk) bubble->onOk();
                return true;
            };
        }
    }
    if (auto cancel = newImage(group.get(), gs.shopSheet, "cancel")) {
        cancel->name = "cancel";
        cancel->x = right - 26;
        cancel->y = top + 26;
        cancel->onTap = asks ? std::function<bool(const TapEvent&)>([bubble](const TapEvent&) {
            closeBubble(bubble);
            return true;
        })
                             : std::function<bool(const TapEvent&)>(closeOnTap);
    }
    if (auto head = newImage(group.get(), gs.shopSheet, "foxhead")) {
        head->name = "foxhead";
        head->x = headX;
        head->y = headY;
        head->xScale = -1;  // the art looks left; the fox looks into the screen
        head->onTap = asks ? std::function<bool(const TapEvent&)>(swallow) : closeOnTap;
    }
    if (!asks) {
        // The bubble as a whole, its words and its board too, takes what lands on it, the touches
        // as well as the taps: a button under it never hears of them.
        group->onTap = closeOnTap;
        group->onTouch = [](const TouchEvent&) { return true; };
    }

    std::weak_ptr<FoxBubble> weakBubble = bubble;
    // A tap anywhere closes a type 1 bubble before anything takes the tap; a question waits.
    if (!asks)
        bubble->tapObserver = engine.input.addTapObserver([weakBubble](double, double) {
            if (auto b = weakBubble.lock()) closeBubble(b);
        });
    // Escape closes the bubble first, before it would leave the scene.
    bubble->backKey = engine.input.addKeyListener([weakBubble](const KeyEvent& e) {
        if (e.keyName != "back") return false;
        auto b = weakBubble.lock();
        if (!b || b->closed) return false;
        if (e.down) closeBubble(b);
        return true;
    });

    // Off the screen to the left whatever the screen's width, then in.
    group->x = FoxBubbleLook::kGoneX + lb.ox;
    view->insert(group);
    TweenParams in;
    in.time = FoxBubbleLook::kSlideInMs;
    in.transition = Easing::OutQuad;
    // ox is 0 or negative: on a wider screen the real left edge lies at ox, and the fox keeps
    // to that edge rather than standing further into the field.
    in.x = FoxBubbleLook::kShownX + lb.ox;
    in.onComplete = [weakBubble] {
        if (auto b = weakBubble.lock()) b->slideIn = 0;
    };
    bubble->slideIn = engine.tweens.to(group, in);

    if (!asks) {
        // Guarded by the group: a bubble that went with its scene has nothing left to close.
        engine.timers.performWithDelay(
            FoxBubbleLook::kSelfCloseMs,
            [weakBubble](const TimerEvent&) {
                if (auto b = weakBubble.lock()) closeBubble(b);
            },
            1, std::weak_ptr<const void>(group));
    }
    return group;
}

}  // namespace qh
