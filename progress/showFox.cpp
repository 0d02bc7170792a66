#include "progress/showFox.h"

#include <memory>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qh {

namespace {

struct BubbleSize {
    double w, h;        // the bubble
    double textW, textH;  // the text box inside it
};
constexpr BubbleSize kType1{420, 180, 410, 155};
constexpr BubbleSize kType2{420, 240, 400, 215};

// One open bubble. The taps of its objects share it; nothing else keeps it, so it goes when the
// group's objects go (the bubble closed, or its scene was removed).
struct FoxBubble {
    GameState& gs;
    std::weak_ptr<Group> group;
    std::function<void()> onOk;
    TweenId slideIn = 0;
    bool closed = false;
};

// Closing happens once: a type 1 bubble tapped just before its ten seconds are up must not
// start a second slide and a second tail, or foxShowed would drop early for another bubble.
void closeBubble(const std::shared_ptr<FoxBubble>& b) {
    if (b->closed) return;
    b->closed = true;
    Engine& engine = b->gs.svc.engine;
    // The tail is not tied to the bubble: if the scene goes in the meantime the flag still drops.
    GameState& gs = b->gs;
    engine.timers.performWithDelay(FoxBubbleLook::kFlagTailMs, [&gs](const TimerEvent&) { gs.foxShowed = false; });
    GroupPtr g = b->group.lock();
    if (!g || g->removed()) return;
    if (b->slideIn) engine.tweens.cancel(b->slideIn);
    TweenParams out;
    out.time = FoxBubbleLook::kSlideOutMs;
    out.transition = Easing::InQuad;
    out.x = FoxBubbleLook::kGoneX;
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
    const bool waitsForOk = type == 2;
    const BubbleSize& size = waitsForOk ? kType2 : kType1;
    const Letterbox& lb = engine.letterbox();

    gs.foxShowed = true;
    auto bubble = std::make_shared<FoxBubble>(FoxBubble{gs, {}, std::move(onOk)});
    GroupPtr group = newGroup(nullptr);
    group->name = "foxBubble";
    bubble->group = group;

    // The head's centre; the bubble's bottom-left corner is at its x and 10 above it.
    const double headX = FoxBubbleLook::kHeadX;
    const double headY = Letterbox::kContentH - FoxBubbleLook::kHeadAboveBottom;
    const double left = headX, bottom = headY - 10;
    const double right = left + size.w, top = bottom - size.h;

    auto closeOnTap = [bubble](const TapEvent&) {
        closeBubble(bubble);
        return true;
    };
    // The body swallows taps either way, so nothing of the scene under it is pressed.
    auto swallow = [](const TapEvent&) { return true; };

    auto rect = newRoundedRect(group.get(), left + size.w / 2, top + size.h / 2, size.w, size.h, 2);
    rect->name = "bubble";
    rect->setFillColor(255, 255, 255);
    rect->setStrokeColor(0, 0, 0);
    rect->strokeWidth = 4;
    rect->onTap = waitsForOk ? std::function<bool(const TapEvent&)>(swallow) : closeOnTap;

    auto words = newText(group.get(), text, left + 20, bottom + 5, gs.font2, 36, size.textW, size.textH);
    words->name = "foxText";
    words->anchorX = 0;
    words->anchorY = 1;
    words->setFillColor(0, 0, 0);

    if (waitsForOk) {
        if (auto ok = newImage(group.get(), gs.shopSheet, "okbutton")) {
            ok->name = "okbutton";
            ok->anchorX = 1;
            ok->anchorY = 1;
            ok->x = right - 8;
            ok->y = bottom - 4;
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
        cancel->anchorX = 1;
        cancel->anchorY = 0;
        cancel->x = right;
        cancel->y = top;
        cancel->onTap = closeOnTap;
    }
    if (auto head = newImage(group.get(), gs.shopSheet, "foxhead")) {
        head->name = "foxhead";
        head->x = headX;
        head->y = headY;
        head->xScale = -1;  // the art looks left; the fox looks into the screen
        head->onTap = waitsForOk ? std::function<bool(const TapEvent&)>(swallow) : closeOnTap;
        head->toFront();
    }

    // Off the screen to the left whatever the screen's width, then in.
    group->x = FoxBubbleLook::kGoneX + lb.ox;
    view->insert(group);
    TweenParams in;
    in.time = FoxBubbleLook::kSlideInMs;
    in.transition = Easing::OutQuad;
    // ox is 0 or negative: on a wider screen the real left edge lies at ox, and the fox keeps
    // to that edge rather than standing further into the field.
    in.x = FoxBubbleLook::kShownX + lb.ox;
    std::weak_ptr<FoxBubble> weakBubble = bubble;
    in.onComplete = [weakBubble] {
        if (auto b = weakBubble.lock()) b->slideIn = 0;
    };
    bubble->slideIn = engine.tweens.to(group, in);

    if (!waitsForOk) {
        // Guarded by the group: a bubble that went with its scene has nothing left to close.
        engine.timers.performWithDelay(
            FoxBubbleLook::kSelfCloseMs,
            [weakBubble, &gs](const TimerEvent&) {
                auto b = weakBubble.lock();
                if (b && gs.foxShowed) closeBubble(b);
            },
            1, std::weak_ptr<const void>(group));
    }
    return group;
}

}  // namespace qh
