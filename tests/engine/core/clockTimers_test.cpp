/*
 * Drives the engine's clock by hand and checks what depends on it: frame times, the order and
 * rhythm of timers, pausing, cancelling, and timers that end with their owner. Seeded random
 * numbers and the letterbox arithmetic are checked too, without an engine. In the clock tests time
 * moves when advance() is called, so the expected times are exact milliseconds and not
 * measurements. Callbacks write into locals of the test by reference, and the test reads them once
 * advance() has returned.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/core/lifetime.h"

namespace qh {
namespace {

// Frame n falls at n * 1000 / 30 rounded down, which gives 33, 66, 100 and then 1000 for the 30th.
// Adding a fixed 33 ms per frame would put the third at 99 and the 300th at 9900, so the later
// checks are the ones that catch drift.
TEST(ClockTest, ThirtyFramesEverySecondWithoutDrift) {
    test::EngineFixture f;
    std::vector<int64_t> frameTimes;
    f.engine.enterFrame.add([&] { frameTimes.push_back(f.engine.now()); });
    // Uneven steps, as a real window delivers them, must not change when frames fall.
    for (int64_t step : {7, 13, 1, 29, 50, 400, 500}) f.engine.advance(step);
    // The uneven steps above add up to 1000, so this one call covers the other nine seconds and
    // must deliver 270 frames from a single large step.
    f.engine.advance(10000 - 1000);
    ASSERT_EQ(f.engine.now(), 10000);
    ASSERT_EQ(frameTimes.size(), 300u);
    EXPECT_EQ(frameTimes[0], 33);
    EXPECT_EQ(frameTimes[1], 66);
    EXPECT_EQ(frameTimes[2], 100);
    EXPECT_EQ(frameTimes[29], 1000);
    EXPECT_EQ(frameTimes[299], 10000);
}

// The timers are created out of due order on purpose. Sorting by due time puts a100 and b100
// before d200, and creation order settles the ties at 100 and at 300.
TEST(TimersTest, FireInDueOrderThenCreationOrder) {
    test::EngineFixture f;
    std::vector<std::string> fired;
    auto& t = f.engine.timers;
    t.performWithDelay(300, [&](const TimerEvent&) { fired.push_back("c300"); });
    t.performWithDelay(100, [&](const TimerEvent&) { fired.push_back("a100"); });
    t.performWithDelay(100, [&](const TimerEvent&) { fired.push_back("b100"); });
    t.performWithDelay(200, [&](const TimerEvent&) {
        fired.push_back("d200");
        // Started from a callback at 200: due at 300, after the one created first.
        t.performWithDelay(100, [&](const TimerEvent&) { fired.push_back("e300"); });
    });
    // One step passes all the due times, including that of the timer started at 200 inside the
    // callback. That timer must count from 200, the time of the callback, and not from the end of
    // the step, or it would not fire until 1100.
    f.engine.advance(1000);
    EXPECT_EQ(fired, (std::vector<std::string>{"a100", "b100", "d200", "c300", "e300"}));
}

// The last argument is the number of runs, with 0 for a timer that goes on until it is cancelled.
// The count in the event starts at 1, so three runs of 250 ms report 1, 2 and 3 at 250, 500 and
// 750.
TEST(TimersTest, RepeatsCountAndFireAtTheirRhythm) {
    test::EngineFixture f;
    std::vector<std::pair<int64_t, int>> three, forever;
    f.engine.timers.performWithDelay(
        250, [&](const TimerEvent& e) { three.emplace_back(f.engine.now(), e.count); }, 3);
    const TimerId id = f.engine.timers.performWithDelay(
        400, [&](const TimerEvent& e) { forever.emplace_back(f.engine.now(), e.count); }, 0);
    f.engine.advance(2000);
    EXPECT_EQ(three, (std::vector<std::pair<int64_t, int>>{{250, 1}, {500, 2}, {750, 3}}));
    EXPECT_EQ(forever.size(), 5u);
    EXPECT_EQ(forever.back(), (std::pair<int64_t, int>{2000, 5}));
    EXPECT_TRUE(f.engine.timers.exists(id));
    // cancel() gives back the time that was left. The fifth run came exactly at 2000, so the next
    // was due at 2400 and 400 remain.
    EXPECT_EQ(f.engine.timers.cancel(id), 400);
    f.engine.advance(2000);
    EXPECT_EQ(forever.size(), 5u);
}

// Pausing at 300 leaves 700 of the 1000 ms, and the 5000 ms spent paused do not count. Resumed at
// 5300, the timer is due at 6000: the step of 699 stops at 5999, one short of it. A second pause
// or resume in a row changes nothing and returns -1.
TEST(TimersTest, PauseKeepsTheRemainingTime) {
    test::EngineFixture f;
    auto& t = f.engine.timers;
    int64_t firedAt = -1;
    const TimerId id = t.performWithDelay(1000, [&](const TimerEvent&) { firedAt = f.engine.now(); });
    f.engine.advance(300);
    EXPECT_EQ(t.pause(id), 700);
    EXPECT_EQ(t.pause(id), -1);  // already paused
    f.engine.advance(5000);
    EXPECT_EQ(firedAt, -1);
    EXPECT_EQ(t.resume(id), 700);
    EXPECT_EQ(t.resume(id), -1);
    f.engine.advance(699);
    EXPECT_EQ(firedAt, -1);
    f.engine.advance(1);
    EXPECT_EQ(firedAt, 6000);
    // A timer with no runs left is forgotten, so its id no longer exists.
    EXPECT_FALSE(t.exists(id));
}

// The first run is at 100 and the pause at 150 leaves 50 ms of the second cycle. Resumed at 1150,
// the timer runs at 1200 and then returns to its full 100 ms, so 1300 is the last run before the
// clock stops at 1350.
TEST(TimersTest, PausedRepeatingTimerResumesItsCycle) {
    test::EngineFixture f;
    std::vector<int64_t> at;
    const TimerId id = f.engine.timers.performWithDelay(100, [&](const TimerEvent&) { at.push_back(f.engine.now()); }, 0);
    f.engine.advance(150);
    f.engine.timers.pause(id);
    f.engine.advance(1000);
    f.engine.timers.resume(id);
    f.engine.advance(200);
    EXPECT_EQ(at, (std::vector<int64_t>{100, 1200, 1300}));
}

TEST(TimersTest, CallbackMayCancelItselfAndOthers) {
    test::EngineFixture f;
    auto& t = f.engine.timers;
    int selfCount = 0, otherCount = 0;
    // The ids are declared first and captured by reference because the callback needs values that
    // exist only after performWithDelay() has returned.
    TimerId self = 0, other = 0;
    self = t.performWithDelay(
        100,
        [&](const TimerEvent&) {
            ++selfCount;
            // The timer cancels itself while its own callback is running, and the callback goes on
            // to use its captures, so they have to stay valid until it returns.
            t.cancel(self);
            // The other timer is due at the same 100 ms but was created later. It is cancelled
            // before its turn, so it must not run even though its time has come.
            t.cancel(other);
        },
        0);
    other = t.performWithDelay(100, [&](const TimerEvent&) { ++otherCount; });
    f.engine.advance(1000);
    EXPECT_EQ(selfCount, 1);
    EXPECT_EQ(otherCount, 0);
    EXPECT_EQ(t.count(), 0u);
}

TEST(TimersTest, OwnedTimerDiesWithItsOwner) {
    test::EngineFixture f;
    int fired = 0;
    auto owner = std::make_shared<int>(1);
    // The timer must not keep its owner alive. The test holds the owner through this one
    // shared_ptr, so a timer with a strong reference would go on running after the reset below.
    f.engine.timers.performWithDelay(100, [&](const TimerEvent&) { ++fired; }, 0, owner);
    f.engine.advance(250);
    // Two runs, at 100 and 200, have happened by now. Without an owner the endless timer has to
    // stop and also leave the count.
    owner.reset();
    f.engine.advance(1000);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(f.engine.timers.count(), 0u);
}

// What an owner hands out with its Lifetime's token runs while it lives and never after: its
// timers are dropped unrun, and a callback that checks the token sees the owner gone, however
// many copies of the token are about.
TEST(LifetimeTest, TimersAndCallbacksGivenTheTokenStopWithTheirOwner) {
    test::EngineFixture f;
    struct Owner {
        Lifetime life;
        int ticks = 0;
    };
    int late = 0;
    auto owner = std::make_unique<Owner>();
    Owner* raw = owner.get();
    // The callback uses a raw pointer, which is sound only because the token is passed as the
    // timer's owner: the timer is dropped before the pointer could be followed after the owner's
    // death.
    f.engine.timers.performWithDelay(100, [raw](const TimerEvent&) { ++raw->ticks; }, 0, owner->life.token());
    std::function<void()> callback = [raw, alive = owner->life.token(), &late] {
        // This check has to come before raw is touched, since raw dangles once the owner is gone.
        if (alive.expired()) return;
        ++late;
        ++raw->ticks;
    };
    // Held across the reset to show that a copy of the token does not prolong the owner's life.
    const LifeToken copy = owner->life.token();
    f.engine.advance(250);
    callback();
    EXPECT_EQ(owner->ticks, 3) << "two timer runs and the callback while the owner lives";
    owner.reset();
    EXPECT_TRUE(copy.expired());
    f.engine.advance(1000);
    callback();
    EXPECT_EQ(late, 1);
    EXPECT_EQ(f.engine.timers.count(), 0u);
}

TEST(RandomTest, InclusiveRangesAndReplayBySeed) {
    // Two generators share a seed and the third has another. Each pass takes one draw from all
    // three, which keeps them in step; an extra draw from one would break the comparison.
    Random a(7), b(7), c(8);
    bool sawLow = false, sawHigh = false, differs = false;
    // With four possible values, 2000 draws leave practically no chance of missing either end of
    // the range.
    for (int i = 0; i < 2000; ++i) {
        const int v = a.random(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 6);
        sawLow |= v == 3;
        sawHigh |= v == 6;
        ASSERT_EQ(v, b.random(3, 6));
        differs |= v != c.random(3, 6);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_TRUE(differs);
    // A range of one value has to return that value, below zero as well.
    EXPECT_EQ(a.random(5, 5), 5);
    EXPECT_EQ(a.random(-2, -2), -2);
}

// The window size goes in and the rest is expected. The scale is window pixels per content unit,
// ox and oy are the content coordinates of the window's (0, 0) corner, and whW and whH are the
// window's size in content units.
struct LetterboxCase {
    double w, h;
    double scale, ox, oy, whW, whH;
};

// The scale is the smaller of w / 960 and h / 640, so the whole content fits, and the leftover is
// split evenly. For 480 x 480 the ratios are 0.5 and 0.75, so the scale is 0.5, the window is 960
// units high, and the 320 spare units put the origin at -160.
TEST(LetterboxTest, OriginAndWholeScreenForWindowShapes) {
    const LetterboxCase cases[] = {
        {960, 640, 1.0, 0, 0, 960, 640},          // the content's own shape
        {1920, 1280, 2.0, 0, 0, 960, 640},        // same shape, larger
        {1280, 640, 1.0, -160, 0, 1280, 640},     // wider: bands left and right
        {1136, 640, 1.0, -88, 0, 1136, 640},      // a 16:9 phone
        {960, 960, 1.0, 0, -160, 960, 960},       // taller: bands above and below
        {480, 480, 0.5, 0, -160, 960, 960},       // taller and smaller
        {2048, 1536, 2048.0 / 960, 0, -(1536 / (2048.0 / 960) - 640) / 2, 960, 1536 / (2048.0 / 960)},  // 4:3 tablet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Letterbox lb = Letterbox::compute(c.w, c.h);
        EXPECT_DOUBLE_EQ(lb.scale, c.scale);
        EXPECT_NEAR(lb.ox, c.ox, 1e-9);
        EXPECT_NEAR(lb.oy, c.oy, 1e-9);
        EXPECT_NEAR(lb.whW, c.whW, 1e-9);
        EXPECT_NEAR(lb.whH, c.whH, 1e-9);
        // The window's corners map to the screen origin and the far corner of wh.
        double cx, cy;
        lb.toContent(0, 0, cx, cy);
        EXPECT_NEAR(cx, lb.ox, 1e-9);
        EXPECT_NEAR(cy, lb.oy, 1e-9);
        lb.toContent(c.w, c.h, cx, cy);
        EXPECT_NEAR(cx, lb.ox + lb.whW, 1e-9);
        EXPECT_NEAR(cy, lb.oy + lb.whH, 1e-9);
    }
}

}  // namespace
}  // namespace qh
