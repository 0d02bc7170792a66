/*
 * Runs the feather and poof makers on a virtual clock and checks the nodes they put on the
 * fixture's effects layer. Each case builds a fresh `GameFixture`, starts an effect, advances the
 * engine by set steps and reads the layer's child count to see what is still in the air. Nodes are
 * held by shared pointers past their removal, so their end position, rotation and alpha can still
 * be read. Counts and offsets that are random are checked by their range over many samples.
 */
#include "game/feather.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/effects.h"
#include "game/fox.h"
#include "game/game_fixture.h"
#include "game/phases.h"
#include "tests/support/printers.h"

// Feathers and poofs: what they look like when they start and when they end, and how long they
// stay. Timers fire at their exact millisecond, tweens on display frames.

namespace qh {
namespace {

using test::GameFixture;

TEST(FeatherSingle, DriftsWithinItsRangeFadesAndGoes) {
    GameFixture g;
    std::vector<std::shared_ptr<Node>> feathers;
    for (int i = 0; i < 200; ++i) {
        auto f = createFeather(g.gs, *g.effects, 100, 200);
        auto img = f.img.lock();
        ASSERT_TRUE(img);
        EXPECT_DOUBLE_EQ(img->x, 100);
        EXPECT_DOUBLE_EQ(img->y, 200);
        EXPECT_DOUBLE_EQ(img->xScale, 0.6);
        EXPECT_GE(img->rotation, 1);
        EXPECT_LE(img->rotation, 360);
        feathers.push_back(img);
    }
    // 34 ms is one display frame rounded up. A tween moves only on frames, so this check stays a
    // whole frame clear of the end.
    g.engine.advance(kFeatherMs - 34);
    EXPECT_EQ(g.effects->numChildren(), 200);
    g.engine.advance(34);
    EXPECT_EQ(g.effects->numChildren(), 0);
    double minDx = 1e9, maxDx = -1e9, minDy = 1e9, maxDy = -1e9;
    for (const auto& n : feathers) {
        minDx = std::min(minDx, n->x - 100);
        maxDx = std::max(maxDx, n->x - 100);
        minDy = std::min(minDy, n->y - 200);
        maxDy = std::max(maxDy, n->y - 200);
        EXPECT_GE(n->rotation, -1);
        EXPECT_LE(n->rotation, 2);
        EXPECT_DOUBLE_EQ(n->alpha, 0.4);
    }
    // Up to 25 sideways and 60 up or down: random(50) - 25 and random(120) - 60.
    EXPECT_GE(minDx, -24);
    // The limits are lopsided because random(n) gives 1 to n: sideways that is 1 - 25 = -24 up to
    // 50 - 25 = 25, and vertically 1 - 60 = -59 up to 120 - 60 = 60.
    EXPECT_LE(maxDx, 25);
    EXPECT_GE(minDy, -59);
    EXPECT_LE(maxDy, 60);
    EXPECT_LT(minDx, -15);  // and they do scatter both ways
    EXPECT_GT(maxDx, 15);
    EXPECT_LT(minDy, -40);
    EXPECT_GT(maxDy, 40);
}

TEST(FeatherBurst, AtTheHenHouseForItsFirst800ms) {
    GameFixture g;
    auto f = createFeathers(g.gs, *g.effects);
    auto boom = std::dynamic_pointer_cast<Sprite>(f.img.lock());
    ASSERT_TRUE(boom);
    EXPECT_DOUBLE_EQ(boom->x, g.gs.sX);
    EXPECT_DOUBLE_EQ(boom->y, g.gs.sY);
    EXPECT_DOUBLE_EQ(boom->xScale, 0.6);
    EXPECT_EQ(boom->sequence(), "boom");
    EXPECT_TRUE(boom->isPlaying());
    const auto& seq = boom->sequences().front();
    EXPECT_EQ(seq.frames.size(), 2u);
    EXPECT_EQ(seq.time, 600);
    // Three cycles of 600 ms would run for 1800 ms, but the removal at 800 ms cuts the burst off
    // in its second cycle.
    EXPECT_EQ(seq.loopCount, 3);
    g.engine.advance(700);
    EXPECT_TRUE(boom->isPlaying());  // in its second cycle
    g.engine.advance(100);
    EXPECT_TRUE(boom->removed());
    EXPECT_GE(boom->rotation, 1);
    EXPECT_LE(boom->rotation, 25);
    EXPECT_DOUBLE_EQ(boom->alpha, 0.6);
}

TEST(FeatherTrail, OneEscapeGivesOneBurstAndFiveToTwelveFeathers) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        GameFixture g(1, seed);
        auto f = g.spawn(900, 0);
        f->makeScarf({"red", "red", "red", "red", "red", "red"});
        f->makeRect(1);
        ASSERT_TRUE(g.runUntil([&] { return f->faza == phases::escape; }, 20000));
        // Feathers are not the fox's: holding the fox does not hold them.
        f->pause();
        std::set<std::shared_ptr<Node>> bursts, singles;
        ASSERT_TRUE(g.runUntil(
            [&] {
                // The wait condition also does the collecting, sorting sprites from plain images.
                // It ends the first time the layer is empty, so the burst must already be up when
                // it first runs. The sets count a node once however often it is seen.
                for (const auto& c : g.effects->children())
                    (c->type() == NodeType::Sprite ? bursts : singles).insert(c);
                return g.effects->numChildren() == 0;
            },
            5000));
        EXPECT_EQ(bursts.size(), 1u);
        EXPECT_GE(singles.size(), 5u);
        EXPECT_LE(singles.size(), 12u);
        for (const auto& b : bursts) EXPECT_TRUE(b->removed());
        // The paused fox stands still, so every trail feather started where it stands.
        f->play();
        EXPECT_TRUE(g.runUntil([&] { return !f->hasDisplay(); }, 2000));
    }
}

