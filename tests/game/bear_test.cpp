/*
 * Steps bears through walking, standing, lunging and backing off, then through hits, pauses and
 * both ways of dying, and checks the result from outside by phase, position, lives, sprite state
 * and layer children. A test builds a BearField, puts one bear in it with make() and then moves
 * time on with waitFor(), runUntil() or engine.advance(). Calls such as zgas(), pause() and rem1()
 * are checked right after they return, before any time passes. Time limits are in milliseconds and
 * leave room for the random spread of the bear's moves and for one display frame.
 */
#include "game/bear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/transit.h"
#include "tests/support/printers.h"

// Bears on a field with the real frame tables, driven through the virtual clock. The hen house
// stands at (463, 303) as in the game; a bear from the left edge at (0, 303) walks along y = 303,
// so Q(d) is (463 - d, 303).

namespace qh {
namespace {

using test::GameFixture;

// Default walk time in ms. Waits for the arrival use kT + 300, which covers the spread of up to
// 200 ms and the frame on which it is seen.
constexpr int64_t kT = 8000;
// Six colours fill the longest row; a smaller bear wears the first ones, so size 2 gets red,
// green.
const std::vector<std::string> kSix{"red", "green", "blue", "red", "green", "blue"};

// The bear is owned twice, by the game's list and by this member. A test that wants it released
// has to drop both, and its own pointer too.
struct BearField : GameFixture {
    using GameFixture::GameFixture;
    std::shared_ptr<Bear> bear;

    // Meant for one call per field: a second would overwrite `bear`, and the destructor calls
    // rem() on the last one alone.
    std::shared_ptr<Bear> make(double x, double y, int size, const std::vector<std::string>& c = kSix,
                               int64_t walk = kT) {
        bear = Bear::create(gs, BearContext{foxLayer, rowLayer, effects, {}}, x, y, walk, c, size);
        gs.bears.push_back(bear);
        return bear;
    }
    Tint tint(const std::string& name) const { return gs.colors.at(name); }
    // False means the phase did not come within ms of virtual time, so callers assert on it before
    // they read anything else.
    bool waitFor(Bear::Phase p, int64_t ms) {
        return runUntil([&] { return bear->phase() == p; }, ms);
    }
    // Runs before the base fixture is destroyed, so rem() still finds the engine and the layers
    // alive. The pointer may be null, since a test can let go of the bear early.
    ~BearField() {
        gs.bears.clear();
        if (bear) bear->rem();
        bear.reset();
    }
};

std::string frameName(const Sprite& s, int frame) { return s.sheet->atlas.frameName(frame); }

TEST(BearWalk, FacesItsApproachFromEveryEdge) {
    struct Case {
        double x, y, rotation;
    };
    // Left, top and bottom edge. Rotation 0 faces down the screen, as y grows downwards, so the
    // bear from the top keeps 0, the one walking right has -90 and the one walking up has -180.
    for (const Case& c : {Case{0, 303, -90}, Case{463, 0, 0}, Case{463, 640, -180}}) {
        BearField f;
        auto b = f.make(c.x, c.y, 3);
        ASSERT_TRUE(b->body());
        EXPECT_NEAR(b->body()->rotation, c.rotation, 1e-9) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(b->body()->xScale, 0.5);
        double qx = 0, qy = 0;
        // Read before the walk starts, so the stopping place must follow from the spawn point
        // alone: (333, 303), (463, 173) and (463, 433) for the three cases.
        b->q(130, qx, qy);
        ASSERT_TRUE(f.waitFor(Bear::Phase::Standing, kT + 300));
        EXPECT_NEAR(b->body()->x, qx, 1e-6);
        EXPECT_NEAR(b->body()->y, qy, 1e-6);
        EXPECT_NEAR(std::hypot(qx - f.gs.sX, qy - f.gs.sY), 130, 1e-9);
        // The rotation never changes along the way.
        EXPECT_NEAR(b->body()->rotation, c.rotation, 1e-9);
    }
}

TEST(BearWalk, ArrivesWithinTheWalkTimeSpreadAndStandsStill) {
    // The walk time is drawn at random around the given one, so several seeds sample the spread.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        BearField f(1, seed);
        auto b = f.make(0, 303, 2, kSix, 6000);
        const int64_t start = f.engine.now();
        ASSERT_TRUE(f.waitFor(Bear::Phase::Standing, 7000));
        const int64_t took = f.engine.now() - start;
        // No frame allowance on this side, because waiting for a frame can only make the arrival
        // look later.
        EXPECT_GE(took, 6000 - 199);
        EXPECT_LE(took, 6000 + 200 + 20);  // arrival is seen on the next display frame
        auto s = b->img.lock();
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->isPlaying());
    }
}

