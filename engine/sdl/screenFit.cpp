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

const Image* backdropOf(const Group& view, const Letterbox& lb) {
    for (const auto& c : view.children()) {
        if (!c->visible) continue;
        // A screen may lay its backdrop inside a group of its own (the free-grains carousel takes
        // its touches on it): looked for in drawing order, the first picture that covers the
        // screen is the one under everything else.
        if (c->type() == NodeType::Group) {
            if (const Image* inner = backdropOf(static_cast<const Group&>(*c), lb)) return inner;
            continue;
        }
        if (c->type() != NodeType::Image) continue;
        const auto& img = static_cast<const Image&>(*c);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        img.localToContent(-img.anchorX * img.width, -img.anchorY * img.height, x0, y0);
        img.localToContent((1 - img.anchorX) * img.width, (1 - img.anchorY) * img.height, x1, y1);
        constexpr double kSlack = 1;
        if (std::min(x0, x1) <= lb.ox + kSlack && std::min(y0, y1) <= lb.oy + kSlack &&
            std::max(x0, x1) >= lb.ox + lb.whW - kSlack && std::max(y0, y1) >= lb.oy + lb.whH - kSlack)
            return &img;
    }
    return nullptr;
}

}  // namespace qh
