#pragma once
// guide: the first game teaches itself. A new player meets three foxes, one at a time, before
// the real game begins: the first wears one colour, the second two, and each stops at the edge
// of its circle and waits, its row ringed and the button it needs next ringed too (with the key
// beside it where there is a keyboard), while a line at the top says what to do. The third
// waits as well, but the player is on their own. Then a line shows the two power-up stones;
// one may be fired for nothing, and the game starts as every first game starts.
//
// The guide lives in a game scene built for it (GameSceneOptions::guide): that scene starts no
// spawn, wave or survival timer, records no replay and never reaches the game over, so it pays
// nothing, files nothing and earns nothing. When the guide is finished or skipped, `tutorial`
// is stored as done and a fresh game scene is built through the relay, with the generators as
// they stood before the guide drew its foxes: the game that follows is the one the player
// would have had without it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/timers.h"
#include "engine/core/tweens.h"

namespace qh {

class GameScene;
struct Fox;

class Guide {
public:
    enum class Step { OneColour = 1, TwoColours = 2, Alone = 3, Stones = 4, Done = 5 };

    static constexpr const char* kOneColour =
        "A fox! The colour over it is what stops it. Press the button of that colour.";
    static constexpr const char* kTwoColours = "Two colours: press them in order, 1 then 2.";
    static constexpr const char* kAlone = "Now this one, on your own.";
    static constexpr const char* kWrong = "Not that one: press the colours of the row, in order.";
    static constexpr const char* kStones =
        "The two stones at the bottom are your power-ups. Press one now: this once it is free.";
    static constexpr const char* kStoneFired = "Each stone needs a while to be ready again. Now the game begins!";
    static constexpr const char* kSkip = "Skip";
    static constexpr const char* kPlay = "Play";

    // Where the guide's foxes come from: the left edge, the bottom left and the bottom right,
    // so each stands clear of the line at the top and of the others' places.
    static constexpr double kSpawns[3][2] = {{0, 303}, {260, 640}, {700, 640}};
    static constexpr int64_t kWalkMs = 2000;      // a first game's walk-in
    static constexpr int64_t kNextFoxMs = 1200;   // after a kill: the egg lands, the fox poofs
    static constexpr int64_t kStoneShowMs = 3000; // a fired stone's effect is seen, then the game
    static constexpr int64_t kPulseMs = 450;
    static constexpr double kPulseScale = 1.12;
    // The line's top: below the pause button and the sound toggle; it grows downwards. Narrow
    // enough to leave the top buttons' rings and keys beside it.
    static constexpr double kLineTop = 68;
    static constexpr double kLineW = 560, kLineTextW = 430;
    static constexpr double kTextSize = 25, kControlTextSize = 24, kKeyTextSize = 22, kOrderTextSize = 22;

    // Draws into layer (the scene's topmost but the pause menu) and starts the first step.
    Guide(GameScene& scene, GroupPtr layer);
    ~Guide();
    Guide(const Guide&) = delete;
    Guide& operator=(const Guide&) = delete;

    // A colour button is pressed (before the game sees it). False keeps the press from the game:
    // while the guide shows the way, a wrong colour only tells what to press and costs nothing.
    bool press(int nr);
    // After the game has seen a press: the guide's fox may be dead now.
    void pressed();
    // A power-up stone may fire only at the stones' step.
    bool stonesHeld() const { return step_ != Step::Stones || finishing_; }
    void stoneFired();
    // Keys the guide itself answers: at the stones' step the pause control and Enter start the game.
    bool onKey(const KeyEvent& e);
    // Every frame: the fox is held at its circle's edge, the rings follow the row where it is drawn.
    void frame();
    // Escape or the "Skip" control: the guide is over, the game begins.
    void skip();
    // The guide's layer back over the rows (after the pause menu).
    void toFront();

    Step step() const { return step_; }
    bool finishing() const { return finishing_; }
    // The step's fox stands at its circle's edge and waits for the player.
    bool foxStanding() const { return held_ && !between_ && !finishing_; }
    std::shared_ptr<Fox> fox() const { return fox_.lock(); }
    const std::string& line() const { return lineText_; }
    // The guide's controls and line, for tests and the layout check.
    std::shared_ptr<Group> skipControl() const { return skip_.lock(); }
    std::shared_ptr<Group> playControl() const { return play_.lock(); }
    std::shared_ptr<Text> lineNode() const { return lineNode_.lock(); }
    // The ring on the button that is to be pressed, or nothing.
    std::shared_ptr<Group> buttonRing() const { return buttonRing_.lock(); }
    int pointedButton() const { return pointedNr_; }

private:
    void begin(Step step);
    void sayLine(const std::string& text);
    void foxDown();
    void clearPointers();
    void pointAtRow(Fox& fox);
    void pointAtButton(int nr);
    void pointAtStones();
    GroupPtr ring(double x, double y, double w, double h, double radius, const std::string& key, bool keyLeft);
    void pulse(const GroupPtr& g, bool grow);
    GroupPtr control(const std::string& name, const std::string& text, double x, double y, double w,
                     std::function<void()> action);
    void finish();
    bool desktop() const;

    GameScene& scene_;
    GroupPtr layer_;
    GroupPtr pointers_;  // rings and order numbers, made anew as the row changes
    Step step_ = Step::OneColour;
    bool finishing_ = false;  // the game is about to begin: nothing of the guide answers now
    bool over_ = false;       // finished or skipped, once
    bool held_ = false;     // the fox stands at its circle's edge
    bool between_ = false;  // a fox is down and the next step is on its way
    std::weak_ptr<Fox> fox_;
    std::weak_ptr<Group> skip_, play_, panel_;
    std::weak_ptr<Text> lineNode_;
    std::weak_ptr<Group> buttonRing_, rowRing_;
    std::string lineText_;
    double lineBottom_ = kLineTop;
    int pointedNr_ = 0;
    int pointedCount_ = 0;  // the fox's next slot when the rings were made
    std::vector<TweenId> pulses_;
};

}  // namespace qh