TEST(BearLunge, UnansweredBearTakesALifePerLungeAndStopsWhenTheGameIsOver) {
    BearField f;
    f.withPoints();
    f.gs.lifes = 3;
    auto b = f.make(0, 303, 6);
    ASSERT_TRUE(f.waitFor(Bear::Phase::Standing, kT + 300));
    const int64_t arrived = f.engine.now();
    ASSERT_TRUE(f.waitFor(Bear::Phase::Lunging, 2000));
    EXPECT_GE(f.engine.now() - arrived, 1500);
    auto s = b->img.lock();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sequence(), "walk");
    // A lunge holds the first walk frame still; the sequence does not play.
    EXPECT_EQ(s->frameInSequence(), 1);
    EXPECT_FALSE(s->isPlaying());

    ASSERT_TRUE(f.waitFor(Bear::Phase::BackingOff, 1000));
    // The life goes when the lunge lands, at 100 units from the house (x = 363). The bear then
    // retreats to 140 (x = 323), so later lunges start farther out than the first, which starts at
    // 130.
    EXPECT_EQ(f.gs.lifes, 2);
    EXPECT_NEAR(b->body()->x, 463 - 100, 1e-6);
    EXPECT_EQ(s->sequence(), "conf");
    EXPECT_TRUE(s->isPlaying());

    ASSERT_TRUE(f.waitFor(Bear::Phase::Lunging, 1000));
    EXPECT_NEAR(b->body()->x, 463 - 140, 1e-6);
    ASSERT_TRUE(f.waitFor(Bear::Phase::BackingOff, 1000));
    EXPECT_EQ(f.gs.lifes, 1);

    // The round loop ends the game on the last life: the bear then stays at the door.
    f.gs.koniec = true;
    // The flag is set during a back-off, yet the bear finishes it and lands one more lunge, taking
    // lives from 1 to 0. It takes effect at that landing, where no new back-off begins.
    ASSERT_TRUE(f.runUntil([&] { return f.gs.lifes == 0; }, 2000));
    const double x = b->body()->x;
    // Lunge and back-off together last at most 1700 ms, so 5000 ms would show at least two further
    // rounds if the bear had not stopped.
    f.engine.advance(5000);
    EXPECT_EQ(f.gs.lifes, 0);
    EXPECT_DOUBLE_EQ(b->body()->x, x);
    EXPECT_EQ(b->transitionStash->goingOn(), 0);  // the row no longer follows either
}

TEST(BearLunge, LungeAndBackOffTimesFollowTheWalkTime) {
    BearField f;
    f.withPoints();
    // The loop lands four lunges, more than the usual three lives would cover.
    f.gs.lifes = 100;
    auto b = f.make(0, 303, 2);
    ASSERT_TRUE(f.waitFor(Bear::Phase::Lunging, kT + 2000));
    for (int i = 0; i < 4; ++i) {
        int64_t t0 = f.engine.now();
        ASSERT_TRUE(f.waitFor(Bear::Phase::BackingOff, 1000));
        // Start and end are both seen on a display frame, so the measured time can be off by a
        // frame either way: 701..900 becomes 681..920.
        EXPECT_GE(f.engine.now() - t0, 701 - 20);
        EXPECT_LE(f.engine.now() - t0, 900 + 20);
        t0 = f.engine.now();
        ASSERT_TRUE(f.waitFor(Bear::Phase::Lunging, 1000));
        EXPECT_GE(f.engine.now() - t0, 601 - 20);
        EXPECT_LE(f.engine.now() - t0, 800 + 20);
    }
}

TEST(BearLunge, LungeSpeedsUpTowardsTheHouse) {
    BearField f;
    f.withPoints();
    auto b = f.make(0, 303, 2);
    ASSERT_TRUE(f.waitFor(Bear::Phase::Lunging, kT + 2000));
    const double from = b->body()->x;  // Q(130)
    f.engine.advance(350);  // about half of a 701..900 ms lunge
    ASSERT_EQ(b->phase(), Bear::Phase::Lunging);
    // An ease-in covers far less than half the 30 units in the first half of its time.
    EXPECT_LT(b->body()->x - from, 7.5);
}

