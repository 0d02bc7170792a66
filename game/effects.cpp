/*
 * Makes short-lived smoke puffs: one function plays a single puff and arms the timer that removes
 * it, and another calls it from a ten-shot timer, both timers holding their sprite or layer only
 * weakly so that neither keeps it alive.
 */
#include "game/effects.h"

#include "engine/core/engine.h"

namespace qh {

NamedSequence poofSequence(int64_t cycle, int loops) {
    return NamedSequence{"poof", {"poof1", "poof2", "poof3", "poof4"}, cycle, loops};
}

std::shared_ptr<Sprite> poof(Engine& engine, const SheetPtr& sheet, Group& layer, double x, double y,
                             const PoofStyle& style, std::optional<Color> tint) {
    // Only poof1 is looked up; without it no sprite is made, so the result may be null.
    if (!sheet || !sheet->frameOf("poof1")) return nullptr;
    auto s = newSprite(&layer, engine.sprites, sheet, {poofSequence(style.cycle, style.loops)});
    s->x = x;
    s->y = y;
    s->xScale = s->yScale = style.scale;
    if (tint) s->fill = *tint;
    s->play();
    std::weak_ptr<Sprite> handle = s;
    // Guarded by the sprite itself: one that went with its layer needs no removing.
    engine.timers.performWithDelay(
        style.removeAfter,
        [handle](const TimerEvent&) {
            if (auto p = handle.lock()) p->removeSelf();
        },
        1, handle);
    return s;
}

TimerId bearKillPoofs(Engine& engine, const SheetPtr& sheet, const GroupPtr& layer, double x, double y) {
    if (!layer) return 0;
    std::weak_ptr<Group> where = layer;
    Engine* e = &engine;
    return engine.timers.performWithDelay(
        100,
        [e, sheet, where, x, y](const TimerEvent&) {
            auto l = where.lock();
            if (!l) return;
            // Drawn afresh on each tick: with x = 300, a dx of -20 puts that puff at 280.
            const double dx = e->cosmetic.random(-20, 20), dy = e->cosmetic.random(-20, 20);
            poof(*e, sheet, *l, x + dx, y + dy, poofs::bearKill);
        },
        10, where);
}

}  // namespace qh
