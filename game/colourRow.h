#pragma once
// colourRow: what the fox's and the bear's rows of colour slots share in how they are shown. The
// row is the one thing the game asks the player to read, so three rules hold for every row:
//
// - it stays on the screen: a row that an edge would cut is put on the inward side of its actor
//   (below a fox that comes in at the top, right of one at the left edge) until it clears;
// - it reads on anything: every slot sits on a plate of its own that contrasts with the slot's
//   face (dark with a light rim under a light face, light with a dark rim under a dark one), so
//   a white slot over the white button or a black one over the dark stone still stands out;
// - it lies over no control: a row whose actor walks under a colour button, a power stone, the
//   score board or a key badge is moved into the open field beside it, and a pointer from the
//   row to its actor says whose it is;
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

// Where rows may go: the screen the scene was laid out for (which a resized window keeps showing,
// engine/sdl/screenFit.h), less the boxes of its controls, in content units.
struct RowRoom {
    Letterbox screen;
    std::vector<RowExtent> controls;
};

// The boxes of every object drawn under node (node included), in content units, added to out:
// what a row must keep clear of.
void addControlBoxes(const Node& node, const TextMetrics& metrics, std::vector<RowExtent>& out);

// Kept free between a row and the screen's edge, in content units.
inline constexpr double kRowEdgeMargin = 4;
// A fox's row swells to this while it pulses; the room it needs is reckoned at that size.
inline constexpr double kRowPulseMax = 1.1;
// How much of a row that can no longer be hit still shows.
inline constexpr double kUnhittableRowAlpha = 0.3;

// Where a row's origin goes for an actor standing at (x, y) on this screen: on the actor, unless
// an edge would cut the row. A row that would leave through the top is mirrored below the actor;
// then it is moved in, sideways or up and down, just far enough to lie wholly on the screen.
// scale is the largest scale the row is drawn at. With controls given, a row that would lie over
// one goes to the nearest place on the screen clear of them all.
RowPlace placeRow(const Letterbox& screen, double x, double y, const RowExtent& extent, double scale = 1,
                  const std::vector<RowExtent>& controls = {});

// The two plates a slot can sit on: the one farther in colour from the slot's face as drawn.
struct SlotPlate {
    Color fill, rim;
};
SlotPlate plateFor(const Color& face);
// Kept round a slot's frame by its plate, in the row's units at scale 1.
inline constexpr double kPlatePad = 4;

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
    std::weak_ptr<Shape> plate;  // under everything of the row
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
    // Poofs go into effects; when that is not given or gone, beside the actor's body. room,
    // when given, is where the row may go; without it, the engine's whole screen.
    ColourRow(GameState& gs, std::weak_ptr<Group> effects, std::shared_ptr<const RowRoom> room = nullptr);

    // Forgets the slots, for a row dressed afresh in this look.
    void restart(const SlotLook& look);
    // Forgets the slots, for an actor leaving the field.
    void drop();
    // A slot showing this colour (a name of `colors`; any other leaves it blank) at (x, y).
    void add(Group& row, double x, double y, const std::string& colour);

    const std::vector<ColourSlot>& slots() const { return slots_; }
    // The pointer from the row to its actor (a stem, then a dot at its end): shown while the row
    // stands away from its actor.
    GroupPtr pointer() const { return pointer_.lock(); }
    // The colour slot n (1-based) shows, if any.
    std::optional<Tint> colour(int n) const;
    bool has(int n) const { return n >= 1 && n <= static_cast<int>(slots_.size()); }

    // A row that taps can no longer reach: faint, without the plates and pointer that are there
    // to make it read.
    void fade(Group& row);

    // Clears slot n, which must be there: gone but for the empty slot's outline, and a poof of
    // the colour just above where it was.
    void clear(Group& row, int n, const Tint& colour, const GroupPtr& body);

    // Where the row goes for an actor at (x, y), drawn at scales up to `scale` (placeRow).
    RowPlace place(double x, double y, double scale = 1) const;
    // One step of the row following its actor's body: a tween of ms to the row's place for the
    // body as it stands, calling `again` when done to take the next. The row's pointer is turned
    // to the body from there.
    TweenParams followStep(Group& row, const Group& body, int64_t ms, double scale, std::function<void()> again);
    // Points the row, which is to stand at `at`, at its actor at (x, y); hidden while the row
    // stands over its actor.
    void point(Group& row, const RowPlace& at, double x, double y);

    // The layer the poofs go into, or the body's own when that is gone; nothing without either.
    Group* effects(const GroupPtr& body) const;

private:
    GameState& gs_;
    std::weak_ptr<Group> effects_;
    std::shared_ptr<const RowRoom> room_;
    SlotLook look_;
    std::vector<ColourSlot> slots_;
    RowExtent extent_;  // what the slots and their plates cover, for keeping the row on the screen
    std::weak_ptr<Group> pointer_;  // the stem and its dot, under the plates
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
    GroupPtr rowPointer() const { return row_.pointer(); }
    // The colour the row shows in slot n, if any.
    std::optional<Tint> slotColour(int n) const { return row_.colour(n); }

    std::weak_ptr<Sprite> img;  // the animated actor, in its body
    std::weak_ptr<Group> r;     // the colour row, in its own layer; empty once removed

protected:
    RowWearer(GameState& gs, std::weak_ptr<Group> effects, std::shared_ptr<const RowRoom> room)
        : row_(gs, std::move(effects), std::move(room)) {}
    ~RowWearer() = default;
    RowWearer(const RowWearer&) = delete;
    RowWearer& operator=(const RowWearer&) = delete;

    // Where slot poofs and the like go (ColourRow::effects).
    Group* effects() const { return row_.effects(body()); }

    std::weak_ptr<Group> body_;  // the actor's own name for it: Fox::fox, Bear::disp
    ColourRow row_;              // the slots of `r`, what they cover, where their poofs go
};

}  // namespace qh