TEST(BearLunge, LungeLandingWhileTheGameStandsStillBacksOffOnResume) {
    BearField f;
    f.withPoints();
    auto b = f.make(0, 303, 2);
    ASSERT_TRUE(f.waitFor(Bear::Phase::Lunging, kT + 2000));
    f.gs.paused = true;  // the game stopped, the bear's own pause not reached yet
    // Longer than any lunge, so the one under way lands and takes its life although the flag is
    // set; the back-off is held.
    f.engine.advance(1200);
    EXPECT_EQ(f.gs.lifes, 2);
    const double x = b->body()->x;
    f.engine.advance(2000);
    EXPECT_DOUBLE_EQ(b->body()->x, x);
    EXPECT_EQ(f.gs.lifes, 2);
    f.gs.paused = false;
    // resume() itself starts the back-off that is owed, so the phase has changed before the clock
    // moves.
    b->resume();
    EXPECT_EQ(b->phase(), Bear::Phase::BackingOff);
    ASSERT_TRUE(f.runUntil([&] { return f.gs.lifes == 1; }, 3000));
}

TEST(BearPause, StandIsCountedOnlyWhileNotPaused) {
    BearField f;
    f.withPoints();
    auto b = f.make(0, 303, 2);
    ASSERT_TRUE(f.waitFor(Bear::Phase::Standing, kT + 300));
    // The stand lasts about 1500 ms. 1000 before the pause and 400 after make 1400, still
    // standing; 200 more make 1600, and the bear lunges. The 5000 paused ms do not count.
    f.engine.advance(1000);
    f.gs.paused = true;
    b->pause();
    f.engine.advance(5000);
    EXPECT_EQ(b->phase(), Bear::Phase::Standing);
    EXPECT_EQ(f.gs.lifes, 3);
    f.gs.paused = false;
    b->resume();
    f.engine.advance(400);
    EXPECT_EQ(b->phase(), Bear::Phase::Standing);
    EXPECT_FALSE(b->img.lock()->isPlaying());  // a standing bear stays still after a resume
    f.engine.advance(200);
    EXPECT_EQ(b->phase(), Bear::Phase::Lunging);
}

TEST(BearPause, PausedBearAndRowStandStillThenGoOn) {
    BearField f;
    auto b = f.make(0, 303, 3);
    f.engine.advance(3000);
    b->pause();
    auto body = b->body();
    auto row = b->r.lock();
    ASSERT_TRUE(body && row);
    // Body and row are separate display groups that move on their own, so a pause has to stop both
    // and a resume has to start both.
    const double bx = body->x, rx = row->x;
    EXPECT_FALSE(b->img.lock()->isPlaying());
    f.engine.advance(4000);
    EXPECT_DOUBLE_EQ(body->x, bx);
    EXPECT_DOUBLE_EQ(row->x, rx);
    b->resume();
    EXPECT_TRUE(b->img.lock()->isPlaying());
    f.engine.advance(500);
    EXPECT_GT(body->x, bx);
    EXPECT_GT(row->x, rx);
    EXPECT_NEAR(row->x, body->x, 20);  // the row keeps up with the bear
}

TEST(BearRow, SlotsSitInARowWithTheirColours) {
    for (int size : {2, 4, 6}) {
        BearField f;
        auto b = f.make(0, 303, size);
        ASSERT_EQ(static_cast<int>(b->slots().size()), size);
        for (int i = 1; i <= size; ++i) {
            auto sq = b->slots()[static_cast<size_t>(i - 1)].square.lock();
            ASSERT_TRUE(sq);
            // Places are counted from a fixed left end whatever the size: a row of two sits at -75
            // and -50, a row of six runs on to 50.
            EXPECT_DOUBLE_EQ(sq->x, -75 + 25 * (i - 1));
            EXPECT_DOUBLE_EQ(sq->y, -75);
            const Tint t = f.tint(kSix[static_cast<size_t>(i - 1)]);
            EXPECT_EQ(b->slotColour(i), t);
            EXPECT_EQ(sq->fill.a, 180);
            EXPECT_TRUE(b->slots()[static_cast<size_t>(i - 1)].frame.lock());
            EXPECT_FALSE(b->slots()[static_cast<size_t>(i - 1)].icon.lock());  // Classic: no symbols
        }
    }
    BearField f(3);
    auto b = f.make(0, 303, 2);
    auto icon = b->slots()[0].icon.lock();
    ASSERT_TRUE(icon);
    EXPECT_DOUBLE_EQ(icon->xScale, 0.25);
}

