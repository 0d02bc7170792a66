#pragma once
// autoplay: a simple player for headless runs and tests. Every frame of a game it looks at the
// fox it has locked, or else at the fox nearest to the hen house, decides which colour that fox
// needs next and, after a reaction time, taps that colour button where it stands on the screen,
// through the engine's input like a finger would. Now and then it taps a wrong button.
//
// It plays like a person rather than like a machine: one tap at a time, each after a reaction
// time drawn around the given one (from 0.6 to 1.4 times it), committed once decided (a fox
// that runs off meanwhile makes the tap a miss), so a whole game ends as the field outgrows it.
//
// A bear gets its colours in order like a fox. Now and then the bot taps a skunk that circles
// the hen house (never one still at its corner, next to the pause button), and it fires a
// ready power-up slot at random moments while there is something on the field to use it on;
// both are taps at the place on the screen, like the colours. Asked to, it takes one break: it
// pauses the game by its pause button and resumes it by the pause menu's "resume".
// Its draws come from a generator of its own, so watching the game never changes the game's own
// draws: the same engine seed and bot seed play the same game.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "state/gameState.h"
#include "engine/core/input.h"
#include "engine/core/random.h"

namespace qh {

class GameScene;
struct Skunk;

struct AutoplayOptions {
    static constexpr int64_t kDefaultReactionMs = 450;
    static constexpr double kDefaultErrorRate = 0.05;

    int64_t reactionMs = kDefaultReactionMs;  // the mean time from seeing a colour to its tap
    double errorRate = kDefaultErrorRate;     // share of taps that go to a wrong button, 0..1
    std::optional<uint64_t> seed;             // nothing: derived from the engine's seed
    // The colour the bear needs next. Without it the bot reads the bear's next slot itself.
    std::function<std::optional<Tint>(const GameState&)> bearColour;
    // Chances per second of play: of tapping a circling skunk, and of firing a ready power-up
    // slot while foxes or a bear are on the field. 0 never.
    double skunkRate = kDefaultSkunkRate;
    double powerRate = kDefaultPowerRate;
    // A break: this long into the game the bot taps the pause button, and `pauseForMs` later the
    // pause menu's "resume". None: it never pauses.
    std::optional<int64_t> pauseAtMs = std::nullopt;
    int64_t pauseForMs = 0;

    static constexpr double kDefaultSkunkRate = 0.2;
    static constexpr double kDefaultPowerRate = 0.25;
};

class Autoplay {
public:
    // The finger the bot taps with, apart from the mouse (0) and real touches.
    static constexpr int64_t kFinger = 9001;

    Autoplay(GameState& gs, AutoplayOptions options = {});
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    int taps() const { return taps_; }        // every tap: colours, skunks and slots
    int wrongTaps() const { return wrong_; }  // taps it meant to get wrong
    int skunkTaps() const { return skunkTaps_; }
    int powerTaps() const { return powerTaps_; }
    const AutoplayOptions& options() const { return options_; }

private:
    enum class Aim { Colour, Skunk, Slot };
    struct Plan {
        int64_t at = 0;
        Aim aim = Aim::Colour;
        int nr = 0;  // the colour button, or the slot's side
        std::weak_ptr<Skunk> skunk;
    };
    void onFrame();
    // The break, while it is due or under way; true when it took this frame.
    bool takeBreak(GameScene& scene);
    void carryOut(const Plan& plan, GameScene& scene);
    int64_t reactionDelay();
    bool chance(double perSecond);
    // The colour the game asks for next, as a player sees it.
    std::optional<Tint> wanted() const;

    GameState& gs_;
    AutoplayOptions options_;
    Random rnd_;
    ListenerId frame_ = 0;
    std::optional<Plan> plan_;
    int taps_ = 0, wrong_ = 0, skunkTaps_ = 0, powerTaps_ = 0;
    // A skunk or a slot the bot has made up its mind to tap once its hands are free.
    bool skunkWanted_ = false, powerWanted_ = false;
    std::optional<int64_t> breakEnds_;  // when the break began: the moment to resume
    bool breakTaken_ = false;
};

}  // namespace qh
