/*
 * Covers a scene with a black loading curtain and then moves on. curtainTo builds it through lo in
 * the current view; after the fade-in, the logo's fade and a hold, the curtain is emptied and the
 * callback goes to the next scene. These steps run as tween and timer callbacks after lo has
 * returned, so they hold the curtain, view and logo weakly and stop when the curtain is gone.
 * removePreviousScene is separate and drops the scene that was left.
 */
#include "state/curtain.h"

#include <cmath>

#include "engine/core/engine.h"
#include "state/sceneNames.h"

namespace qh {

GroupPtr lo(GameState& gs, Group& view, std::function<void()> then) {
    Engine& engine = gs.svc.engine;
    const Letterbox& lb = engine.letterbox();
    auto curtain = newGroup(nullptr);
    curtain->name = "curtain";
    // An offset of -60 gives a rectangle that starts at -60 and is 1080 wide, so it ends at 1020
    // and covers both bands. This relies on the anchor being set to 0 below.
    auto black = newRect(curtain.get(), lb.ox, lb.oy, 960 + 2 * std::abs(lb.ox), 640 + 2 * std::abs(lb.oy));
    black->anchorX = black->anchorY = 0;
    black->setFillColor(0, 0, 0);
    std::shared_ptr<Image> logo;
    if (gs.sheet) logo = newImage(curtain.get(), gs.sheet, "logo");
    if (logo) {
        logo->x = gs.sX;
        logo->y = gs.sY - 50;
        logo->xScale = logo->yScale = 1.4;
        logo->alpha = 0;
    }
    auto text = newText(curtain.get(), "LOADING... PLEASE WAIT", 480, 540 - lb.oy, "system-bold", 50, 0, 0,
                        TextAlign::Center);
    text->setFillColor(255, 255, 255);

    curtain->alpha = 0;
    curtain->isHitTestable = true;  // it swallows touches while it is still fading in
    curtain->onTouch = [](const TouchEvent&) { return true; };
    curtain->onTap = [](const TapEvent&) { return true; };
    view.insert(curtain);

    std::weak_ptr<Group> weakCurtain = curtain;
    std::weak_ptr<Node> weakView = view.shared_from_this();
    // Stays empty when there is no sheet or no logo image, and that is what picks the plain wait
    // below.
    std::weak_ptr<Image> weakLogo = logo;
    TweenParams fadeIn;
    fadeIn.time = kCurtainFadeMs;
    fadeIn.alpha = 1.0;
    fadeIn.onComplete = [&engine, weakCurtain, weakView, weakLogo, then = std::move(then)]() mutable {
        auto c = weakCurtain.lock();
        auto v = std::static_pointer_cast<Group>(weakView.lock());
        if (!c || !v) return;
        // Behind the black the scene goes transparent, so nothing of it flashes up if the next
        // scene takes a moment to build.
        for (const auto& child : v->children())
            if (child != c) child->alpha = 0;
        if (auto l = weakLogo.lock()) {
            TweenParams logoIn;
            logoIn.time = kCurtainLogoMs;
            logoIn.alpha = 1.0;
            logoIn.onComplete = [&engine, weakCurtain, then = std::move(then)]() mutable {
                engine.timers.performWithDelay(kCurtainHoldMs, [weakCurtain, then](const TimerEvent&) {
                    auto c = weakCurtain.lock();
                    if (!c || c->removed()) return;  // its scene went away: nothing more to do
                    while (c->numChildren() > 0) c->child(c->numChildren() - 1)->removeSelf();
                    if (then) then();
                });
            };
            engine.tweens.to(l, logoIn);
        } else {
            // Without a logo to fade, keep the same rhythm with a plain wait.
            engine.timers.performWithDelay(kCurtainLogoMs + kCurtainHoldMs, [weakCurtain, then](const TimerEvent&) {
                auto c = weakCurtain.lock();
                if (!c || c->removed()) return;
                while (c->numChildren() > 0) c->child(c->numChildren() - 1)->removeSelf();
                if (then) then();
            });
        }
    };
    engine.tweens.to(curtain, fadeIn);
    return curtain;
}

void removePreviousScene(GameState& gs) {
    auto& sm = gs.svc.engine.scenes;
    // Without the second test, a scene that is both previous and current would be removed while in
    // use.
    if (!sm.previous().empty() && sm.previous() != sm.current()) sm.removeScene(sm.previous());
}

void curtainTo(GameState& gs, const std::string& scene) {
    auto& sm = gs.svc.engine.scenes;
    Group* view = sm.view(sm.current());
    if (!view) {
        sm.gotoScene(scene);
        return;
    }
    // scene is captured by copy, since the callback runs after curtainTo has returned; gs is
    // captured by reference and has to outlive the curtain.
    lo(gs, *view, [&gs, scene] { gs.svc.engine.scenes.gotoScene(scene); });
}

}  // namespace qh