TEST(BearRow, SizeIsKeptBetweenTwoAndSix) {
    // Sizes outside the range are pulled to the nearer end and not refused.
    for (auto [asked, got] : std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {6, 6}, {9, 6}}) {
        BearField f;
        EXPECT_EQ(f.make(0, 303, asked)->size, got) << asked;
    }
}

TEST(BearHit, TapsClearSlotsInOrderAndAMissChangesNothing) {
    struct Case {
        std::vector<std::string> colours;
        int size;
        bool frenzy;
        std::vector<std::string> taps;
        // `count` is the 1-based number of the slot to clear next, so it starts at 1 and a dead
        // bear shows size + 1.
        std::vector<int> countAfter;  // count after each tap
        bool dies;
    };
    // In the second case blue misses on red (1), red clears (2), red misses on green (2), then
    // green and blue clear (3, 4). In the frenzy case four blues clear red, green, blue, red, as
    // the colour no longer matters.
    const std::vector<Case> cases{
        {{"red", "red", "red", "red", "red", "red"}, 2, false, {"red", "red"}, {2, 3}, true},
        {kSix, 3, false, {"blue", "red", "red", "green", "blue"}, {1, 2, 2, 3, 4}, true},
        {kSix, 3, false, {"green", "blue", "red"}, {1, 1, 2}, false},
        {kSix, 4, true, {"blue", "blue", "blue", "blue"}, {2, 3, 4, 5}, true},
    };
    for (const Case& c : cases) {
        BearField f;
        auto b = f.make(0, 303, c.size, c.colours);
        // Set after the bear exists, so the mode has to be looked up at the tap and not at
        // creation.
        f.gs.frenzyMode = c.frenzy;
        f.gs.flawless = true;
        bool died = false;
        for (size_t i = 0; i < c.taps.size(); ++i) {
            const bool last = b->zgas(f.tint(c.taps[i]));
            died = died || last;
            EXPECT_EQ(b->count, c.countAfter[i]) << c.size << " tap " << i;
            // zgas() returns true for the killing tap alone, not for every slot it clears.
            EXPECT_EQ(last, c.dies && i + 1 == c.taps.size());
        }
        EXPECT_EQ(died, c.dies);
        EXPECT_EQ(b->dead, c.dies);
        EXPECT_TRUE(f.gs.flawless);
        // The third case ends with count 2: slot 1 is hidden, 2 and 3 still show.
        for (int n = 1; n <= c.size; ++n)
            EXPECT_EQ(b->slots()[static_cast<size_t>(n - 1)].square.lock()->visible, n >= b->count);
        // A dead bear takes no further taps.
        if (c.dies) {
            EXPECT_FALSE(b->zgas(f.tint("red")));
        }
    }
}

TEST(BearHit, ClearedSlotPoofsTintedAboveTheSquare) {
    BearField f;
    auto b = f.make(0, 303, 2);
    f.engine.advance(1000);
    auto sq = b->slots()[0].square.lock();
    double cx = 0, cy = 0;
    // Taken before the tap, with no time passing in between, since the walking bear carries the
    // square along.
    sq->localToContent(0, 0, cx, cy);
    const int before = f.effects->numChildren();
    b->zgas(f.tint("red"));
    ASSERT_EQ(f.effects->numChildren(), before + 1);
    auto p = std::dynamic_pointer_cast<Sprite>(f.effects->child(f.effects->numChildren() - 1));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, cx, 1e-6);
    EXPECT_NEAR(p->y, cy - 15, 1e-6);
    EXPECT_DOUBLE_EQ(p->xScale, 0.75);
    const Tint red = f.tint("red");
    EXPECT_EQ(p->fill, (Color{static_cast<uint8_t>(red.r), static_cast<uint8_t>(red.g), static_cast<uint8_t>(red.b), 220}));
    f.engine.advance(450);
    EXPECT_EQ(f.effects->numChildren(), before);
}

