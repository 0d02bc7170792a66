#pragma once
// combat: what a tap on a colour button does in the game scene. The scene owns one Combat per
// game (build it on create, drop it with the scene) and gives its touchHandler() to the buttons
// (placeButtons in game/button.h).
//
// A tap that ends on a button, while the game is not paused (`paused` is also set once the game
// is over):
// - with a bear on the field (`bears` not empty) it goes to the bear alone: hitBear;
// - otherwise, when no fox is locked (`toKill` 0), the fox nearest to the hen house whose first
//   slot carries the button's colour is locked (chooseTarget); finding none is a miss and the fox
//   multiplier falls back to 1. Then the locked fox takes the hit (hitFox): the button's note
//   plays whether or not the colour was right, and a wrong colour only costs `flawless`.
// A fox whose last slot goes dies at once: an egg flies at it (its landing poofs the fox and
// feeds the fox multiplier), it leaves `foxes`, it pays its size, doubled when it was shot far
// out, and it counts toward the kill achievements. Kills less than `timePoints` ms apart are
// quick kills: every second one raises the time multiplier, and a combo timer resets the
// multiplier when no quick kill follows within `timePoints`.
//
// The combo timer keeps running while the game is paused, so the pause menu cannot keep a combo
// alive. The scene calls stop() when it is left; destroying the Combat does the same, and a
// button touched after that does nothing.

#include <cstdint>
#include <functional>
#include <memory>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "game/button.h"

namespace qh {

struct Fox;

// What combat needs from the game scene.
struct CombatContext {
    // Where the eggs fly: the scene's effects layer, over the hen house.
    std::weak_ptr<Group> eggLayer;
    // One tap at the bear, the first entry of `bears`: `zgas(tint)` on it, which clears its next
    // slot when the tint matches and does nothing otherwise (a miss on the bear costs neither
    // `flawless` nor a multiplier); when that cleared its last slot the bear dies and resumes the
    // spawn and wave timers itself. Answers whether the bear is now dead. nr is the button's
    // number. Combat plays the note and does the bookkeeping of a bear's death (below), so the
    // hook must do neither. Without the hook a tap at a bear does nothing but play its note.
    std::function<bool(const Tint& tint, int nr)> bearHit;
    // The bear died by taps: the scene's bear-present flag goes false here. Combat has then
    // taken the bear off `bears`, paid 40, released the lock and counted it in `bcounter`.
    std::function<void()> bearKilled;
    // A press that did nothing: no fox to lock, a wrong colour at the locked fox or at the bear.
    // The scene shows it at button nr; the rules of the tap are as above either way.
    std::function<void(int nr)> missed;
};

// A bear went down, by taps or by the Nuke: `bcounter` + 1, and the first three of a game earn
// `Camper`, `Grylls` and `Daddy`.
void countBearKill(GameState& gs);

class Combat {
public:
    // A fox must stand nearer than this to the hen house to be chosen.
    static constexpr double kReach = 960;
    // Inside this box round the hen house a kill pays its size once; outside it twice.
    static constexpr double kBoxLeft = 240, kBoxRight = 700, kBoxTop = 160, kBoxBottom = 480;
    static constexpr int kBearPoints = 40;
    // The quick-kill counter starts here; reaching kQuickRaise raises the time multiplier and
    // goes back here, so every second quick kill raises it.
    static constexpr int kQuickStart = 1, kQuickRaise = 3;
    static constexpr int kFamilyGoal = 50;  // rgb, cmyk and DieHard kills for their achievements
    static constexpr int kDieHardDeads = 2; // lives lost for a kill to count as a DieHard kill

    Combat(GameState& gs, CombatContext ctx);
    ~Combat();
    Combat(const Combat&) = delete;
    Combat& operator=(const Combat&) = delete;

    // `shoot(event)`: the buttons' touch handler. Acts only on the phase Ended with a button
    // group (ButtonGroup) as the target; every touch is consumed, whatever its phase.
    bool shoot(const TouchEvent& e);
    // shoot, for the buttons to hold: it does nothing once this Combat is gone.
    TouchHandler touchHandler();
    // What a touch ending on button nr of that tint does, for the keyboard: nothing while
    // paused, else the bear or a fox as above.
    void fire(const Tint& tint, int nr);

    // The three steps of a tap, for callers that need one of them alone.
    void chooseTarget(const Tint& tint);
    void hitFox(const Tint& tint, int nr);
    void hitBear(const Tint& tint, int nr);

    // Does a fox that taps can no longer reach (running off with its hen) still show this colour
    // as the next of its row? A tap of it is then no miss: the player read a row the game drew.
    bool fleeingFoxWears(const Tint& tint) const;

    // 1 inside the box round the hen house (strictly), else 2.
    static int distanceFactor(double x, double y);

    // Cancels the combo timer; the scene calls it when it is left.
    void stop();

    // --- the scene's kill records, for the HUD, the report and tests ---
    int64_t lastKillTime() const { return lastKillTime_; }  // ms since `startGameTime`
    int quickKills() const { return quickKills_; }
    TimerId comboTimer() const { return comboTimer_; }
    int rgbKills() const { return rgbKills_; }
    int cmykKills() const { return cmykKills_; }
    int dieHardKills() const { return dieHardKills_; }

private:
    void playNote(int nr);
    void kill(const std::shared_ptr<Fox>& fox, const Tint& tint);
    void quickKill(int64_t t);
    void killAchievements(bool rgbCounted, bool cmykCounted, bool dieHardCounted);
    void releaseStaleLock();

    GameState& gs_;
    CombatContext ctx_;
    int64_t lastKillTime_ = 0;
    int quickKills_ = kQuickStart;
    TimerId comboTimer_ = 0;
    int rgbKills_ = 0, cmykKills_ = 0, dieHardKills_ = 0;
    // Guards the touch handler and the combo timer: neither reaches a freed Combat.
    Lifetime alive_;
};

}  // namespace qh
