#pragma once
// feather: what flies when a fox grabs a hen. A burst of feathers at the hen house when the
// escape starts, and a trail of single feathers behind the fox as it runs off.
//
// Feathers are plain engine tweens, outside any tween group: the pause menu and Time Stop do not
// hold them, they are gone in 800 ms anyway. Every draw here is cosmetic (engine.cosmetic), so
// how the feathers scatter never changes how a game goes.

#include <cstdint>
#include <memory>

#include "engine/core/display.h"
#include "engine/core/timers.h"
#include "engine/core/tweens.h"

namespace qh {

struct GameState;

struct Feather {
    std::weak_ptr<Node> img;  // the image "feather" or the burst sprite; empty once removed
    TweenId tween = 0;
};

inline constexpr int64_t kFeatherMs = 800;

// One feather at (x, y) of layer, turned at random, drifting up to 25 sideways and 60 up or down
// while it turns to -1..2 degrees and fades to 0.4; then removed.
Feather createFeather(GameState& gs, Group& layer, double x, double y);

// The burst at the hen house (sX, sY): the "boom" sprite (three cycles of 600 ms), turning to
// 1..25 degrees and fading to 0.6 over 800 ms; then removed, so only its first 800 ms are seen.
Feather createFeathers(GameState& gs, Group& layer);

// A trail behind follow: a repeating timer whose period is drawn once (1..200 ms) drops 5..12
// single feathers, each where follow stands at that moment, as long as it is on the field. The
// timer stops by itself when the layer goes.
TimerId featherTrail(GameState& gs, const GroupPtr& layer, NodeHandle follow);

}  // namespace qh
