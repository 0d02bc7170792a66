#pragma once
// bear: the boss. It walks in along one straight line towards the hen house, stands a moment,
// then lunges at the house again and again, a life each time, backing off between lunges. It
// wears a row of two to six colour slots (repeats allowed) that follows it; the player clears
// them with the colour buttons, first slot first, and the last one cleared kills it.
//
// Who keeps a bear alive: its body on the field, as with the fox. The round loop drops the bear
// from `bears` the moment it dies, but the dying bear still has its poofs to show and its body
// to take away 1500 ms later. Tweens and timers hold it weakly. A bear must not outlive the
// engine it was made with.
//
// Every movement and the row's following run in `transitionStash`, so the pause menu and Time
// Stop freeze the whole bear and let it go on where it stood. The stand before the first lunge
// is a timer that pauses with it, so a pause never shortens the stand.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/timers.h"
#include "engine/core/tweens.h"
#include "game/colourRow.h"

namespace qh {

class Transit;

// Where a bear draws, given by the round loop.
struct BearContext {
    GroupPtr bearLayer;     // the body
    GroupPtr rowLayer;      // its colour row
    GroupPtr effectsLayer;  // slot poofs and the death puffs; the row layer when not given
    std::shared_ptr<const RowRoom> room;  // where its row may go; the whole screen when not given
};

struct Bear : RowWearer, std::enable_shared_from_this<Bear> {
    static constexpr double kScale = 0.5;
    static constexpr int64_t kWalkCycleMs = 800;
    static constexpr int64_t kConfCycleMs = 2000;
    static constexpr int64_t kStandMs = 1500;
    static constexpr int64_t kFollowMs = 20;
    static constexpr int64_t kRemoveAfterDeathMs = 1500;
    static constexpr double kArriveD = 130, kLungeD = 100, kBackOffD = 140;
    static constexpr int kMinSize = 2, kMaxSize = 6;

    enum class Phase { WalkingIn, Standing, Lunging, BackingOff, Dying, Poofed, Gone };

    // `new(x, y, T, colours, size)`: a bear at the spawn point, already walking in for about
    // walkTime ms. colours are six names of `colors`; only the first `size` (clamped to 2..6)
    // dress the row.
    static std::shared_ptr<Bear> create(GameState& gs, const BearContext& ctx, double x, double y,
                                        int64_t walkTime, const std::vector<std::string>& colours, int size);

    ~Bear();

    // Does slot n (1-based) carry this colour? During Frenzy every colour matches.
    bool checkC(int n, const Tint& colour) const;
    // One tap: clears slot `count` when the colour matches; a miss changes nothing. True when
    // this tap cleared the last slot and so killed the bear; a tap at a bear already dead is
    // ignored and answers false, so its death is never counted twice.
    bool zgas(const Tint& colour);
    void pause();
    void resume();
    // Death after the last slot: the round timers go on, ten puffs, removed 1500 ms later.
    void killed();
    // The Nuke: one big poof and gone at once.
    void rem1();
    // Off the field: body and row go. Safe to call more than once.
    void rem();

    Phase phase() const { return phase_; }
    bool isPaused() const { return paused_; }
    // Q(d): the point d from the hen house centre on the line towards the spawn point.
    void q(double d, double& x, double& y) const;

    // --- the record, under the game's names ---
    // (and img, the sprite inside disp; r, the colour row: RowWearer)
    std::weak_ptr<Group>& disp = body_;  // the bear: its sprite first, scaled 0.5
    std::unique_ptr<Transit> transitionStash;
    int size = kMinSize;
    int count = 1;  // the next slot to clear
    bool dead = false;
    bool bt = false;  // held by a Time Stop
    double startX = 0, startY = 0;
    int64_t walkTime = 0;
    std::vector<std::string> colours;

    struct Key {
        explicit Key() = default;
    };
    Bear(Key, GameState& gs, const BearContext& ctx);

private:
    Engine& engine() const;
    void makeRow();
    void follow();
    void moveTo(double d, int64_t time, Easing easing, void (Bear::*then)());
    void arrived();
    void lunge();
    void struck();
    void backOff();
    void resumeRoundTimers();

    GameState& gs_;
    Phase phase_ = Phase::WalkingIn;
    TimerId stand_ = 0;
    bool paused_ = false;
    bool animWasPlaying_ = false;
    bool backOffDue_ = false;  // a lunge landed while the game stood still: back off on resume
};

}  // namespace qh
