#include "game/colourRow.h"

#include <algorithm>

namespace qh {

namespace {
constexpr double kOutlineWidthPerUnit = 2.0 / 22;  // 2 units round a Classic slot of 22
constexpr uint8_t kOutlineAlpha = 230;
}  // namespace

void RowExtent::add(double x, double y, double side) {
    const double h = side / 2;
    if (empty()) {
        left = x - h;
        right = x + h;
        top = y - h;
        bottom = y + h;
        return;
    }
    left = std::min(left, x - h);
    right = std::max(right, x + h);
    top = std::min(top, y - h);
    bottom = std::max(bottom, y + h);
}

RowPlace placeRow(const Letterbox& screen, double x, double y, const RowExtent& e, double scale) {
    RowPlace p{x, y};
    if (e.empty()) return p;
    const double minX = screen.ox + kRowEdgeMargin, maxX = screen.ox + screen.whW - kRowEdgeMargin;
    const double minY = screen.oy + kRowEdgeMargin, maxY = screen.oy + screen.whH - kRowEdgeMargin;
    const double l = e.left * scale, r = e.right * scale, t = e.top * scale, b = e.bottom * scale;
    // Above the actor and out through the top: the other side of the actor, where the actor
    // itself is on the screen, rather than pressed flat against the edge over its head.
    if (p.y + t < minY && -(e.top + e.bottom) > 0) p.y = y - (e.top + e.bottom);
    // Then just far enough in to be whole; on a screen too small for it, the start shows.
    p.x = std::max(std::min(p.x, maxX - r), minX - l);
    p.y = std::max(std::min(p.y, maxY - b), minY - t);
    return p;
}

std::shared_ptr<Shape> emptySlot(Group& row, const GameState& gs, double x, double y, double side, double radius) {
    auto s = newRoundedRect(&row, x, y, side, side, radius);
    s->fill = Color{255, 255, 255, 0};
    s->strokeWidth = side * kOutlineWidthPerUnit;
    s->setStrokeColor(static_cast<uint8_t>(gs.fontColor.r), static_cast<uint8_t>(gs.fontColor.g),
                      static_cast<uint8_t>(gs.fontColor.b), kOutlineAlpha);
    return s;
}

}  // namespace qh
