#pragma once
// pointSys: the score keeper and the strip at the bottom of the game screen. It shows the score
// board with the score and the lives, the fox multiplier beside a fox's head and the time
// multiplier beside a clock, and it owns the one formula by which every kill, catch and blast
// turns into points. The game scene makes one per game, puts it into `points` of GameState and
// everyone who pays points or takes a life calls it there.
//
// Payments do not show at once: the value travels to the board and lands 500 ms later, so the
// score the player reads (and `score`) lags the kill by that much. The game-over scene is
// entered 1000 ms after the end, so every payment made before the end has landed by then.
//
// Its tweens and landing timers run on the engine directly, not in a pausable group, and keep
// going through the pause menu: a payment made just before the pause still lands, and nothing
// here ever needs freezing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/lifetime.h"
#include "engine/core/tweens.h"

namespace qh {

struct GameState;

class PointSys {
public:
    // The highest either multiplier goes.
    static constexpr int kMaxMultiplier = 5;
    static constexpr int64_t kLandingMs = 500;
    // What floats off the lives when one is lost.
    static constexpr const char* kLifeLostText = "\u22121";  // a real minus sign, then 1
    static constexpr Color kLifeLostColour{210, 25, 25, 255};
    static constexpr double kLifeLostDx = 22;  // right of the centred lives number
    static constexpr double kFloatDy = 34;      // how far a landing value floats down
    static constexpr double kLifeLostRise = 56; // how far the "-1" rises, clear of the board
    static constexpr double kIconMargin = 4;    // the icons' bottom edge above the screen's
    // The multiplier's letters reach this far down into the top of its icon (the heads' ears
    // and the clock's bells leave room there).
    static constexpr double kMultiplierRaise = 6;

    // Draws the strip into layer (the HUD layer of the game scene), in the order the objects
    // stack: board, score, fox head and its text, clock and its text, lives.
    PointSys(GameState& gs, const GroupPtr& layer);
    // Takes the strip and anything still on its way out of the layer.
    ~PointSys();
    PointSys(const PointSys&) = delete;
    PointSys& operator=(const PointSys&) = delete;

    // What a payment of n is worth: floor(n * time mult. * fox mult. * 1.1^level), rounded down
    // once at the end. 1.1^level is taken as 11^level / 10^level in whole numbers: 1.1 has no
    // exact binary form, and a payment must not depend on which way a product of rounded
    // fractions happens to fall next to a whole number (1000 at level 3 is exactly 1331).
    static int64_t value(int64_t n, int tMult, int fMult, int level);

    // Pays n (a kill, a catch, a blast) with the multipliers and the Points multiplier's level of
    // this moment; the value lands on the score 500 ms later. Returns the value.
    int64_t updateP(int64_t n);
    // A skunk sent away: 40 times the time multiplier only. Returns the value.
    int64_t skunkPoint();

    void updateTmn();
    void resetTmn();
    void updateFmn();
    void resetFmn();

    // Shows one life fewer (never below "0"); `lifes` itself is the caller's to lower.
    void remLife();

    // Places the strip for the current screen (the board hugs the real bottom edge outside
    // Steampunk); the constructor calls it, a window resize may call it again.
    void layout();

    // The strip's objects; empty once removed.
    std::shared_ptr<Image> scoreT() const { return scoreT_.lock(); }
    std::shared_ptr<Text> tekst() const { return tekst_.lock(); }
    std::shared_ptr<Image> Fmn() const { return Fmn_.lock(); }
    std::shared_ptr<Text> fmn() const { return fmn_.lock(); }
    std::shared_ptr<Image> Tmn() const { return Tmn_.lock(); }
    std::shared_ptr<Text> tmn() const { return tmn_.lock(); }
    std::shared_ptr<Text> lifes() const { return lifes_.lock(); }

    // The score the board shows: everything that has landed.
    int64_t shownScore() const { return shown_; }
    // Payments on their way to the board.
    int inFlight() const { return inFlight_; }

private:
    struct Pulse {
        TweenId grow = 0, shrink = 0;
    };
    struct Board {
        double x, y, left, right;
    };

    Board board() const;
    void land(int64_t value, double x, double y);
    void pulse(const std::shared_ptr<Image>& icon, Pulse& p);
    void settle(const std::shared_ptr<Image>& icon, Pulse& p);
    // Moves a text dy units down (up when negative) while it fades to half, then runs `then`.
    void floatAway(const std::shared_ptr<Text>& t, double dy, std::function<void()> then);

    GameState& gs_;
    std::weak_ptr<Group> layer_;
    std::weak_ptr<Image> scoreT_, Fmn_, Tmn_;
    std::weak_ptr<Text> tekst_, fmn_, tmn_, lifes_;
    std::vector<std::weak_ptr<Node>> flying_;  // landing values and the lost-life "1"s
    Pulse tPulse_, fPulse_;
    int64_t shown_ = 0;
    int shownLives_ = 0;
    int inFlight_ = 0;
    // Completion actions hold this weakly, so a tween that ends after the keeper went touches
    // nothing of it.
    Lifetime life_;
};

}  // namespace qh
