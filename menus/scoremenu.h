#pragma once
// scoremenu: the high scores, the scene "scoremenu". Six rows on boards, each with its rank,
// the score and the local date it was made; rows without a score show the rank alone. The list
// is read once, when the scene is built, and "Back" (or the back key) returns to the menu.

#include <memory>
#include <vector>

#include "state/achievRecord.h"
#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/scenes.h"

namespace qh {

// The best scores as the list shows them, best first. A game that scored nothing is no high
// score: it is left off rather than fill a row, and the game over tells it no rank either.
std::vector<ScoreEntry> shownScores(const GameState& gs);

class ScoreMenuScene : public Scene {
public:
    static constexpr int kRows = 6;
    static constexpr double kFirstRowY = 140, kRowStep = 65;
    static constexpr double kBoardXScale = 0.9, kBoardYScale = 0.7;
    static constexpr double kTextSize = 30, kTextRaise = 4;
    static constexpr double kRankInset = 40, kScoreInset = 52, kDateInset = 30;
    // A date never goes below 18 units, 12 pixels in the smallest window (640 x 480).
    static constexpr double kColumnGap = 12, kMinDateScale = 0.6;
    // The "watch" and "video" controls right of a row that kept its replay.
    static constexpr double kReplayGap = 10, kReplayWidth = 176;

    explicit ScoreMenuScene(GameState& gs) : gs_(gs) {}
    void create(Group& view) override;
    void enter() override;

private:
    GameState& gs_;
};

std::unique_ptr<Scene> makeScoreMenuScene(GameState& gs);

}  // namespace qh
