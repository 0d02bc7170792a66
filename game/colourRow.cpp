#include "game/colourRow.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "engine/core/engine.h"
#include "game/symbols.h"

namespace qh {

namespace {
constexpr double kOutlineWidthPerUnit = 2.0 / 22;  // 2 units round a Classic slot of 22
constexpr uint8_t kOutlineAlpha = 230;
constexpr double kFrameSide = 25;  // the frame "rect" at scale 1

// The plates: the world's dark ink and a warm paper white, each with a rim of the other.
constexpr Color kInk{36, 30, 26, 255};
constexpr Color kPaper{246, 240, 228, 255};
constexpr double kRimWidth = 1.5;
// The pointer from a moved row to its actor: a stem that stops short of the actor's middle, so
// the body shows, and a dot at its end.
constexpr double kStemWidth = 3, kStemShort = 14, kDotRadius = 4;

bool meets(const RowExtent& a, const RowExtent& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

double colourDistance(const Color& a, const Color& b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// The box of a drawn object in content units: its own box through its whole transform.
RowExtent boxOf(const Node& n, const TextMetrics& metrics) {
    const Bounds b = n.localBounds(metrics);
    RowExtent e{1e18, 1e18, -1e18, -1e18};
    for (double lx : {b.xMin, b.xMax})
        for (double ly : {b.yMin, b.yMax}) {
            double x = 0, y = 0;
            n.localToContent(lx, ly, x, y);
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
        }
    return e;
}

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

RowPlace placeRow(const Letterbox& screen, double x, double y, const RowExtent& e, double scale,
                  const std::vector<RowExtent>& controls) {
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
    if (controls.empty()) return p;

    // Clear of every control by the same margin as from the edges.
    const double m = kRowEdgeMargin;
    auto clearAt = [&](double px, double py) {
        const RowExtent box{px + l - m, py + t - m, px + r + m, py + b + m};
        return std::none_of(controls.begin(), controls.end(), [&](const RowExtent& c) { return meets(box, c); });
    };
    if (clearAt(p.x, p.y)) return p;
    // The nearest place that is clear lies with an edge of the row against an edge of a control
    // (or where it was, on one axis): try each such x with each such y.
    std::vector<double> xs{p.x}, ys{p.y};
    for (const RowExtent& c : controls) {
        xs.push_back(c.left - m - r);
        xs.push_back(c.right + m - l);
        ys.push_back(c.top - m - b);
        ys.push_back(c.bottom + m - t);
    }
    struct Candidate {
        double d;
        RowPlace at;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(xs.size() * ys.size());
    for (double px : xs) {
        if (px < minX - l || px > maxX - r) continue;
        for (double py : ys)
            if (py >= minY - t && py <= maxY - b) candidates.push_back({std::hypot(px - p.x, py - p.y), {px, py}});
    }
    // Nearest first: the first that is clear is the place (ties keep the order they were made in).
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& c) { return a.d < c.d; });
    std::optional<RowPlace> best;
    for (const Candidate& c : candidates)
        if (clearAt(c.at.x, c.at.y)) {
            best = c.at;
            break;
        }
    return best.value_or(p);  // a screen packed with controls: over them rather than nowhere
}

void addControlBoxes(const Node& node, const TextMetrics& metrics, std::vector<RowExtent>& out) {
    if (node.type() == NodeType::Group) {
        for (const auto& c : static_cast<const Group&>(node).children()) addControlBoxes(*c, metrics, out);
        return;
    }
    const RowExtent e = boxOf(node, metrics);
    if (!e.empty()) out.push_back(e);
}

SlotPlate plateFor(const Color& face) {
    if (colourDistance(face, kInk) >= colourDistance(face, kPaper)) return {kInk, kPaper};
    return {kPaper, kInk};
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

ColourRow::ColourRow(GameState& gs, std::weak_ptr<Group> effects, std::shared_ptr<const RowRoom> room)
    : gs_(gs), effects_(std::move(effects)), room_(std::move(room)) {}

void ColourRow::restart(const SlotLook& look) {
    look_ = look;
    drop();
    if (auto p = pointer_.lock()) p->removeSelf();
    pointer_.reset();
}

// Only the handles go; shapes already drawn stay in the row's group.
void ColourRow::drop() {
    slots_.clear();
    extent_ = RowExtent{};
}

void ColourRow::add(Group& row, double x, double y, const std::string& colour) {
    const double frameSide = kFrameSide * look_.frameScale, pad = kPlatePad * look_.frameScale;
    extent_.add(x, y, frameSide + 2 * pad);
    ColourSlot slot;
    if (auto c = gs_.colors.find(colour); c != gs_.colors.end()) slot.colour = c->second;
    // The plate goes under every frame of the row (the pointer under them all), so that a
    // neighbour's plate never covers a slot's edge.
    if (!pointer_.lock()) {
        auto pointer = std::make_shared<Group>();
        pointer->visible = false;
        row.insert(0, pointer);
        pointer_ = pointer;
    }
    {
        // The face as drawn: the colour at its opacity over the frame's white.
        const double a = slot.colour ? look_.alpha / 255.0 : 0;
        auto over = [a](int c) { return static_cast<uint8_t>(std::lround(c * a + 255 * (1 - a))); };
        const Tint t = slot.colour.value_or(Tint{255, 255, 255});
        const SlotPlate look = plateFor(Color{over(t.r), over(t.g), over(t.b), 255});
        auto plate = std::make_shared<Shape>(NodeType::RoundedRect);
        plate->x = x;
        plate->y = y;
        plate->width = plate->height = frameSide + 2 * pad;
        plate->cornerRadius = look_.radius + pad;
        plate->fill = look.fill;
        plate->stroke = look.rim;
        plate->strokeWidth = kRimWidth * look_.frameScale;
        row.insert(1 + static_cast<int>(slots_.size()), plate);
        slot.plate = plate;
    }
    if (auto frame = newImage(&row, gs_.sheet, "rect")) {
        frame->x = x;
        frame->y = y;
        frame->xScale = frame->yScale = look_.frameScale;
        slot.frame = frame;
    }
    auto square = newRoundedRect(&row, x, y, look_.squareSide, look_.squareSide, look_.radius);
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

void ColourRow::fade(Group& row) {
    row.alpha = kUnhittableRowAlpha;
    for (const ColourSlot& slot : slots_)
        if (auto plate = slot.plate.lock()) plate->visible = false;
    if (auto p = pointer_.lock()) p->visible = false;
}

void ColourRow::clear(Group& row, int n, const Tint& colour, const GroupPtr& body) {
    if (!has(n)) return;
    ColourSlot& slot = slots_[static_cast<size_t>(n - 1)];
    auto sq = slot.square.lock();
    if (!sq) return;
    sq->visible = false;
    // Cleared means gone: no plate, no frame, no colour, no symbol, only the empty slot's outline.
    if (auto plate = slot.plate.lock()) plate->visible = false;
    if (auto frame = slot.frame.lock()) frame->visible = false;
    if (auto icon = slot.icon.lock()) icon->visible = false;
    slot.hollow = emptySlot(row, gs_, sq->x, sq->y, look_.squareSide, look_.radius);
    if (Group* fx = effects(body)) {
        double cx = 0, cy = 0, x = 0, y = 0;
        sq->localToContent(0, 0, cx, cy);
        fx->contentToLocal(cx, cy - look_.poofRise, x, y);
        poof(gs_.svc.engine, gs_.sheet, *fx, x, y, look_.poof, tintColor(colour, kSlotPoofAlpha));
    }
}

RowPlace ColourRow::place(double x, double y, double scale) const {
    if (room_) return placeRow(room_->screen, x, y, extent_, scale, room_->controls);
    return placeRow(gs_.svc.engine.letterbox(), x, y, extent_, scale);
}

void ColourRow::point(Group& row, const RowPlace& at, double x, double y) {
    auto pointer = pointer_.lock();
    if (!pointer || row.alpha < 1) return;  // a faded row points at nothing
    // In the row's own units, where the actor stands from the row's middle.
    const double s = row.xScale != 0 ? row.xScale : 1;
    const double cx = (extent_.left + extent_.right) / 2, cy = (extent_.top + extent_.bottom) / 2;
    const double tx = (x - at.x) / s, ty = (y - at.y) / s;
    const double dx = tx - cx, dy = ty - cy, d = std::hypot(dx, dy);
    // Over its actor (or the actor under the row itself): nothing to point at.
    const bool under = tx >= extent_.left && tx <= extent_.right && ty >= extent_.top && ty <= extent_.bottom;
    const double len = d - kStemShort;
    if ((at.x == x && at.y == y) || under || len <= 0) {
        pointer->visible = false;
        return;
    }
    pointer->visible = true;
    if (pointer->numChildren() < 2) {
        pointer->removeAll();
        auto stem = newRect(pointer.get(), 0, 0, 1, kStemWidth);
        auto dot = newCircle(pointer.get(), 0, 0, kDotRadius);
        for (const auto& part : {stem, dot}) {
            part->fill = kPaper;
            part->stroke = kInk;
            part->strokeWidth = 1;
        }
    }
    const double ux = dx / d, uy = dy / d;
    auto& stem = static_cast<Shape&>(*pointer->child(0));
    stem.x = cx + ux * len / 2;
    stem.y = cy + uy * len / 2;
    stem.width = len;
    stem.rotation = std::atan2(dy, dx) * 180 / std::numbers::pi;
    auto& dot = static_cast<Shape&>(*pointer->child(1));
    dot.x = cx + ux * len;
    dot.y = cy + uy * len;
}

TweenParams ColourRow::followStep(Group& row, const Group& body, int64_t ms, double scale,
                                  std::function<void()> again) {
    TweenParams p;
    p.time = ms;
    // Over the actor, unless an edge would cut the row or a control is under it.
    const RowPlace at = place(body.x, body.y, scale);
    point(row, at, body.x, body.y);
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
