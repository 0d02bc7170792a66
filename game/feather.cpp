/*
 * Shows loose feathers: single ones that drift, a burst at the hen house, and a timed trail behind
 * a moving node. Singles and the burst share one tween helper, which removes them at the end. The
 * trail makes its singles through the same function, reading the node's position on each tick.
 */
#include "game/feather.h"

#include "state/gameState.h"
#include "engine/core/engine.h"

namespace qh {

namespace {

// A tween that takes its object away when it ends.
TweenId fadeAway(Engine& engine, const NodePtr& n, TweenParams p) {
    std::weak_ptr<Node> handle = n;
    // Set here for both callers, replacing any time or handler already in p.
    p.time = kFeatherMs;
    p.onComplete = [handle] {
        if (auto o = handle.lock()) o->removeSelf();
    };
    return engine.tweens.to(n, std::move(p));
}

}  // namespace

Feather createFeather(GameState& gs, Group& layer, double x, double y) {
    Engine& engine = gs.svc.engine;
    auto img = newImage(&layer, gs.sheet, "feather");
    if (!img) return {};
    Random& rnd = engine.cosmetic;
    img->xScale = img->yScale = 0.6;
    img->x = x;
    img->y = y;
    img->rotation = rnd.random(1, 360);
    TweenParams p;
    p.x = x + rnd.random(50) - 25;
    p.y = y + rnd.random(120) - 60;
    // An end angle, not an amount: a feather that starts at 300 turns back to between -1 and 2.
    p.rotation = rnd.random(4) - 2;
    p.alpha = 0.4;
    return Feather{img, fadeAway(engine, img, std::move(p))};
}

Feather createFeathers(GameState& gs, Group& layer) {
    Engine& engine = gs.svc.engine;
    auto boom = newSprite(&layer, engine.sprites, gs.sheet, {{"boom", {"feathers1", "feathers2"}, 600, 3}});
    double x = gs.sX, y = gs.sY;
    layer.contentToLocal(gs.sX, gs.sY, x, y);
    boom->xScale = boom->yScale = 0.6;
    boom->x = x;
    boom->y = y;
    boom->play();
    TweenParams p;
    p.rotation = engine.cosmetic.random(1, 25);
    p.alpha = 0.6;
    return Feather{boom, fadeAway(engine, boom, std::move(p))};
}

TimerId featherTrail(GameState& gs, const GroupPtr& layer, NodeHandle follow) {
    if (!layer) return 0;
    Random& rnd = gs.svc.engine.cosmetic;
    // Drawn once per trail, so the spacing stays even: 200 ms with 12 drops lasts 2.4 s.
    const int period = rnd.random(1, 200);
    const int drops = rnd.random(8) + 4;
    std::weak_ptr<Group> where = layer;
    GameState* state = &gs;
    return gs.svc.engine.timers.performWithDelay(
        period,
        [state, where, follow](const TimerEvent&) {
            auto l = where.lock();
            auto n = follow.lock();
            // A tick that finds the node gone drops nothing, yet still counts as one of the drops.
            if (!l || !n || n->removed()) return;
            double cx = 0, cy = 0, x = 0, y = 0;
            n->localToContent(0, 0, cx, cy);
            l->contentToLocal(cx, cy, x, y);
            createFeather(*state, *l, x, y);
        },
        drops, where);
}

}  // namespace qh
