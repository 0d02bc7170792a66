#pragma once
// What the game scene tells the replays (state/replays.h): a game is being built, a game is over
// and about to hand over. Kept apart so the game needs nothing of the replays' own workings.

namespace qh {

class ReplayHooks {
public:
    virtual ~ReplayHooks() = default;
    // At the very start of building a game, before it draws anything.
    virtual void gameStarting() = 0;
    // When the game hands over to the next scene ("over", "menu" or "restart"). True when the
    // replays take the hand-over themselves (a replay being watched ends there). The replay of a
    // game that is "over" waits for progressSaved(): the game's pay comes first on the disk.
    virtual bool gameEnding(const char* end) = 0;
    // The game over has written the grains, the score and the unlocks: the finished game's
    // replay may have what room is left.
    virtual void progressSaved() = 0;
    // True while a replay is being watched: nothing may pay, file, unlock, send or write.
    virtual bool watching() const = 0;
};

}  // namespace qh
