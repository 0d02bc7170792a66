#include "game/egg.h"

#include "engine/core/engine.h"
#include "game/fox.h"
#include "game/pointSys.h"

namespace qh {

std::shared_ptr<Egg> Egg::create(GameState& gs, const std::shared_ptr<Fox>& fox, const Tint& colour, Group& layer) {
    Engine& engine = gs.svc.engine;
    auto e = std::make_shared<Egg>(gs);
    std::weak_ptr<Fox> target = fox;

    double x = gs.sX, y = gs.sY;
    layer.contentToLocal(gs.sX, gs.sY, x, y);
    // Where the fox is at the throw; the egg does not home in on it.
    double tx = x, ty = y;
    if (auto b = fox ? fox->body() : nullptr) {
        double cx = 0, cy = 0;
        b->localToContent(0, 0, cx, cy);
        layer.contentToLocal(cx, cy, tx, ty);
    }

    Random& looks = engine.cosmetic;
    auto img = newImage(&layer, gs.sheet, "egg" + std::to_string(looks.random(1, 4)));
    if (!img) {
        // Nothing to fly, but the kill must still end in a poof and count toward the multiplier.
        e->rem(fox);
        return e;
    }
    img->fill = Color{static_cast<uint8_t>(colour.r), static_cast<uint8_t>(colour.g), static_cast<uint8_t>(colour.b),
                      static_cast<uint8_t>(kAlpha)};
    img->x = x;
    img->y = y;
    e->egg = img;

    TweenParams p;
    p.time = fox && fox->faza == phases::circling ? kCirclingFlightMs : kFlightMs;
    p.x = tx;
    p.y = ty;
    p.rotation = looks.random(90, 180);
    // The tween holds the egg until it lands; the egg holds nothing that holds it.
    p.onComplete = [e, target] { e->rem(target.lock()); };
    e->flight = engine.tweens.to(img, std::move(p));
    return e;
}

void Egg::rem(const std::shared_ptr<Fox>& fox) {
    if (landed) return;
    landed = true;
    if (++gs_.fcounter >= kEggsPerRaise) {
        if (gs_.points) gs_.points->updateFmn();
        gs_.fcounter = 0;
    }
    if (auto img = egg.lock()) img->removeSelf();
    egg.reset();
    if (fox) fox->rem1();
}

}  // namespace qh
