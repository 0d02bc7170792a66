#pragma once
// egg: the hen house's shot. When the player clears a fox's last colour the round loop throws an
// egg from the hen house at the fox; the egg's landing feeds the fox multiplier (every fifth egg
// raises it) and makes the fox vanish in a poof wherever it is by then.
//
// The flight is a plain engine tween, outside any tween group: it is at most 90 ms long and the
// kill has already been paid, so neither the pause menu nor Time Stop holds it. The egg keeps its
// fox only weakly: a fox that left the field meanwhile (a goose took it) poofs nothing, but the
// egg still counts.

#include <cstdint>
#include <memory>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/tweens.h"

namespace qh {

struct Fox;

struct Egg {
    static constexpr int64_t kCirclingFlightMs = 30;  // a circling fox is close to the hen house
    static constexpr int64_t kFlightMs = 90;
    static constexpr int kEggsPerRaise = 5;
    static constexpr int kAlpha = 200;

    // `new(fox, colour)`: throws an egg tinted with the tapped colour from the hen house (sX, sY)
    // at where the fox stands now, into layer. The egg lives until it lands.
    static std::shared_ptr<Egg> create(GameState& gs, const std::shared_ptr<Fox>& fox, const Tint& colour,
                                       Group& layer);

    // The landing, run by the egg itself: counts the egg in `fcounter` (the fifth raises the fox
    // multiplier and starts the count again), takes the egg away and poofs the fox if it is
    // still on the field.
    void rem(const std::shared_ptr<Fox>& fox);

    std::weak_ptr<Image> egg;  // empty once landed
    TweenId flight = 0;
    bool landed = false;

    explicit Egg(GameState& gs) : gs_(gs) {}

private:
    GameState& gs_;
};

}  // namespace qh
