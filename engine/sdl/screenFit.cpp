#include "engine/sdl/screenFit.h"

#include <algorithm>

namespace qh {

Letterbox fitScreen(const Letterbox& built, double w, double h) {
    if (w <= 0 || h <= 0 || built.whW <= 0 || built.whH <= 0) return built;  // minimised: keep it
    Letterbox lb = built;
    lb.scale = std::min(w / built.whW, h / built.whH);
    // The old screen's left edge (content x = ox) lands half the spare width in from the window's.
    lb.offsetX = (w - built.whW * lb.scale) / 2 - built.ox * lb.scale;
    lb.offsetY = (h - built.whH * lb.scale) / 2 - built.oy * lb.scale;
    return lb;
}

}  // namespace qh
