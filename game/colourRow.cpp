/*
 * Draws a row of colour slots, clears them one at a time and works out where the row can stand
 * without leaving the screen. Adding a slot creates its shapes in the caller's group and also
 * widens a shared extent, which the placement code reads later, so a row has to be filled before
 * its place means anything. The display tree owns the shapes, and the slots hold only weak handles
 * that are locked at each use. Clearing a slot hides its shapes, draws a hollow outline and sends
 * a poof to the effects layer.
 */
#include "game/colourRow.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/core/engine.h"
#include "game/symbols.h"

namespace qh {

namespace {
constexpr double kOutlineWidthPerUnit = 2.0 / 22;  // 2 units round a Classic slot of 22
constexpr uint8_t kOutlineAlpha = 230;
constexpr double kFrameSide = 25;  // the frame "rect" at scale 1

// The symbols follow the colour buttons' numbering, not the colours'.
int symbolNumber(const std::string& colour) {
    static const std::map<std::string, int> kNumbers{{"cyan", 1}, {"magenta", 2}, {"yellow", 3}, {"black", 4},
                                                     {"red", 5},  {"green", 6},   {"blue", 7},   {"white", 8}};
    auto it = kNumbers.find(colour);
    return it == kNumbers.end() ? 0 : it->second;
}
}  // namespace

// The first slot replaces the zero box instead of merging with it; otherwise the box would always
// reach back to the row's origin, even when no slot lies there.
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

// The mirror step swaps the row's near and far sides about the actor. With top -60, bottom -35,
// scale 1 and an actor at y = 30 on a screen starting at 0, the row's top would be at -30, above
// the limit of 4, so the origin moves to 30 + 95 = 125 and the row covers 65 to 90.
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
    // The outer max runs last, so the top limit wins when both cannot be met.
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

Color tintColor(const Tint& t, int alpha) {
    return Color{static_cast<uint8_t>(t.r), static_cast<uint8_t>(t.g), static_cast<uint8_t>(t.b),
                 static_cast<uint8_t>(alpha)};
}

// Locking alone is not enough, since a group can be removed from the display while something still
// holds it.
GroupPtr onDisplay(const std::weak_ptr<Group>& group) {
    auto g = group.lock();
    return g && !g->removed() ? g : nullptr;
}

ColourRow::ColourRow(GameState& gs, std::weak_ptr<Group> effects) : gs_(gs), effects_(std::move(effects)) {}

void ColourRow::restart(const SlotLook& look) {
    look_ = look;
    drop();
}

// Only the handles go; shapes already drawn stay in the row's group.
void ColourRow::drop() {
    slots_.clear();
    extent_ = RowExtent{};
}

void ColourRow::add(Group& row, double x, double y, const std::string& colour) {
    // The extent counts the frame's side, not the coloured square's, and grows even if the frame
    // image cannot be made.
    extent_.add(x, y, kFrameSide * look_.frameScale);
    ColourSlot slot;
    if (auto c = gs_.colors.find(colour); c != gs_.colors.end()) slot.colour = c->second;
    if (auto frame = newImage(&row, gs_.sheet, "rect")) {
        frame->x = x;
        frame->y = y;
        frame->xScale = frame->yScale = look_.frameScale;
        slot.frame = frame;
    }
    auto square = newRoundedRect(&row, x, y, look_.squareSide, look_.squareSide, look_.radius);
    // An unknown colour name gets a fully transparent fill, and the slot still keeps its number in
    // the row.
    square->fill = slot.colour ? tintColor(*slot.colour, look_.alpha) : Color{255, 255, 255, 0};
    slot.square = square;
    if (wearsSymbols(gs_) && symbolNumber(colour) > 0) {
        if (auto icon = newImage(&row, symbolSheet(gs_), "C_s" + std::to_string(symbolNumber(colour)))) {
            icon->x = x;
            icon->y = y;
            icon->xScale = icon->yScale = look_.iconScale;
            slot.icon = icon;
        }
    }
    slots_.push_back(std::move(slot));
}

std::optional<Tint> ColourRow::colour(int n) const {
    if (!has(n)) return std::nullopt;
    return slots_[static_cast<size_t>(n - 1)].colour;
}

void ColourRow::clear(Group& row, int n, const Tint& colour, const GroupPtr& body) {
    if (!has(n)) return;
    ColourSlot& slot = slots_[static_cast<size_t>(n - 1)];
    auto sq = slot.square.lock();
    // Without its square the slot has no position to draw the outline or poof at, so nothing is
    // changed.
    if (!sq) return;
    sq->visible = false;
    // Cleared means gone: no frame, no colour, no symbol, only the empty slot's outline.
    if (auto frame = slot.frame.lock()) frame->visible = false;
    if (auto icon = slot.icon.lock()) icon->visible = false;
    slot.hollow = emptySlot(row, gs_, sq->x, sq->y, look_.squareSide, look_.radius);
    if (Group* fx = effects(body)) {
        double cx = 0, cy = 0, x = 0, y = 0;
        // The row and the effects layer may be moved or scaled differently, so the position goes
        // through content coordinates. The rise is subtracted there, which keeps it independent of
        // the row's scale.
        sq->localToContent(0, 0, cx, cy);
        fx->contentToLocal(cx, cy - look_.poofRise, x, y);
        poof(gs_.svc.engine, gs_.sheet, *fx, x, y, look_.poof, tintColor(colour, kSlotPoofAlpha));
    }
}

RowPlace ColourRow::place(double x, double y, double scale) const {
    return placeRow(gs_.svc.engine.letterbox(), x, y, extent_, scale);
}

// The target is fixed when the step is built, so a moving body is followed only because `again`
// asks for a fresh step.
TweenParams ColourRow::followStep(const Group& body, int64_t ms, double scale, std::function<void()> again) const {
    TweenParams p;
    p.time = ms;
    // Over the actor, unless an edge would cut the row.
    const RowPlace at = place(body.x, body.y, scale);
    p.x = at.x;
    p.y = at.y;
    p.onComplete = std::move(again);
    return p;
}

Group* ColourRow::effects(const GroupPtr& body) const {
    if (auto e = effects_.lock(); e && !e->removed()) return e.get();
    if (body) return body->parent();
    return nullptr;
}

}  // namespace qh
