/*
 * Makes the skunk's clouds and skulls and swells them. toxic and skull each place an object in the
 * layer and hand it to swell, which chains two tweens in the caller's group: the end of the first
 * adds the second, and the end of the second removes the object.
 */
#include "game/stink.h"

#include "state/gameState.h"
#include "engine/core/engine.h"
#include "game/transit.h"

namespace qh::stink {

void swell(GameState& gs, Transit& stash, const NodePtr& object, int64_t stageMs) {
    if (!object) return;
    object->xScale = object->yScale = kStartScale;
    // The second stage is started from the first one's end; the group may be gone by then only
    // together with its tweens, so the raw pointer inside never dangles.
    Transit* group = &stash;
    // Held raw as well, so the game state must outlive the tweens in this group.
    GameState* state = &gs;
    std::weak_ptr<Node> weak = object;
    TweenParams grow;
    grow.time = stageMs;
    grow.xScale = kMidScale;
    grow.yScale = kMidScale;
    grow.onComplete = [group, state, weak, stageMs] {
        auto o = weak.lock();
        // An object removed during the first stage ends the chain here.
        if (!o || o->removed()) return;
        TweenParams fade;
        fade.time = stageMs;
        fade.xScale = kEndScale;
        fade.yScale = kEndScale;
        fade.alpha = kEndAlpha;
        fade.onComplete = [state, weak] {
            auto done = weak.lock();
            if (done && !state->koniec) done->removeSelf();
        };
        // Added to the same group, so a pause during the fade holds it too.
        group->add(o, std::move(fade));
    };
    stash.add(object, std::move(grow));
}

std::shared_ptr<Image> toxic(GameState& gs, Group& layer, Transit& stash, double x, double y, int64_t stageMs) {
    auto cloud = newImage(&layer, gs.sheet1, "toxic");
    if (!cloud) return nullptr;
    cloud->x = x;
    cloud->y = y;
    cloud->rotation = gs.svc.engine.cosmetic.random(1, 360);
    swell(gs, stash, cloud, stageMs);
    return cloud;
}

std::shared_ptr<Sprite> skull(GameState& gs, Group& layer, Transit& stash, double x, double y, int64_t stageMs) {
    Engine& engine = gs.svc.engine;
    // Ten laughs of 200 ms last 2000 ms, just as long as two stages of 1000 ms.
    auto s = newSprite(&layer, engine.sprites, gs.sheet1,
                       {{"laugh", {"skull1", "skull2"}, kLaughCycleMs, kLaughCycles}});
    if (!s) return nullptr;
    s->name = "skull";
    s->x = x;
    s->y = y;
    s->setSequence("laugh");
    s->play();
    swell(gs, stash, s, stageMs);
    return s;
}

}  // namespace qh::stink
