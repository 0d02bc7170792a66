#pragma once
// autoplay: a simple player for headless runs and tests. Every frame of a game it looks at the
// fox it has locked, or else at the fox nearest to the hen house, decides which colour that fox
// needs next and, after a reaction time, taps that colour button where it stands on the screen,
// through the engine's input like a finger would. Now and then it taps a wrong button.
//
// It plays like a person rather than like a machine: one tap at a time, each after a reaction
// time drawn around the given one (from 0.6 to 1.4 times it), committed once decided (a fox
// that runs off meanwhile makes the tap a miss), so a whole game ends as the field outgrows it.
// Its draws come from a generator of its own, so watching the game never changes the game's own
// draws: the same engine seed and bot seed play the same game.

#include <cstdint>
#include <functional>
#include <optional>

#include "app/GameState.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"

namespace qh {

struct AutoplayOptions {
    static constexpr int64_t kDefaultReactionMs = 450;
    static constexpr double kDefaultErrorRate = 0.05;

    int64_t reactionMs = kDefaultReactionMs;  // the mean time from seeing a colour to its tap
    double errorRate = kDefaultErrorRate;     // share of taps that go to a wrong button, 0..1
    std::optional<uint64_t> seed;             // nothing: derived from the engine's seed
    // The colour the bear needs next, once there is a bear actor to ask. Without it the bot
    // waits while a bear is on the field.
    std::function<std::optional<Tint>(const GameState&)> bearColour;
};

class Autoplay {
public:
    // The finger the bot taps with, apart from the mouse (0) and real touches.
    static constexpr int64_t kFinger = 9001;

    Autoplay(GameState& gs, AutoplayOptions options = {});
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    int taps() const { return taps_; }
    int wrongTaps() const { return wrong_; }  // taps it meant to get wrong
    const AutoplayOptions& options() const { return options_; }

private:
    struct Plan {
        int64_t at = 0;
        int nr = 0;
    };
    void onFrame();
    // The colour the game asks for next, as a player sees it.
    std::optional<Tint> wanted() const;

    GameState& gs_;
    AutoplayOptions options_;
    Random rnd_;
    ListenerId frame_ = 0;
    std::optional<Plan> plan_;
    int taps_ = 0, wrong_ = 0;
};

}  // namespace qh
