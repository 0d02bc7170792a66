#pragma once
// Full-screen pictures keep their proportions: scaled evenly until they cover the whole screen
// (the letter-box bands included), centred on it, the overflow cut off by the window's edge.
// Stretched to the screen's shape instead, the round field becomes an oval on a square window.

#include <memory>

#include "engine/core/display.h"
#include "engine/core/letterbox.h"

namespace qh {

// The even scale that makes a w x h picture cover the screen.
double coverScale(const Letterbox& lb, double w, double h);
// Sizes and places the picture (at its own frame size) to cover the screen; returns the scale.
double coverScreen(const Letterbox& lb, Image& img);

// A full-screen frame of the sheet (the world's "background" unless named) made in parent and
// covering the screen; nothing without the sheet or the frame. `scale`, when given, receives
// the even scale, for what must line up with the picture (the game's terrain mask).
std::shared_ptr<Image> newCover(Group* parent, const SheetPtr& sheet, const Letterbox& lb,
                                const char* frame = "background", double* scale = nullptr);

}  // namespace qh
