/*
 * Walks foxes through their phases in a GameFixture and checks path, colour row, life count and
 * clean-up against fixed numbers. A typical test spawns a fox, dresses it so that scarf and row
 * carry known colours, then steps the clock with runUntil until faza changes, or calls zgas,
 * pause, rem1, rem or spierdalac directly. Tests share no state: a fixture is built per test, and
 * in several tables per case, so lives and clock start afresh. Body handles are taken while the
 * fox is on the field, since positions are still read after hasDisplay has turned false.
 */
#include "game/fox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/phases.h"
#include "game/transit.h"
#include "tests/support/printers.h"

// Foxes on a field with the real frame tables, driven through the virtual clock one display frame
// at a time where the path matters. The hen house stands at (463, 303) as in the game.

namespace qh {
namespace {

using test::GameFixture;

// Also used after a fox has gone: advancing this far again shows that no leftover timer or
// transition takes a life late.
constexpr int64_t kLong = 30000;  // more than any fox needs from spawn to the edge

// Spreads one, two or three colours over the six scarf pieces in equal runs, so that the row built
// from the scarf shows the same colours in the same order. For example {red, blue, cyan} becomes
// red, red, blue, blue, cyan, cyan, and a row of three reads pieces 0, 2 and 4. Any other size
// falls to the last line, which needs at least three entries.
std::vector<std::string> sixOf(const std::vector<std::string>& c) {
    if (c.size() == 1) return {c[0], c[0], c[0], c[0], c[0], c[0]};
    if (c.size() == 2) return {c[0], c[0], c[0], c[1], c[1], c[1]};
    return {c[0], c[0], c[1], c[1], c[2], c[2]};
}

// The scarf has to come first, because the row takes its colours from it. The row gets as many
// slots as there are colours in the list.
void dress(Fox& f, const std::vector<std::string>& colours) {
    f.makeScarf(sixOf(colours));
    f.makeRect(static_cast<int>(colours.size()));
}

// A fox whose circle has the given radius: the radius is drawn at spawn, so draw until it fits.
std::shared_ptr<Fox> foxWithRound(GameFixture& g, int round, double x, double y) {
    // Reseeding before each create makes the search repeatable. The fox that fits is not added to
    // gs.foxes, so the caller's pointer is the one to hold on to.
    for (uint64_t seed = 1; seed < 20000; ++seed) {
        g.engine.random.reseed(seed);
        auto f = Fox::create(g.gs, g.foxContext(), x, y, 2000);
        if (f->round == round) return f;
        // A rejected fox leaves the field at once; otherwise every failed draw would stay on the
        // layers and walk along with the one under test.
        f->rem();
    }
    // No seed gave the radius; callers assert on the pointer before using it.
    return nullptr;
}

TEST(FoxPath, WholePathEndsWithOneLifeLostAtTheRightEdge) {
    GameFixture g;
    PointSys& points = g.withPoints();
    // Set only so that the loss of the life can be seen to clear it further down.
    g.gs.ColorBlind = true;
    auto f = g.spawn(0, 200);
    dress(*f, {"red"});
    GroupPtr body = f->body();  // kept, to read where it stood when it went
    ASSERT_TRUE(body);

    // Holds the phases in order, with one entry per change. The condition runs before the first
    // frame and then once after each, so a phase is noted on the first frame that shows it.
    std::vector<std::string> seen{f->faza};
    int64_t circlingAt = -1, escapeAt = -1;
    double yAtEscape = 0;
    bool aimedReleased = false;
    ASSERT_TRUE(g.runUntil(
        [&] {
            if (f->faza != seen.back()) {
                seen.push_back(f->faza);
                if (f->faza == phases::circling) {
                    circlingAt = g.engine.now();
                    // The round loop locks it as its target while it circles.
                    f->aimed = true;
                    g.gs.toKill = 1;
                }
                if (f->faza == phases::escape) {
                    escapeAt = g.engine.now();
                    yAtEscape = body->y;
                    // Read on the first frame of the escape: by then the fox has to have given up
                    // its lock and put the shared toKill count back to 0, or the round loop would
                    // keep waiting for a target that is out of reach.
                    aimedReleased = g.gs.toKill == 0 && !f->aimed;
                }
            }
            // Skipped on the frame in which the fox leaves, because that is when the life goes
            // from 3 to 2.
            if (f->hasDisplay()) {
                EXPECT_EQ(g.gs.lifes, 3) << "a life lost before the edge, at x " << body->x;
            }
            return !f->hasDisplay();
        },
        kLong));

    EXPECT_EQ(seen, (std::vector<std::string>{phases::walkingIn, phases::circling, phases::dash, phases::escape}));
    EXPECT_GE(circlingAt, 2000);  // the walk-in takes its full time
    // Display frames are at most 34 ms apart, so the change is seen no later than one frame after
    // the 2000 ms walk-in.
    EXPECT_LT(circlingAt, 2000 + 34);
    EXPECT_TRUE(aimedReleased);
    EXPECT_DOUBLE_EQ(body->x, 960);
    EXPECT_GE(g.engine.now() - escapeAt, Fox::kEscapeMs);
    EXPECT_LE(std::abs(body->y - yAtEscape), 200);
    EXPECT_EQ(g.gs.lifes, 2);
    EXPECT_FALSE(g.gs.koniec);
    EXPECT_FALSE(g.gs.ColorBlind);
    EXPECT_EQ(points.lifes()->text, "2");
    // Row and sprite are held through weak pointers, so expiry shows that they were destroyed and
    // not merely taken off their layers.
    EXPECT_TRUE(f->r.expired());
    EXPECT_TRUE(f->img.expired());
    EXPECT_EQ(g.foxLayer->numChildren(), 0);
    EXPECT_EQ(g.rowLayer->numChildren(), 0);

    g.engine.advance(kLong);
    EXPECT_EQ(g.gs.lifes, 2);  // exactly one
}

// One spawn point and the way round it must lead to. With sX at 463 the dividing line sX-120 lies
// at 343: a fox from the top or bottom to the right of it takes its sense from the edge, while
// further left, or from the left edge, dir decides.
struct SenseCase {
    const char* name;
    double x, y;
    int dir;
    int sense;   // +1: the bearing grows (clockwise on screen)
    bool above;  // passes the hen house on the upper side
    bool rightPart;
};

TEST(FoxPath, CirclingSenseFromEachEdge) {
    const SenseCase cases[] = {
        {"top, right of sX-120", 400, 0, 1, +1, true, true},
        {"top, far right, dir ignored", 900, 0, 2, +1, true, true},
        {"bottom, right of sX-120", 700, 640, 2, -1, false, true},
        {"bottom, just right of sX-120", 350, 640, 1, -1, false, true},
        {"left edge, dir 1", 0, 100, 1, -1, false, false},
        {"left edge, dir 2", 0, 500, 2, +1, true, false},
        {"top, left part, dir 2", 100, 0, 2, +1, true, false},
        {"bottom, left part, dir 1", 200, 640, 1, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture g;
        auto f = g.spawn(c.x, c.y);
        // Set before any frame runs, so that the circling uses the case's value.
        f->dir = c.dir;
        dress(*f, {"blue"});
        GroupPtr body = f->body();
        std::vector<double> angles;
        std::vector<std::pair<double, double>> at;
        ASSERT_TRUE(g.runUntil(
            [&] {
                if (f->faza == phases::circling) {
                    angles.push_back(f->angle);
                    at.emplace_back(body->x, body->y);
                }
                return f->faza == phases::dash;
            },
            kLong));
        ASSERT_GT(angles.size(), 2u);
        // Every step is compared, not just the first, so a turn that changed its sense or its step
        // halfway would be caught. The sign works because y grows downwards: a growing angle is
        // clockwise on screen.
        for (size_t i = 1; i < angles.size(); ++i)
            ASSERT_NEAR(angles[i] - angles[i - 1], c.sense * f->ofs, 1e-9) << "step " << i;

        // From the right part the whole arc stays on one side of the centre line, so every sample
        // can be checked. From the left the arc may start on the other side, so only the point
        // where it passes x = sX from west to east counts.
        if (c.rightPart) {
            for (auto [x, y] : at) ASSERT_EQ(y < g.gs.sY, c.above) << "at " << x << ", " << y;
        } else {
            bool crossed = false;
            for (size_t i = 1; i < at.size() && !crossed; ++i) {
                if (at[i - 1].first < g.gs.sX && at[i].first >= g.gs.sX) {
                    crossed = true;
                    EXPECT_EQ(at[i].second < g.gs.sY, c.above);
                }
            }
            EXPECT_TRUE(crossed);
        }
        // The dash starts from the east side, at most 20 below the centre line.
        const double dx = std::cos(f->angle) * f->round, dy = std::sin(f->angle) * f->round;
        EXPECT_GT(dx, 0);
        EXPECT_GT(dy, 0);
        EXPECT_LT(dy, 20);
    }
}

TEST(FoxPath, StepAndDashFollowTheRadius) {
    struct Case {
        int round;
        double ofs;
        int64_t dashMs;
    };
    // The angle step is 0.03 up to a radius of 200 and 0.04 above it, hence the pair 200 and 201.
    // The dash takes the radius plus 120 ms: 200 gives 320, 101 gives 221.
    for (const Case c : {Case{200, 0.03, 320}, Case{201, 0.04, 321}, Case{101, 0.03, 221}, Case{250, 0.04, 370}}) {
        SCOPED_TRACE(c.round);
        GameFixture g;
        auto f = foxWithRound(g, c.round, 900, 0);
        ASSERT_TRUE(f);
        GroupPtr body = f->body();
        std::vector<double> angles;
        ASSERT_TRUE(g.runUntil(
            [&] {
                if (f->faza == phases::circling) angles.push_back(f->angle);
                return f->faza == phases::dash;
            },
            kLong));
        ASSERT_GE(angles.size(), 2u);
        // A spawn at (900, 0) circles clockwise, so the difference is positive and needs no sign.
        EXPECT_NEAR(angles[1] - angles[0], c.ofs, 1e-9);
        // Every circling step lands on the circle.
        EXPECT_NEAR(std::hypot(body->x - g.gs.sX, body->y - g.gs.sY), c.round, 1e-6);

        const int64_t dashAt = g.engine.now();
        // Stays -1 if no transition leads to the hen house, which fails the comparison below.
        // Reading the planned time gives the exact figure; the clock can only confirm it to within
        // a frame.
        int64_t recorded = -1;
        for (const auto& [key, e] : f->trans->db())
            if (e->params.x && *e->params.x == g.gs.sX && e->params.y && *e->params.y == g.gs.sY)
                recorded = e->params.time;
        EXPECT_EQ(recorded, c.dashMs);
        ASSERT_TRUE(g.runUntil([&] { return f->faza == phases::escape; }, 1000));
        EXPECT_GE(g.engine.now() - dashAt, c.dashMs);
        EXPECT_LT(g.engine.now() - dashAt, c.dashMs + 34);  // on the first frame after it
        EXPECT_DOUBLE_EQ(body->x, g.gs.sX);
        EXPECT_DOUBLE_EQ(body->y, g.gs.sY);
    }
}

TEST(FoxHits, SizeThreeSequenceWithAMiss) {
    GameFixture g;
    auto f = g.spawn(0, 300);
    dress(*f, {"red", "blue", "cyan"});
    const Tint red = g.gs.colors.at("red"), blue = g.gs.colors.at("blue"), cyan = g.gs.colors.at("cyan");
    // Slots are counted from 1, as in checkC and count, while the vector starts at 0.
    auto square = [&](int n) { return f->slots().at(static_cast<size_t>(n - 1)).square.lock(); };
    ASSERT_EQ(f->slots().size(), 3u);
    ASSERT_TRUE(g.gs.flawless);

    f->zgas(red);
    EXPECT_FALSE(square(1)->visible);
    EXPECT_TRUE(square(2)->visible);
    // count is the number of the next slot to clear, so it goes from 1 to 2 here and ends at 4,
    // one past the last slot, when the fox is dead.
    EXPECT_EQ(f->count, 2);
    EXPECT_FALSE(f->dead);
    EXPECT_TRUE(g.gs.flawless);
    // The slot's poof: at the square, 15 higher, in the tapped colour.
    ASSERT_EQ(g.effects->numChildren(), 1);
    auto poof = std::static_pointer_cast<Sprite>(g.effects->child(0));
    double sx = 0, sy = 0;
    square(1)->localToContent(0, 0, sx, sy);
    EXPECT_NEAR(poof->x, sx, 1e-9);
    EXPECT_NEAR(poof->y, sy - 15, 1e-9);
    EXPECT_EQ(poof->fill, (Color{255, 0, 0, 220}));
    EXPECT_DOUBLE_EQ(poof->xScale, 0.75);

    f->zgas(cyan);  // right colour, wrong slot
    EXPECT_FALSE(g.gs.flawless);
    EXPECT_EQ(f->count, 2);
    EXPECT_TRUE(square(2)->visible);
    EXPECT_TRUE(square(3)->visible);
    // Still the poof of the first hit: a miss costs flawless but adds no effect and leaves count
    // where it was.
    EXPECT_EQ(g.effects->numChildren(), 1);

    f->zgas(blue);
    EXPECT_FALSE(square(2)->visible);
    EXPECT_FALSE(f->dead);
    f->zgas(cyan);
    EXPECT_FALSE(square(3)->visible);
    EXPECT_EQ(f->count, 4);
    EXPECT_TRUE(f->dead);
    // The frames and the row itself stay until the egg lands.
    EXPECT_FALSE(f->r.expired());

    // The row pulses from the first clear on: down to 0.9, up to 1.1, and on.
    auto row = f->r.lock();
    // The clock has stood still through all the taps, so the pulse and the poofs are timed from 0
    // here.
    g.engine.advance(100);
    EXPECT_NEAR(row->xScale, 0.9, 1e-9);
    g.engine.advance(100);
    EXPECT_NEAR(row->xScale, 1.1, 1e-9);
    g.engine.advance(100);
    EXPECT_NEAR(row->yScale, 0.9, 1e-9);
    g.engine.advance(100);  // 400 ms: every slot poof is gone
    EXPECT_EQ(g.effects->numChildren(), 0);
}

TEST(FoxHits, SlotsTakeTheDistinctColoursInScarfOrder) {
    GameFixture g;
    const std::vector<std::string> scarf{"red", "green", "blue", "white", "cyan", "magenta"};
    // A row of n slots takes every (6/n)th piece from the first on: size 2 reads pieces 0 and 3,
    // red and white; size 3 reads 0, 2 and 4, red, blue and cyan.
    const std::vector<std::vector<std::string>> expected{{"red"}, {"red", "white"}, {"red", "blue", "cyan"}};
    for (int size = 1; size <= 3; ++size) {
        SCOPED_TRACE(size);
        auto f = g.spawn(0, 300);
        f->makeScarf(scarf);
        f->makeRect(size);
        const auto& want = expected[static_cast<size_t>(size - 1)];
        ASSERT_EQ(f->slots().size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            for (const auto& name : scarf)
                EXPECT_EQ(f->checkC(n, g.gs.colors.at(name)), name == want[i]) << "slot " << n << ", " << name;
        }
        // A slot number past the end of the row matches nothing, not even a colour that the row
        // does contain.
        EXPECT_FALSE(f->checkC(size + 1, g.gs.colors.at("red")));
    }
}

TEST(FoxHits, FrenzyLetsAnyThreeTapsKillASizeThreeFox) {
    GameFixture g;
    auto f = g.spawn(0, 300);
    dress(*f, {"red", "blue", "cyan"});
    g.gs.frenzyMode = true;
    // Black is in none of the slots, so without Frenzy each of these taps would be a miss.
    const Tint black = g.gs.colors.at("black");
    EXPECT_TRUE(f->checkC(1, black));
    for (int i = 0; i < 3; ++i) f->zgas(black);
    EXPECT_TRUE(f->dead);
    EXPECT_TRUE(g.gs.flawless);
}

TEST(FoxHits, WithoutARowEveryTapIsAMiss) {
    GameFixture g;
    auto f = g.spawn(0, 300);
    dress(*f, {"red"});
    // Takes the row away while the fox is still vanishing on the field, which is when a late tap
    // can reach it.
    f->rem1();
    f->zgas(g.gs.colors.at("red"));
    EXPECT_FALSE(f->dead);
    EXPECT_FALSE(g.gs.flawless);
    EXPECT_FALSE(f->checkC(1, g.gs.colors.at("red")));
}

TEST(FoxLook, RowAndScarfPerWorld) {
    struct Case {
        int world;
        std::vector<double> xs;
        double square;
        bool icons;
        bool scarfShown;
    };
    // World 1 centres its squares on the body. The others start at 0 and are 1.4 times as large
    // and as far apart: 22 becomes 30.8 and 25 becomes 35. World 4 builds the scarf pieces but
    // keeps them hidden.
    const Case cases[] = {{1, {-25, 0, 25}, 22, false, true},
                          {2, {0, 35, 70}, 30.8, true, true},
                          {3, {0, 35, 70}, 30.8, true, true},
                          {4, {0, 35, 70}, 30.8, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        GameFixture g(c.world);
        auto f = g.spawn(0, 300);
        dress(*f, {"red", "blue", "cyan"});
        const char* symbols[] = {"C_s5", "C_s7", "C_s1"};  // red, blue, cyan on the buttons' numbering
        const SheetPtr symbolSheet = c.world == 2 ? g.gs.sheet1 : g.gs.sheet2;
        for (size_t i = 0; i < 3; ++i) {
            const auto& slot = f->slots()[i];
            auto frame = slot.frame.lock();
            auto sq = slot.square.lock();
            ASSERT_TRUE(frame && sq);
            EXPECT_DOUBLE_EQ(frame->x, c.xs[i]);
            EXPECT_DOUBLE_EQ(frame->y, -50);
            EXPECT_DOUBLE_EQ(sq->x, c.xs[i]);
            EXPECT_NEAR(sq->width, c.square, 1e-9);
            EXPECT_EQ(sq->fill.a, 180);
            auto icon = slot.icon.lock();
            ASSERT_EQ(icon != nullptr, c.icons);
            if (icon) {
                EXPECT_EQ(icon->sheet, symbolSheet);
                EXPECT_EQ(icon->sheet->atlas.frameName(icon->frame), symbols[i]);
                EXPECT_DOUBLE_EQ(icon->x, c.xs[i]);
                EXPECT_DOUBLE_EQ(icon->xScale, 0.35);
            }
        }
        auto body = f->body();
        ASSERT_EQ(body->numChildren(), 2);
        // Child order is drawing order, so the scarf lies over the sprite.
        EXPECT_EQ(body->child(0), f->img.lock());
        auto scarf = std::static_pointer_cast<Group>(body->child(1));
        ASSERT_EQ(scarf->numChildren(), 6);
        for (const auto& piece : scarf->children()) EXPECT_EQ(piece->visible, c.scarfShown);
        EXPECT_DOUBLE_EQ(body->xScale, 0.4);
    }
}

TEST(FoxLook, RowFollowsTheBodyUprightAndStaysOverItWhilePaused) {
    GameFixture g;
    // Clear of the edges, where a row is moved inward instead (RowsStayOnTheScreen below).
    auto f = g.spawn(120, 140);
    dress(*f, {"green", "white"});
    auto body = f->body();
    auto row = f->r.lock();
    // Read before the first frame, since the row is compared with the body's place one frame
    // earlier.
    double lastX = body->x, lastY = body->y;
    for (int i = 0; i < 40; ++i) {
        g.engine.advanceToNextFrame();
        // One frame behind at most: where the body stood on the frame before.
        EXPECT_NEAR(row->x, lastX, 1e-9);
        EXPECT_NEAR(row->y, lastY, 1e-9);
        lastX = body->x;
        lastY = body->y;
    }
    // Makes sure the upright row below means something: the body must really have turned.
    EXPECT_NE(body->rotation, 0);
    EXPECT_EQ(row->rotation, 0);
    EXPECT_EQ(row->xScale, 1);

    f->pause();
    g.engine.advance(1000);
    EXPECT_DOUBLE_EQ(body->x, lastX);
    EXPECT_DOUBLE_EQ(row->x, body->x);
    EXPECT_DOUBLE_EQ(row->y, body->y);
}

TEST(FoxStates, PauseFreezesAndPlayGoesOnWithTheTimeLeft) {
    GameFixture g;
    auto f = g.spawn(0, 303, 2000);
    dress(*f, {"red"});
    auto body = f->body();
    auto sprite = f->img.lock();
    g.engine.advance(1000);
    const double x = body->x;
    f->pause();
    const int frame = sprite->frame();
    g.engine.advance(5000);
    EXPECT_DOUBLE_EQ(body->x, x);
    EXPECT_EQ(sprite->frame(), frame);
    EXPECT_EQ(f->faza, phases::walkingIn);
    f->play();
    EXPECT_TRUE(sprite->isPlaying());
    // 1000 ms before the pause and 990 after it make 1990 of the 2000 ms walk-in; the next 50 pass
    // the end. The 5000 ms spent paused must not count.
    g.engine.advance(990);
    EXPECT_EQ(f->faza, phases::walkingIn);
    g.engine.advance(50);
    EXPECT_EQ(f->faza, phases::circling);  // 1000 ms left of the walk-in after the pause
}

TEST(FoxStates, PoofStaysWhereItStandsAndRemovesTheFoxLater) {
    GameFixture g;
    auto f = g.spawn(0, 303);
    dress(*f, {"red"});
    auto body = f->body();
    auto sprite = f->img.lock();
    g.engine.advance(500);
    f->aimed = true;
    f->pause();  // a Time Stop holds it
    f->rem1();
    const double x = body->x, y = body->y;
    EXPECT_EQ(sprite->sequence(), "poof");
    EXPECT_TRUE(sprite->isPlaying());
    EXPECT_EQ(sprite->fill, Color{});
    EXPECT_TRUE(f->r.expired());
    EXPECT_EQ(g.rowLayer->numChildren(), 0);
    EXPECT_EQ(body->numChildren(), 1);  // the scarf went with the row
    EXPECT_FALSE(f->aimed);

    f->play();  // the Time Stop ends while it vanishes
    // The poof lasts 800 ms from rem1, so the fox is still there at 799 and gone one millisecond
    // later. The position must hold throughout: play must not set the cancelled walk going again.
    g.engine.advance(799);
    EXPECT_DOUBLE_EQ(body->x, x);
    EXPECT_DOUBLE_EQ(body->y, y);
    EXPECT_TRUE(f->hasDisplay());
    g.engine.advance(1);
    EXPECT_FALSE(f->hasDisplay());
    EXPECT_EQ(g.foxLayer->numChildren(), 0);
    g.engine.advance(kLong);
    EXPECT_EQ(g.gs.lifes, 3);
}

TEST(FoxStates, GuardHenStopsTheFoxAtTheGuardPoint) {
    GameFixture g;
    PointSys& points = g.withPoints();
    int dismissed = 0;
    FoxContext ctx = g.foxContext();
    ctx.dismissGuard = [&](const std::shared_ptr<MegaChicken>&) { ++dismissed; };
    // Only the number of entries matters to this test: one is used up and the other stays.
    g.gs.megaChickenT = {nullptr, nullptr};  // two hens on duty; their art is not the fox's
    auto f = Fox::create(g.gs, ctx, 900, 0, 2000);
    // The fixture's spawn would use the plain context, so the fox with the counting dismissGuard
    // is created and listed by hand.
    g.gs.foxes.push_back(f);
    dress(*f, {"red", "green", "blue"});
    auto body = f->body();
    ASSERT_TRUE(g.runUntil([&] { return f->faza == phases::dash; }, kLong));
    f->aimed = true;
    g.gs.toKill = 1;
    ASSERT_TRUE(g.runUntil([&] { return !f->hasDisplay(); }, 1000));

    EXPECT_DOUBLE_EQ(body->x, g.gs.sX + 100);
    EXPECT_DOUBLE_EQ(body->y, g.gs.sY);
    EXPECT_EQ(g.gs.megaChickenT.size(), 1u);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(f->dead);
    EXPECT_FALSE(f->aimed);
    EXPECT_EQ(g.gs.toKill, 0);
    EXPECT_EQ(f->img.lock(), nullptr);
    EXPECT_EQ(g.effects->numChildren(), 0);  // no feathers: no hen was taken
    g.engine.advance(500);
    EXPECT_EQ(points.shownScore(), PointSys::value(3, 1, 1, 1));
    g.engine.advance(kLong);
    EXPECT_EQ(g.gs.lifes, 3);
}

TEST(FoxStates, GuardPointWithoutAHenLeftGoesOnWithTheEscape) {
    GameFixture g;
    g.gs.megaChickenT = {nullptr};
    auto f = g.spawn(900, 0);
    dress(*f, {"red"});
    ASSERT_TRUE(g.runUntil([&] { return f->faza == phases::dash; }, kLong));
    // The list holds a hen when the dash begins and none when the guard point is reached, so the
    // outcome has to come from the list as it is on arrival.
    g.gs.megaChickenT.clear();  // used up by another fox meanwhile
    ASSERT_TRUE(g.runUntil([&] { return !f->hasDisplay(); }, 3000));
    EXPECT_EQ(g.gs.lifes, 2);
}

TEST(FoxStates, EscapeAtTheEndOfTheGame) {
    struct Case {
        const char* name;
        int lifes;
        bool koniecBefore;
        bool feathers;
    };
    for (const Case c : {Case{"takes the last life", 1, false, true}, Case{"after the end", 0, true, false}}) {
        SCOPED_TRACE(c.name);
        GameFixture g;
        g.gs.lifes = c.lifes;
        g.gs.koniec = c.koniecBefore;
        auto f = g.spawn(900, 640);
        dress(*f, {"white"});
        auto body = f->body();
        ASSERT_TRUE(g.runUntil([&] { return f->faza == phases::escape; }, kLong));
        const double y = body->y;
        // The feathers are there on the first frame of the escape, so the loop below only has to
        // confirm that none turn up later in the case without them.
        EXPECT_EQ(g.effects->numChildren() > 0, c.feathers);
        bool anyFeather = false;
        ASSERT_TRUE(g.runUntil(
            [&] {
                anyFeather = anyFeather || g.effects->numChildren() > 0;
                return !f->hasDisplay();
            },
            2000));
        EXPECT_EQ(anyFeather, c.feathers);
        EXPECT_TRUE(g.gs.koniec);
        // The count goes down even after the end of the game, from 0 to -1 in the second case.
        EXPECT_EQ(g.gs.lifes, c.lifes - 1);
        if (!c.feathers) {
            EXPECT_DOUBLE_EQ(body->y, y);  // straight right
        }
    }
}

TEST(FoxStates, RemovedDuringTheDashNeverTakesALife) {
    GameFixture g;
    auto f = g.spawn(0, 600);
    dress(*f, {"red"});
    ASSERT_TRUE(g.runUntil([&] { return f->faza == phases::dash; }, kLong));
    f->rem();  // a goose formation passes
    EXPECT_FALSE(f->hasDisplay());
    EXPECT_EQ(g.foxLayer->numChildren(), 0);
    EXPECT_EQ(g.rowLayer->numChildren(), 0);
    g.engine.advance(kLong);
    // With its transitions gone the fox stays in the phase it was removed in; reaching escape
    // would mean that something still drives it.
    EXPECT_EQ(f->faza, phases::dash);
    EXPECT_EQ(g.gs.lifes, 3);
    EXPECT_EQ(g.effects->numChildren(), 0);
}

TEST(FoxStates, FleeingFromABearReachesTheNearerEdgeAndPoofs) {
    GameFixture g;
    auto left = g.spawn(0, 100);
    auto right = g.spawn(800, 640);
    auto escaping = g.spawn(900, 0);
    for (auto& f : {left, right, escaping}) dress(*f, {"yellow"});
    ASSERT_TRUE(g.runUntil([&] { return escaping->faza == phases::escape; }, kLong));
    auto lb = left->body(), rb = right->body(), eb = escaping->body();
    // Preconditions for the edges expected below: the hen house at x = 463 divides the foxes that
    // run left from those that run right.
    ASSERT_LT(lb->x, g.gs.sX);
    ASSERT_GT(rb->x, g.gs.sX);
    left->pause();  // held by a Time Stop: the flight ends that
    for (auto& f : g.gs.foxes) f->spierdalac();
    EXPECT_TRUE(left->img.lock()->isPlaying());  // it runs, not slides
    // From here on only the field and the body handles can keep the foxes alive, so the rest of
    // the flight has to work without the round loop's list.
    g.gs.foxes.clear();  // the round loop forgets them; they go on by themselves
    std::weak_ptr<Fox> watch = left;
    left.reset();
    right.reset();
    escaping.reset();

    g.engine.advance(1000);
    EXPECT_DOUBLE_EQ(lb->x, 0);
    EXPECT_DOUBLE_EQ(rb->x, 960);
    EXPECT_DOUBLE_EQ(eb->x, 960);
    for (auto& b : {lb, rb, eb}) {
        EXPECT_GE(b->y, 1);
        EXPECT_LE(b->y, 640);
        EXPECT_EQ(std::static_pointer_cast<Sprite>(b->child(0))->sequence(), "poof");
    }
    // Includes the fox that was already escaping: the flight replaces its escape, so reaching the
    // right edge costs no life.
    EXPECT_EQ(g.gs.lifes, 3);
    g.engine.advance(800);
    EXPECT_EQ(g.foxLayer->numChildren(), 0);
    g.engine.advance(kLong);
    EXPECT_EQ(g.gs.lifes, 3);
    // The test's own body handle goes first, so that it cannot be what holds the fox.
    lb.reset();
    EXPECT_TRUE(watch.expired());  // nothing keeps a fox once it has left the field
}

TEST(FoxStates, AFoxGoesWithItsLayer) {
    GameFixture g;
    auto f = g.spawn(0, 300);
    dress(*f, {"red", "green"});
    g.engine.advance(500);
    std::weak_ptr<Fox> watch = f;
    g.gs.foxes.clear();
    f.reset();
    EXPECT_FALSE(watch.expired());  // on the field, it keeps walking without the round loop
    g.foxLayer->removeAll();        // the game scene is torn down under it
    EXPECT_TRUE(watch.expired());
    // The row hangs in a layer of its own that was not cleared, so it is the end of the fox that
    // has to take it away.
    EXPECT_EQ(g.rowLayer->numChildren(), 0);
    g.engine.advance(kLong);
    EXPECT_EQ(g.gs.lifes, 3);
}

}  // namespace
}  // namespace qh
