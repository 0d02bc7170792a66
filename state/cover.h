#pragma once
// Full-screen pictures keep their proportions: scaled evenly until they cover the whole screen
// (the letter-box bands included), centred on it, the overflow cut off by the window's edge.
// Stretched to the screen's shape instead, the round field becomes an oval on a square window.

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/letterbox.h"

namespace qh {

// The even scale that makes a w x h picture cover the screen.
double coverScale(const Letterbox& lb, double w, double h);
// Sizes and places the picture (at its own frame size) to cover the screen; returns the scale.
double coverScreen(const Letterbox& lb, Image& img);
double coverScreen(GameState& gs, Image& img);

}  // namespace qh
