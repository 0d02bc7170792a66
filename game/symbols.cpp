/*
 * Decides from the world number whether symbols are worn and from which sheet; an unset number
 * counts as 1.
 */
#include "game/symbols.h"

namespace qh {

bool classicWorld(const GameState& gs) {
    const int w = gs.gamestyle.value_or(1);
    return w < 2 || w > 4;
}

bool wearsSymbols(const GameState& gs) { return !classicWorld(gs) || gs.colourSymbols; }

SheetPtr symbolSheet(const GameState& gs) { return gs.gamestyle.value_or(1) == 2 ? gs.sheet1 : gs.sheet2; }

}  // namespace qh
