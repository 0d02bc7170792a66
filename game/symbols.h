#pragma once
// Which worlds show a symbol on every colour (buttons and slots), and from which sheet. Steampunk,
// Winter and Cemetery always do; Classic tells its colours by fill alone unless the player
// switched "Colour symbols" on, for eyes that cannot tell its red from its green: then it wears
// its own symbols (the third sheet, drawn in its style) and its fox rows take the other worlds'
// larger slots, so the symbols stay readable.

#include "state/gameState.h"

namespace qh {

// Anything but worlds 2 to 4 draws as Classic, as the world's sheets do.
bool classicWorld(const GameState& gs);
bool wearsSymbols(const GameState& gs);
// The sheet holding "C_s1".."C_s8" for the current world; may be empty (a sheet that failed).
SheetPtr symbolSheet(const GameState& gs);

}  // namespace qh
