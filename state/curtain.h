#pragma once
// The loading curtain: laid over a scene's view, it fades to black with the logo and a line of
// text, swallows every touch, and 900 ms after it was asked for runs `then` — as a rule the
// change to the next scene, which then happens behind a black screen.

#include <functional>

#include "state/gameState.h"
#include "engine/core/display.h"

namespace qh {

inline constexpr int64_t kCurtainFadeMs = 200;
inline constexpr int64_t kCurtainLogoMs = 500;
inline constexpr int64_t kCurtainHoldMs = 200;

// Returns the curtain group (it stays, emptied, in the view and goes with its scene).
GroupPtr lo(GameState& gs, Group& view, std::function<void()> then);

}  // namespace qh
