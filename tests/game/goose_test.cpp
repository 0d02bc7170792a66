/*
 * Flies goose formations across the field and checks their layout, flight, pause, reach and
 * removal. Field adds a layer for them to the game fixture, and launch enters a formation in the
 * state's gooses list, which it has to leave by itself when it finishes or is removed. A formation
 * is one group, disp, turned and moved as a whole with the geese as its children, so a goose's
 * place on the field is found through that group.
 */
#include "game/goose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/game_fixture.h"
#include "game/transit.h"

// Goose squadrons on a field with the real frame tables, flown by the virtual clock.

namespace qh {
namespace {

using test::GameFixture;
using P = Goose::Point;

// The destructor body runs before the geese layer and the fixture are destroyed, so formations
// still listed are dropped while their layer, the root and the engine exist.
struct Field : GameFixture {
    using GameFixture::GameFixture;
    GroupPtr geese = newGroup(root.get());
    ~Field() { gs.gooses.clear(); }

    std::shared_ptr<Goose> launch(double x, double y, int amount, int64_t time) {
        auto g = Goose::create(gs, geese.get(), x, y, amount, time);
        gs.gooses.push_back(g);
        return g;
    }
};

// Where a goose of the formation stands on the field.
P onField(const SpritePtr& s) {
    double x = 0, y = 0;
    s->localToContent(0, 0, x, y);
    return {x, y};
}

TEST(GooseFormation, OffsetsFollowThePairRule) {
    // After the leader come pairs, mirrored in x at the same y. The order is fixed, so a smaller
    // formation is the beginning of a larger one.
    const std::vector<P> want{{0, 0}, {50, -50}, {-50, -50}, {-120, -100}, {120, -100}, {-190, -200}, {190, -200},
                              {-260, -400}, {260, -400}};
    EXPECT_EQ(Goose::formation(9), want);
    EXPECT_EQ(Goose::formation(5), std::vector<P>(want.begin(), want.begin() + 5));
    EXPECT_TRUE(Goose::formation(0).empty());
}

TEST(GooseFormation, CentreIsTheMiddleOfTheV) {
    struct Case {
        int amount;
        P centre;
    };
    // This is the middle of the box around the geese and not their mean: five reach from y 0 to
    // -100, which gives -50, while the mean would be -60. Two reach from x 0 to 50, hence 25.
    for (const Case& c : std::vector<Case>{{1, {0, 0}}, {2, {25, -25}}, {3, {0, -25}}, {5, {0, -50}}, {7, {0, -100}}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(Goose::centreOffset(c.amount), c.centre);
    }
}

TEST(GooseFormation, EveryGooseFliesWithItsWings) {
    for (int amount : {1, 3, 5, 7}) {
        SCOPED_TRACE(amount);
        Field f(2);
        auto g = f.launch(-300, 320, amount, 7500);
        const auto geese = g->geese();
        ASSERT_EQ(static_cast<int>(geese.size()), amount);
        ASSERT_EQ(g->disp->parent(), f.geese.get());
        for (const auto& s : geese) {
            EXPECT_EQ(s->parent(), g->disp.get());
            EXPECT_TRUE(s->isPlaying());
            EXPECT_EQ(s->sequence(), "fly");
            ASSERT_EQ(s->sequences().size(), 1u);
            EXPECT_EQ(s->sequences()[0].time, 500);
            EXPECT_EQ(s->sequences()[0].loopCount, 0);
            ASSERT_EQ(s->sequences()[0].frames.size(), 2u);
            EXPECT_EQ(s->sequences()[0].frames[0], *f.gs.sheet1->frameOf("goose1"));
            EXPECT_EQ(s->sequences()[0].frames[1], *f.gs.sheet1->frameOf("goose2"));
        }
        // The leader stands where it was sent, before the turn: at the centre's offset from it.
        const P c = Goose::centreOffset(amount);
        // For five geese the offset is (0, -50), so a launch at (-300, 320) puts the group at
        // (-300, 270).
        EXPECT_DOUBLE_EQ(g->disp->x, -300 + c.x);
        EXPECT_DOUBLE_EQ(g->disp->y, 320 + c.y);
    }
}

TEST(GooseFlight, TurnsToFaceTheOtherSideWithTheLeaderInFront) {
    struct Case {
        double x;
        double rotation;
        double destX;
        int dir;  // +1 flying right, -1 left
    };
    // The far side is 960 less the start: 960 - (-300) is 1260 and 960 - 1260 is -300.
    for (const Case& c : std::vector<Case>{{-300, -90, 1260, 1}, {1260, 90, -300, -1}}) {
        SCOPED_TRACE(c.x);
        Field f;
        auto g = f.launch(c.x, 300, 5, 7500);
        EXPECT_DOUBLE_EQ(g->disp->rotation, c.rotation);
        EXPECT_EQ(g->destination, (P{c.destX, 300}));
        const auto geese = g->geese();
        ASSERT_EQ(geese.size(), 5u);
        const P leader = onField(geese[0]);
        // Every follower trails behind the leader, against the way the formation flies.
        for (size_t i = 1; i < geese.size(); ++i) {
            const P p = onField(geese[i]);
            // dir folds both directions into one comparison: behind means a smaller x when flying
            // right and a larger one when flying left.
            EXPECT_LT(c.dir * (p.x - leader.x), -1) << i;
        }
        // A pair sits either side of the line of flight.
        EXPECT_NEAR(onField(geese[1]).y - g->disp->y, -(onField(geese[2]).y - g->disp->y), 1e-9);
        // The first pair's offsets of 50 and -50 across the formation become height after the
        // quarter turn, 100 apart.
        EXPECT_GT(std::abs(onField(geese[1]).y - onField(geese[2]).y), 99);
    }
}

TEST(GooseFlight, CrossesInItsTimeThenLeaves) {
    struct Case {
        int level;
        double x;
    };
    for (const Case& c : std::vector<Case>{{1, -300}, {1, 1260}, {4, -300}, {5, 1260}, {5, -300}}) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.x);
        Field f;
        const int64_t t = Goose::flightTimeAt(c.level);
        auto g = f.launch(c.x, 400, 5, t);
        const GroupPtr disp = g->disp;
        const double x0 = disp->x;
        f.engine.advance(t / 2);
        EXPECT_NEAR(disp->x, (x0 + g->destination.x) / 2, 40);
        // At level 1 the flight takes 7500 ms, so the checks fall at 3750, at 7400 with the
        // formation still there, and at 7600 with it gone.
        f.engine.advance(t / 2 - 100);
        EXPECT_FALSE(g->removed());
        EXPECT_EQ(f.gs.gooses.size(), 1u);
        EXPECT_EQ(f.geese->numChildren(), 1);
        f.engine.advance(200);
        EXPECT_TRUE(g->removed());
        EXPECT_TRUE(f.gs.gooses.empty());
        EXPECT_EQ(f.geese->numChildren(), 0);
        EXPECT_TRUE(g->geese().empty());
        EXPECT_FALSE(g->position());
        EXPECT_EQ(g->transitionStash->goingOn(), 0);
    }
}

TEST(GooseFlight, PowerUpLevelsGiveFormationsAndTimes) {
    struct Case {
        int level, formations;
        int64_t time;
    };
    // Levels 1, 2 and 4 send one formation and take 500 ms off the flight per level. At level 5 a
    // second joins and the time is back at 7000; level 6 takes off 200.
    for (const Case& c : std::vector<Case>{{1, 1, 7500}, {2, 1, 7000}, {4, 1, 6000}, {5, 2, 7000}, {6, 2, 6800}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(Goose::formationsAt(c.level), c.formations);
        EXPECT_EQ(Goose::flightTimeAt(c.level), c.time);
    }
}

TEST(GooseFlight, TwoFinishingTogetherBothLeaveTheList) {
    Field f;
    auto a = f.launch(-300, 250, 5, 7000);
    auto b = f.launch(1260, 420, 5, 7000);
    f.engine.advance(3500);
    // Opposite directions: they meet in the middle.
    EXPECT_NEAR(a->disp->x, 480, 40);
    EXPECT_NEAR(b->disp->x, 480, 40);
    EXPECT_EQ(f.gs.gooses.size(), 2u);
    f.engine.advance(3600);
    // Both flights end at the same moment, so one leaving the list must not cause the other to be
    // passed over.
    EXPECT_TRUE(f.gs.gooses.empty());
    EXPECT_EQ(f.geese->numChildren(), 0);
}

TEST(GoosePause, HangsInTheAirAndFinishesInTheTimeLeft) {
    Field f;
    auto g = f.launch(-300, 300, 5, 7500);
    f.engine.advance(3000);
    g->pause();
    EXPECT_TRUE(g->paused());
    const P at = *g->position();
    const auto geese = g->geese();
    std::vector<int> frames;
    for (const auto& s : geese) {
        EXPECT_FALSE(s->isPlaying());
        frames.push_back(s->frame());
    }
    f.engine.advance(20000);
    EXPECT_EQ(*g->position(), at);
    for (size_t i = 0; i < geese.size(); ++i) EXPECT_EQ(geese[i]->frame(), frames[i]);
    EXPECT_FALSE(g->removed());
    g->resume();
    for (const auto& s : geese) EXPECT_TRUE(s->isPlaying());
    // 7500 - 3000 leaves 4500 ms: 4300 falls short of that and 4700 is past it.
    f.engine.advance(4300);
    EXPECT_FALSE(g->removed());
    EXPECT_GT(g->disp->x, at.x + 300);
    f.engine.advance(400);
    EXPECT_TRUE(g->removed());
    EXPECT_TRUE(f.gs.gooses.empty());
}

TEST(GoosePause, RemovalWhilePausedTakesEverythingAway) {
    Field f;
    auto g = f.launch(1260, 300, 5, 7500);
    f.engine.advance(1000);
    g->pause();
    g->rem();
    // The second call finds the formation already gone and must change nothing, as must the resume
    // below.
    g->rem();
    EXPECT_TRUE(f.gs.gooses.empty());
    EXPECT_EQ(f.geese->numChildren(), 0);
    g->resume();
    f.engine.advance(10000);
    EXPECT_FALSE(g->position());
}

TEST(GooseReach, BandIsTwoHundredWideAndFourHundredHigh) {
    Field f;
    auto g = f.launch(-300, 320, 5, 7500);
    f.engine.advance(3750);
    g->pause();
    const P c = *g->position();
    struct Case {
        double dx, dy;
        bool caught;
    };
    // The reach is 100 to either side and 200 up or down, with the limits themselves outside: 199
    // is caught, while 200 up or down and 100 sideways are not.
    for (const Case& k : std::vector<Case>{{90, 150, true},
                                           {-90, -150, true},
                                           {0, 199, true},
                                           {110, 0, false},
                                           {-110, 0, false},
                                           {100, 0, false},
                                           {0, 200, false},
                                           {0, -210, false}}) {
        SCOPED_TRACE(testing::Message() << k.dx << " " << k.dy);
        EXPECT_EQ(g->reaches(c.x + k.dx, c.y + k.dy), k.caught);
    }
    g->rem();
    EXPECT_FALSE(g->reaches(c.x, c.y));
}

TEST(GooseReach, SweepsOverAFoxOnItsLine) {
    Field f;
    // A walk-in of 600000 ms, paused at once, pins the fox at (480, 330) in the formation's way.
    auto fox = f.spawn(480, 330, 600000);
    fox->pause();
    auto g = f.launch(-300, 330, 5, 7500);
    bool seen = false;
    ASSERT_TRUE(f.runUntil(
        [&] {
            auto body = fox->body();
            if (body && g->reaches(body->x, body->y)) seen = true;
            return seen || g->removed();
        },
        8000));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(g->removed());
    fox->rem();
}

TEST(GooseRecord, DroppedFromTheListTakesItsGeeseAlong) {
    Field f;
    auto g = f.launch(-300, 300, 5, 7500);
    std::weak_ptr<Goose> w = g;
    // From here the list holds the last strong reference, so clearing it in mid-flight has to
    // destroy the formation and its geese.
    g.reset();
    f.engine.advance(1000);
    f.gs.gooses.clear();
    EXPECT_TRUE(w.expired());
    EXPECT_EQ(f.geese->numChildren(), 0);
    f.engine.advance(8000);  // no tween of it may complete now
}

}  // namespace
}  // namespace qh
