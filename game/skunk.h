#pragma once
// skunk: a nuisance, not a thief. It turns up in a corner of the field, blinks, walks to a circle
// round the hen house and runs round it for ever, leaving a toxic cloud with a laughing skull
// every second. It never costs a life; the clouds hide the foxes' colours. One tap anywhere within
// 65 of it (no colour needed) sends it dashing off the nearer side edge for the skunk bonus.
//
// Who keeps a skunk alive: its effects group `disp`, which the round loop puts into the cloud
// layer. The group stays after the skunk has gone so that clouds already started can finish, and
// the record stays with it, because their swelling runs in its `animStash`. `skunks` lists it
// only while it is on the field. Like its tween groups, a skunk must not outlive its engine.

#include <cstdint>
#include <memory>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "engine/core/tweens.h"
#include "game/phases.h"

namespace qh {

class Transit;

struct Skunk : std::enable_shared_from_this<Skunk> {
    static constexpr double kFieldW = 960, kFieldH = 640;
    static constexpr double kHitRadius = 65;
    static constexpr int kMinR = 100, kMaxR = 280;
    static constexpr double kStepAngle = 0.07;  // radians per circling step
    static constexpr int64_t kWalkMs = 1000;    // the walk in, and the first circling step
    static constexpr int64_t kStepMs = 15;      // every later circling step
    static constexpr int64_t kStinkMs = 1000;
    static constexpr int64_t kStageMs = 1000;   // each of a cloud's two swelling stages
    static constexpr int64_t kRunOffMs = 100;
    static constexpr int64_t kNoteGapMs = 100;
    static constexpr double kWalkScale = 0.6;
    static constexpr double kWalkShift = 40;    // left and up, as the walk begins
    static constexpr int kKillChannel1 = 28, kKillChannel2 = 29;
    static constexpr int64_t kBlinkCycleMs = 100, kWalkCycleMs = 500;

    struct Corner {
        double x, y;
    };
    static constexpr Corner kCorners[4] = {
        {185, 85}, {kFieldW - 185, 85}, {kFieldW - 195, kFieldH - 95}, {185, kFieldH - 86}};

    // `new()`: a skunk in a random corner, blinking, its sprite and hit circle in `layer`, its
    // effects group in `cloudLayer`. The caller lists it in `skunks` and gives it its `id`.
    static std::shared_ptr<Skunk> create(GameState& gs, const GroupPtr& layer, const GroupPtr& cloudLayer);

    ~Skunk();
    Skunk(const Skunk&) = delete;
    Skunk& operator=(const Skunk&) = delete;

    void pause();
    void resume();
    // Gone in a poof where it stands; no bonus from the skunk itself.
    void rem1();
    // `img.stop(noScore, withPoof)`: the skunk stops stinking and moving; with withPoof it vanishes
    // in a poof, otherwise it runs off the nearer side edge and, unless noScore, pays the bonus.
    // A skunk that was stopped once is not stopped again.
    void stop(bool noScore = false, bool withPoof = false);
    void toxic(double x, double y);
    void makeItLaugh(double x, double y);
    // Off `skunks`, and its sprite off the screen. The effects group stays.
    void del();

    // The tap on the hit circle: the notes, the run-off, `scounter` and its achievements. False
    // (nothing done) while the game is paused or once the skunk was stopped.
    bool kill();

    // The invisible tappable circle that follows the skunk; nothing once stopped.
    std::shared_ptr<Shape> hitCircle() const { return hit_.lock(); }
    // The sense of its circling: +1 the angle grows, -1 it shrinks.
    int sense() const { return sense_; }
    // The circle entry point.
    double entryX() const { return px_; }
    double entryY() const { return py_; }

    // --- the record, under the game's names ---
    std::weak_ptr<Sprite> img;  // "skunk"; empty once removed
    std::weak_ptr<Group> disp;  // clouds and skulls
    std::unique_ptr<Transit> transitionStash;
    std::unique_ptr<Transit> animStash;
    int id = 0;
    bool frozen = false;
    bool dead = false;
    int64_t time = kStageMs;
    int r = kMinR;
    double angle = 0;
    int64_t ti = kWalkMs;
    std::string faza;  // walking in, then circling (game/phases.h)
    TimerId timer = 0;

    struct Key {
        explicit Key() = default;
    };
    Skunk(Key, GameState& gs);

private:
    Engine& engine() const;
    void face(Node& n, double x, double y) const;
    void startWalk();
    void step();
    void stink();
    void dropHit();
    void playNote(int nr, int channel);

    GameState& gs_;
    std::weak_ptr<Shape> hit_;
    ListenerId follower_ = 0;
    int sense_ = 1;
    double px_ = 0, py_ = 0;
    bool walking_ = false;
    bool walkPending_ = false;  // the blink ended while the game was paused
    Lifetime life_;
};

}  // namespace qh