TEST(FeatherTrail, DropsFiveToTwelveWhereItsObjectIsWhileItExists) {
    GameFixture g;
    int fewest = 100, most = 0;
    for (int trail = 0; trail < 40; ++trail) {
        auto runner = newRect(g.foxLayer.get(), 50, 60, 10, 10);
        featherTrail(g.gs, g.effects, runner);
        std::set<std::shared_ptr<Node>> dropped;
        // Steps of 1 ms catch a feather in the step that drops it, before it drifts or the runner
        // moves again. The runner takes 2400 / 25 = 96 steps, from x 50 to 146.
        for (int ms = 0; ms < 2400; ++ms) {
            if (ms % 25 == 0) runner->x += 1;  // it moves on; each feather starts where it is then
            g.engine.advance(1);
            for (const auto& c : g.effects->children()) {
                // Only the first sight of a feather is compared with the runner; after that it
                // drifts away on its own.
                if (dropped.insert(c).second) {
                    EXPECT_DOUBLE_EQ(c->x, runner->x);
                    EXPECT_DOUBLE_EQ(c->y, 60);
                }
            }
        }
        fewest = std::min(fewest, static_cast<int>(dropped.size()));
        most = std::max(most, static_cast<int>(dropped.size()));
        runner->removeSelf();
        // Lets the last feathers go before the next trail starts on the same layer, where
        // leftovers would be counted as its own.
        g.engine.advance(1000);
    }
    // Both ends of the range must turn up exactly, which is why there are 40 trails.
    EXPECT_EQ(fewest, 5);
    EXPECT_EQ(most, 12);

    // Once its object is off the field the trail drops nothing more.
    auto runner = newRect(g.foxLayer.get(), 50, 60, 10, 10);
    featherTrail(g.gs, g.effects, runner);
    runner->removeSelf();
    for (int ms = 0; ms < 2400; ms += 100) {
        g.engine.advance(100);
        ASSERT_EQ(g.effects->numChildren(), 0) << "at " << ms;
    }
}

TEST(FeatherPoofs, EachVariantGoesAtItsTime) {
    struct Case {
        const char* name;
        PoofStyle style;
        std::optional<Color> tint;
    };
    const Case cases[] = {{"fox slot", poofs::foxSlot, Color{0, 0, 255, 220}},
                          {"bear slot", poofs::bearSlot, Color{0, 255, 0, 220}},
                          {"bear killed", poofs::bearKill, std::nullopt},
                          {"bear nuked", poofs::bearNuke, std::nullopt},
                          {"skunk", poofs::skunk, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture g;
        auto p = poof(g.engine, g.gs.sheet, *g.effects, 10, 20, c.style, c.tint);
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->x, 10);
        EXPECT_DOUBLE_EQ(p->xScale, c.style.scale);
        EXPECT_EQ(p->fill, c.tint.value_or(Color{}));
        EXPECT_EQ(p->sequences().front().frames.size(), 4u);
        EXPECT_TRUE(p->isPlaying());
        // The removal is held to the exact millisecond, with no frame of slack.
        g.engine.advance(c.style.removeAfter - 1);
        EXPECT_FALSE(p->removed());
        g.engine.advance(1);
        EXPECT_TRUE(p->removed());
    }
}

TEST(FeatherPoofs, ADyingBearPuffsTenTimesCloseToItsCentre) {
    GameFixture g;
    bearKillPoofs(g.engine, g.gs.sheet, g.effects, 300, 400);
    std::set<std::shared_ptr<Node>> seen;
    for (int t = 100; t <= 1000; t += 100) {
        // A puff comes every 100 ms, the first at 100. At 500 the fifth appears just as the first
        // goes, so the count stays at 4.
        g.engine.advance(100);
        // Each lasts 400 ms, so up to four are in the air at once.
        EXPECT_EQ(g.effects->numChildren(), std::min(t / 100, 4)) << "at " << t;
        for (const auto& c : g.effects->children()) seen.insert(c);
    }
    // The tenth puff came at 1000 ms and is gone at 1400.
    g.engine.advance(400);
    EXPECT_EQ(g.effects->numChildren(), 0);
    EXPECT_EQ(seen.size(), 10u);
    for (const auto& p : seen) {
        EXPECT_LE(std::abs(p->x - 300), 20);
        EXPECT_LE(std::abs(p->y - 400), 20);
        EXPECT_DOUBLE_EQ(p->xScale, 0.9);
    }
}

}  // namespace
}  // namespace qh