TEST(BearDeath, KilledResumesRoundTimersPuffsAndGoes) {
    BearField f;
    int fired = 0;
    f.gs.foxTimer = f.engine.timers.performWithDelay(1000, [&](const TimerEvent&) { ++fired; });
    f.gs.levelTimer = f.engine.timers.performWithDelay(2000, [&](const TimerEvent&) { ++fired; });
    f.engine.advance(300);
    f.engine.timers.pause(f.gs.foxTimer);
    f.engine.timers.pause(f.gs.levelTimer);
    auto b = f.make(0, 303, 2, {"red", "red"});
    f.engine.advance(3000);
    EXPECT_EQ(fired, 0);
    // Weak pointers, so that watching the display objects does not keep them alive.
    std::weak_ptr<Group> body = b->disp, row = b->r;
    ASSERT_TRUE(b->zgas(f.tint("red")) == false && b->zgas(f.tint("red")));
    EXPECT_EQ(b->phase(), Bear::Phase::Dying);
    EXPECT_FALSE(f.engine.timers.isPaused(f.gs.foxTimer));
    // Both timers ran 300 ms before they were paused, and the 3000 ms of walking did not count:
    // 1000 - 300 and 2000 - 300 are left.
    EXPECT_EQ(f.engine.timers.remaining(f.gs.foxTimer), 700);
    EXPECT_EQ(f.engine.timers.remaining(f.gs.levelTimer), 1700);
    const double x = body.lock()->x;

    // Combat takes it off the list at once; the body still shows the death.
    f.gs.bears.clear();
    // With the list, the fixture and the local pointer all let go, the death must play to its end
    // without an owner in the test.
    f.bear.reset();
    b.reset();
    ASSERT_FALSE(body.expired());
    const int before = f.effects->numChildren();
    f.engine.advance(1000);  // ten puffs in all, one every 100 ms, each 400 ms
    EXPECT_GT(f.effects->numChildren(), before);
    EXPECT_DOUBLE_EQ(body.lock()->x, x);  // it no longer moves
    f.engine.advance(600);
    EXPECT_TRUE(body.expired());
    EXPECT_TRUE(row.expired());
    EXPECT_EQ(f.rowLayer->numChildren(), 0);
    // 1600 ms have passed since the kill: enough for the timer with 700 left, not for the one with
    // 1700.
    EXPECT_EQ(fired, 1);
}

TEST(BearDeath, NukeRem1PoofsAndRemovesAtOnce) {
    BearField f;
    f.gs.foxTimer = f.engine.timers.performWithDelay(1000, [](const TimerEvent&) {});
    f.engine.timers.pause(f.gs.foxTimer);
    auto b = f.make(0, 303, 5);
    f.engine.advance(2000);
    b->rem1();
    // No time passes after rem1(), so body and row must be gone on return, unlike a kill by taps,
    // which plays a death first.
    EXPECT_TRUE(b->dead);
    EXPECT_FALSE(b->hasDisplay());
    EXPECT_TRUE(b->r.expired());
    EXPECT_EQ(f.foxLayer->numChildren(), 0);
    EXPECT_EQ(f.rowLayer->numChildren(), 0);
    EXPECT_FALSE(f.engine.timers.isPaused(f.gs.foxTimer));
    ASSERT_EQ(f.effects->numChildren(), 1);
    EXPECT_DOUBLE_EQ(f.effects->child(0)->xScale, 1.8);
    f.engine.advance(520);
    EXPECT_EQ(f.effects->numChildren(), 0);
    b->rem();  // a second removal is harmless
    EXPECT_FALSE(b->zgas(f.tint("red")));
}

TEST(BearWorld, SteampunkShowsOneTurnedFrameWalkingAndConfused) {
    BearField f(2);
    f.withPoints();
    auto b = f.make(0, 303, 2);
    auto s = b->img.lock();
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->rotation, -90);
    for (const auto& seq : s->sequences()) {
        ASSERT_EQ(seq.frames.size(), 1u) << seq.name;
        EXPECT_EQ(frameName(*s, seq.frames[0]), "bear1");
    }
    // Walk, stand and lunge take at most about 8200 + 1500 + 900 = 10600 ms, which fits in kT +
    // 3000.
    ASSERT_TRUE(f.waitFor(Bear::Phase::BackingOff, kT + 3000));
    EXPECT_EQ(s->sequence(), "conf");
    // Walking and confused show the same picture here, so the sequence name is what tells them
    // apart.
    EXPECT_EQ(frameName(*s, s->frame()), "bear1");

    // The contrast: world 1 leaves the sprite unturned, walks through four frames and has a
    // picture of its own for the confused bear.
    BearField classic(1);
    auto c = classic.make(0, 303, 2);
    auto cs = c->img.lock();
    EXPECT_DOUBLE_EQ(cs->rotation, 0);
    ASSERT_EQ(cs->sequences().size(), 2u);
    EXPECT_EQ(cs->sequences()[0].frames.size(), 4u);
    EXPECT_EQ(frameName(*cs, cs->sequences()[1].frames[0]), "ConfusedBear");
}

}  // namespace
}  // namespace qh
