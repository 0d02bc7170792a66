#pragma once
// stink: the skunk's clouds. Every cloud is a "toxic" picture with a laughing skull on top; both
// start tiny, swell in two stages (to 0.6, then to 1.5 while fading to 0.1) and go away. They are
// drawn into the skunk's effects group, which the game keeps above the buttons and the score
// board: hiding the foxes' colours is the whole point of a skunk.
//
// The swelling runs in the skunk's `animStash`, so the pause menu freezes it; the group pauses a
// "skull" sprite's laugh together with its tweens, which is why the skull carries that name.

#include <cstdint>
#include <memory>

#include "engine/core/display.h"

namespace qh {

struct GameState;
class Transit;

namespace stink {

inline constexpr double kStartScale = 0.1;
inline constexpr double kMidScale = 0.6;
inline constexpr double kEndScale = 1.5;
inline constexpr double kEndAlpha = 0.1;
inline constexpr int64_t kLaughCycleMs = 200;
inline constexpr int kLaughCycles = 10;

// The two swelling stages of one object, each `stageMs` long, in `stash`. At the end the object
// is taken away, unless the game is over by then (the scene takes everything down anyway).
void swell(GameState& gs, Transit& stash, const NodePtr& object, int64_t stageMs);

// One cloud at (x, y) in layer: turned to a random angle of 1..360 degrees (looks only), swelling.
// Nothing when the second sheet lacks the picture.
std::shared_ptr<Image> toxic(GameState& gs, Group& layer, Transit& stash, double x, double y, int64_t stageMs);

// One laughing skull at (x, y) in layer, swelling like its cloud.
std::shared_ptr<Sprite> skull(GameState& gs, Group& layer, Transit& stash, double x, double y, int64_t stageMs);

}  // namespace stink
}  // namespace qh
