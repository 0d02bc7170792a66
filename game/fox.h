#pragma once
// fox: the main enemy and the only one that steals hens. A fox walks from its spawn point to a
// circle round the hen house, runs round it to the east side, dashes in, grabs a hen and runs off
// to the right edge, and only when it gets there does the player lose a life. It wears one to
// three colours twice: on a six-piece scarf that turns with it, and on a row of colour slots
// that floats upright above it; the player clears the slots with the colour buttons, first slot
// first.
//
// Who keeps a fox alive: its body on the field. The body group owns the fox record, so a fox that
// the round loop has already dropped from `foxes` (a kill waiting for its egg, a fox fleeing from
// a bear) still finishes what it is doing, and a fox whose layer is torn down goes with it
// without anyone having to call it. Everything else (tweens, timers, eggs) holds it weakly. Like
// its tween group, a fox must not outlive the engine it was made with.
//
// All movement goes through the fox's own tween group `trans`, so that the pause menu and Time
// Stop can freeze it and let it go on where it stood. The row's follow tween and its pulse are
// plain engine tweens on purpose: a frozen fox keeps its row over it, pulsing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/timers.h"
#include "engine/core/tweens.h"
#include "game/colourRow.h"
#include "game/phases.h"

namespace qh {

class Transit;

// Where a fox draws, given by the round loop.
struct FoxContext {
    GroupPtr foxLayer;      // bodies
    GroupPtr rowLayer;      // colour rows, above every fox
    GroupPtr effectsLayer;  // feathers and slot poofs; the row layer when not given
    // The guard hen's own `del` (cancel its patrol, take it off the screen). Without it a hen that
    // stops a fox is only taken off `megaChickenT`. It must not hold anything that holds the fox.
    std::function<void(const std::shared_ptr<MegaChicken>&)> dismissGuard;
    std::shared_ptr<const RowRoom> room;  // where rows may go; the whole screen when not given
};

struct Fox : RowWearer, std::enable_shared_from_this<Fox> {
    static constexpr double kFieldW = 960, kFieldH = 640;
    static constexpr int64_t kStepMs = 15;      // a circling step: one per display frame
    static constexpr int64_t kEscapeMs = 1000;  // to the right edge with a hen
    static constexpr int64_t kFleeMs = 1000;    // to a side edge, away from a bear
    static constexpr int64_t kFollowMs = 20;    // the row catching up with the body
    static constexpr int64_t kPulseMs = 100;
    static constexpr double kGuardPointDx = 100;  // where a guard hen meets the fox

    // `new(x, y, speed)`: a fox at the spawn point, already walking towards its circle for speed
    // ms. Its body goes into the fox layer and its (still empty) row into the row layer at once.
    static std::shared_ptr<Fox> create(GameState& gs, const FoxContext& ctx, double x, double y, int64_t speed);

    ~Fox();

    // Dressing, right after create: the six scarf colours (names of `colors`), then the row.
    void makeScarf(const std::vector<std::string>& colours);
    void makeRect(int size);

    // Does slot n (1-based) carry this colour? During Frenzy every colour matches.
    bool checkC(int n, const Tint& colour) const;
    // A tap at this fox: clears slot `count` when the colour matches it, otherwise a miss
    // (`flawless` false). The last slot cleared makes it `dead`; the egg finishes it.
    void zgas(const Tint& colour);

    void pause();
    void play();
    // A bear is coming: run to the nearer side edge and vanish there. No life is lost.
    void spierdalac();
    // Vanish in a poof where it stands; removed 800 ms later.
    void rem1();
    // Off the field at once: never reaches the edge, never costs a life.
    void rem();

    bool poofing() const { return poofing_; }
    // Taps can no longer reach this fox (it runs off with a hen, or from a bear): its row is faded.
    bool unhittable() const { return unhittable_; }

    // --- the record, under the game's names ---
    // (and img, the animated fox, first child of the body; r, the colour row: RowWearer)
    std::weak_ptr<Group>& fox = body_;  // the body: the sprite and, once dressed, the scarf; scaled 0.4
    std::unique_ptr<Transit> trans;
    double startX = 0, startY = 0;
    int64_t speed = 0;
    int round = 0;     // radius of the circle, 101..250
    double ofs = 0;    // radians per circling step
    int dir = 1;       // 1 or 2: circling sense for a fox from the left part of the field
    double angle = 0;  // bearing from the hen house, radians, growing clockwise on screen
    std::string faza;  // one of game/phases.h: walking in, circling, the dash, the escape
    int size = 1;
    int count = 1;  // the next slot to clear
    bool dead = false;
    bool aimed = false;
    std::vector<std::string> scarfC;
    std::string typ;  // colour family, the round loop's
    bool bt = false;  // held by a Time Stop
    bool pof = false; // the escape's feathers have started

    // The make_shared door; use create().
    struct Key {
        explicit Key() = default;
    };
    Fox(Key, GameState& gs, const FoxContext& ctx);

private:
    Engine& engine() const;
    void move(const GroupPtr& b, double x, double y, int64_t time, std::function<void(Fox&)> then);
    void face(Group& b, double x, double y) const;
    int sense() const;
    void step();
    void dash();
    void atGuardPoint();
    void escape();
    void takeLife();
    void follow();
    void pulse(bool shrink);
    void dropRow();
    void placeRowAt(Group& row, double x, double y);
    void fadeRow();

    GameState& gs_;
    std::function<void(const std::shared_ptr<MegaChicken>&)> dismissGuard_;
    std::weak_ptr<Group> scarf_;
    TweenId follow_ = 0, pulse_ = 0;
    TimerId trail_ = 0;
    bool poofing_ = false;
    bool unhittable_ = false;
};

}  // namespace qh
