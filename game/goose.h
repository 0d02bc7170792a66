#pragma once
// goose: the goose squadron, the air strike of the Goose Squadron power-up. A V of geese flies
// level across the field from one side edge to the other and takes out every fox that comes
// within its reach. The formation itself only flies, freezes with the pause menu and removes
// itself once it has left the screen; the catching is the round loop's per-frame sweep, which
// reads where the formation stands (`position`) and asks `reaches` whether a fox is in its band.
// Geese do not touch skunks or bears, and Time Stop does not hold them.
//
// Who keeps a formation alive: its entry in `gooses`. `rem` takes that entry out, and a record
// that goes any other way (the list cleared at the end of a game) takes its geese off the screen
// as it goes, so no formation ever hangs on the field without a record behind it. Like its tween
// group, a formation must not outlive the engine it was made with.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"

namespace qh {

class Transit;

struct Goose : std::enable_shared_from_this<Goose> {
    static constexpr double kFieldW = 960, kFieldH = 640;
    static constexpr double kOffEdge = 300;     // where a formation starts and ends, beyond a side edge
    static constexpr double kReachX = 100;      // half the width of the band the geese sweep
    static constexpr double kReachY = 200;      // half its height
    static constexpr int64_t kWingBeatMs = 500; // one cycle of "fly"
    static constexpr int kSquadSize = 5;        // geese in a formation the power-up calls in
    static constexpr double kMinHeight = 200;   // the power-up's flight heights, kMinHeight..H - kMinHeight

    struct Point {
        double x = 0, y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    // Where goose n (0 the leader, then the followers in order) stands relative to the leader's
    // start point before the formation is turned. The art faces down, so the followers trail
    // towards negative y: pairs alternate sides, pair j at 50 + 70 (j - 1) to either side and
    // 50 * 2^(j - 1) behind, its first goose on the right for the first pair, on the left after.
    static Point offset(int n);
    // The whole V, leader first; nothing for an amount below 1.
    static std::vector<Point> formation(int amount);
    // The middle of the V's bounding box, relative to the leader's start point (unturned).
    static Point centreOffset(int amount);

    // What the power-up sends at a level: one formation up to level 4, one from each side from
    // level 5 on; and their flight time, 8000 - 500 * level ms, from level 5 8000 - 200 * level.
    static int formationsAt(int level);
    static int64_t flightTimeAt(int level);

    // `new(x, y, amount, time)`: a formation whose leader starts at (x, y), 300 beyond the left
    // or the right edge, already flying to the other side for `time` ms. Its group goes into
    // `layer` when given; the caller lists it in `gooses`. An amount below 1 gives one goose.
    static std::shared_ptr<Goose> create(GameState& gs, Group* layer, double x, double y, int amount,
                                         int64_t time);

    ~Goose();
    Goose(const Goose&) = delete;
    Goose& operator=(const Goose&) = delete;

    // The flight and every wing beat stand still, and go on where they stopped.
    void pause();
    void resume();
    // Off the screen and out of `gooses`. Any number of calls.
    void rem();

    // Where the formation's centre stands; nothing once it was removed.
    std::optional<Point> position() const;
    // Is a fox at (x, y) inside the band round the centre (open edges)? False once removed.
    bool reaches(double x, double y) const;
    bool removed() const { return removed_; }
    bool paused() const { return paused_; }
    // The geese on the screen, leader first.
    std::vector<SpritePtr> geese() const;

    // --- the record, under the game's names ---
    GroupPtr disp;  // all geese; its position is the formation's centre
    std::unique_ptr<Transit> transitionStash;
    int amount = kSquadSize;
    int64_t time = 0;
    Point start;        // the leader's start point
    Point destination;  // where the centre flies to

    // The make_shared door; use create().
    struct Key {
        explicit Key() = default;
    };
    Goose(Key, GameState& gs);

private:
    GameState& gs_;
    std::vector<std::weak_ptr<Sprite>> geese_;
    bool removed_ = false;
    bool paused_ = false;
};

}  // namespace qh
