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

#include <memory>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/letterbox.h"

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

}  // namespace qh
