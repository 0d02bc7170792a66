#pragma once
// colourRow: what the fox's and the bear's rows of colour slots share in how they are shown. The
// row is the one thing the game asks the player to read, so three rules hold for every row:
//
// - it stays on the screen: a row that an edge would cut is put on the inward side of its actor
//   (below a fox that comes in at the top, right of one at the left edge) until it clears;
// - a cleared slot is plainly empty: its frame, its colour and its symbol go, and a hollow
//   outline in the world's ink stays where it was, so it can never be read as a colour (the
//   frame alone is a light square, easily taken for white);
// - a row that taps can no longer reach (a fox running off with its hen, or from a bear) fades
//   at once, so it does not invite a press.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/letterbox.h"
#include "engine/core/tweens.h"
#include "game/effects.h"

namespace qh {

// The box the slots of a row cover, in the row's own units (its origin is the actor's centre).
struct RowExtent {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    // Grows the box to hold a slot of that side centred on (x, y).
    void add(double x, double y, double side);
};

struct RowPlace {
    double x = 0, y = 0;
};

// Kept free between a row and the screen's edge, in content units.
inline constexpr double kRowEdgeMargin = 4;
// A fox's row swells to this while it pulses; the room it needs is reckoned at that size.
inline constexpr double kRowPulseMax = 1.1;
// How much of a row that can no longer be hit still shows.
inline constexpr double kUnhittableRowAlpha = 0.3;

// Where a row's origin goes for an actor standing at (x, y) on this screen: on the actor, unless
// an edge would cut the row. A row that would leave through the top is mirrored below the actor;
// then it is moved in, sideways or up and down, just far enough to lie wholly on the screen.
// scale is the largest scale the row is drawn at.
RowPlace placeRow(const Letterbox& screen, double x, double y, const RowExtent& extent, double scale = 1);

// The outline left where a cleared slot was: a rounded square of that side, hollow, in the
// world's ink (dark on the light worlds, light on Cemetery's night), drawn into row at (x, y).
std::shared_ptr<Shape> emptySlot(Group& row, const GameState& gs, double x, double y, double side, double radius);

// A colour of the world's palette at this opacity.
Color tintColor(const Tint& t, int alpha);

// The group behind a weak handle while it stands in the display tree; nothing once removed.
// An actor's body is held so: the display tree keeps it, the actor only looks.
GroupPtr onDisplay(const std::weak_ptr<Group>& group);

// One colour slot of a row: the frame "rect", the rounded square that carries the colour, and
// with the symbols on, the colour's symbol; once cleared all three are hidden and the hollow
// outline of an empty slot shows in their place.
struct ColourSlot {
    std::weak_ptr<Image> frame;
    std::weak_ptr<Shape> square;
    std::weak_ptr<Image> icon;
    std::weak_ptr<Shape> hollow;  // only once cleared
    std::optional<Tint> colour;
};

// How an actor's slots are drawn, in the row's units.
struct SlotLook {
    double frameScale = 1;  // of the frame "rect", 25 units a side at 1
    double squareSide = 22, radius = 5;
    double iconScale = 0.35;
    int alpha = 180;                       // of the colour square
    double poofRise = 15;                  // how far above the slot its clearing poof shows
    PoofStyle poof = poofs::foxSlot;
};

// The row of colour slots a fox or a bear wears, and what it takes to show it: the slots and
// what they cover, the layer their poofs go into, clearing a slot, and the row's place over its
// actor. The row's group itself is the actor's (`r`), handed in where it is drawn into.
class ColourRow {
public:
    // Poofs go into effects; when that is not given or gone, beside the actor's body.
    ColourRow(GameState& gs, std::weak_ptr<Group> effects);

    // Forgets the slots, for a row dressed afresh in this look.
    void restart(const SlotLook& look);
    // Forgets the slots, for an actor leaving the field.
    void drop();
    // A slot showing this colour (a name of `colors`; any other leaves it blank) at (x, y).
    void add(Group& row, double x, double y, const std::string& colour);

    const std::vector<ColourSlot>& slots() const { return slots_; }
    // The colour slot n (1-based) shows, if any.
    std::optional<Tint> colour(int n) const;
    bool has(int n) const { return n >= 1 && n <= static_cast<int>(slots_.size()); }

    // Clears slot n, which must be there: gone but for the empty slot's outline, and a poof of
    // the colour just above where it was.
    void clear(Group& row, int n, const Tint& colour, const GroupPtr& body);

    // Where the row goes for an actor at (x, y), drawn at scales up to `scale` (placeRow).
    RowPlace place(double x, double y, double scale = 1) const;
    // One step of the row following its actor's body: a tween of ms to the row's place for the
    // body as it stands, calling `again` when done to take the next.
    TweenParams followStep(const Group& body, int64_t ms, double scale, std::function<void()> again) const;

    // The layer the poofs go into, or the body's own when that is gone; nothing without either.
    Group* effects(const GroupPtr& body) const;

private:
    GameState& gs_;
    std::weak_ptr<Group> effects_;
    SlotLook look_;
    std::vector<ColourSlot> slots_;
    RowExtent extent_;  // what the slots cover, for keeping the row on the screen
};

// What a fox and a bear have alike as wearers of a row: a body on the field, which the display
// tree keeps while the actor only looks at it, the animated sprite in it, and the row of colour
// slots in a layer of its own, following the body.
class RowWearer {
public:
    using Slot = ColourSlot;

    // The body while it is on the field; nothing once removed.
    GroupPtr body() const { return onDisplay(body_); }
    bool hasDisplay() const { return body() != nullptr; }
    const std::vector<Slot>& slots() const { return row_.slots(); }
    // The colour the row shows in slot n, if any.
    std::optional<Tint> slotColour(int n) const { return row_.colour(n); }

    std::weak_ptr<Sprite> img;  // the animated actor, in its body
    std::weak_ptr<Group> r;     // the colour row, in its own layer; empty once removed

protected:
    RowWearer(GameState& gs, std::weak_ptr<Group> effects) : row_(gs, std::move(effects)) {}
    ~RowWearer() = default;
    RowWearer(const RowWearer&) = delete;
    RowWearer& operator=(const RowWearer&) = delete;

    // Where slot poofs and the like go (ColourRow::effects).
    Group* effects() const { return row_.effects(body()); }

    std::weak_ptr<Group> body_;  // the actor's own name for it: Fox::fox, Bear::disp
    ColourRow row_;              // the slots of `r`, what they cover, where their poofs go
};

}  // namespace qh
