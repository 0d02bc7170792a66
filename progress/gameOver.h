#pragma once
// gameOver: the scene "gameOver", where a lost game turns into grains. On creation it counts the
// game, pays ⌊score ÷ 70 × world⌋ grains on top of the stored balance and writes both at once,
// files the score and works out its rank; on entering it hands out the end-of-game
// achievements and tells the player what was earned. After that message comes either the rate
// prompt (from the second finished game on, until the player rates or declines for good) or an
// advertisement. "Back to menu" leaves behind the curtain, "restart" goes through the relay
// scene straight into a new game. After "watch again" the replay comes back to this screen as it
// was, which then pays, files and asks nothing again.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/scenes.h"

namespace qh {

class Config;

// What the scene asks of the ad service client (the application gives it ads/clouds). Left
// empty, as in tests, a game over ends with the reward message alone.
struct GameOverAds {
    std::function<void(int game)> initCloud;  // picks the game's number at the ad service (3)
    std::function<void()> getAd;              // asks for one interstitial and shows it
};

// The grains a game pays: one per 70 points, times the world's number, rounded down. Whole
// numbers throughout, so a score of exactly 70 × n never lands a hair below n.
int64_t grainsFor(int64_t score, int gamestyle);

// The 1-based place of the first entry with this score, or 0 when the score is not among them
// (shown as "---").
int rankOf(GameState& gs, int64_t score);

class GameOverScene : public Scene {
public:
    static constexpr int kAdGame = 3;
    static constexpr int64_t kRatePromptDelayMs = 100;
    static constexpr int64_t kRestartDelayMs = 1000;

    GameOverScene(GameState& gs, const Config& config, GameOverAds ads = {});
    void create(Group& view) override;
    void enter() override;
    void destroy() override;

    int64_t grains() const { return grains_; }
    // The rate prompt, as the scene asks it a moment after the reward once the player has played
    // more than one game and never rated.
    void askToRate();

private:
    void pay();
    void build(Group& view);
    void handOutAchievements();
    void showReward();
    void afterReward();

    GameState& gs_;
    std::string rateUrl_;
    GameOverAds ads_;
    Group* view_ = nullptr;
    int64_t grains_ = 0;
    bool leaving_ = false;  // one way out per visit: a second tap must not start a second change
    bool again_ = false;    // shown again after its game was watched: paid and filed already
};

// The text under "Rank": the place, or "---".
std::string rankText(int rank);

// The rate prompt's answers, as the alert numbers its buttons.
inline constexpr int kRateNow = 1, kRemindLater = 2, kNoThanks = 3;

std::unique_ptr<Scene> makeGameOverScene(GameState& gs, const Config& config, GameOverAds ads = {});

}  // namespace qh
