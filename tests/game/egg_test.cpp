#include "game/egg.h"

#include <gtest/gtest.h>

#include <string>

#include "game/fox.h"
#include "game/game_fixture.h"
#include "game/phases.h"
#include "tests/support/printers.h"

// Eggs thrown from the hen house at foxes that walk, circle or have gone. A display frame comes
// every 33.3 ms, so a 30 ms flight lands on the first frame after the throw and a 90 ms one on
// the third.

namespace qh {
namespace {

using test::GameFixture;

std::shared_ptr<Fox> redFox(GameFixture& g, double x, double y) {
    auto f = g.spawn(x, y);
    f->makeScarf({"red", "red", "red", "red", "red", "red"});
    f->makeRect(1);
    return f;
}

TEST(EggFlight, LandsAfter30msOnACirclingFoxAnd90msOtherwise) {
    struct Case {
        const char* name;
        bool circling;
        int framesBefore;  // frames that pass with the egg still in the air
    };
    for (const Case c : {Case{"circling", true, 0}, Case{"walking in", false, 2}}) {
        SCOPED_TRACE(c.name);
        GameFixture g;
        auto f = redFox(g, 0, 100);
        if (c.circling) {
            ASSERT_TRUE(g.runUntil([&] { return f->faza == phases::circling; }, 5000));
        } else {
            g.engine.advance(1000);
        }
        auto body = f->body();
        const double throwX = body->x, throwY = body->y;
        auto egg = Egg::create(g.gs, f, g.gs.colors.at("red"), *g.effects);
        auto img = egg->egg.lock();
        ASSERT_TRUE(img);
        EXPECT_DOUBLE_EQ(img->x, g.gs.sX);
        EXPECT_DOUBLE_EQ(img->y, g.gs.sY);
        EXPECT_EQ(img->fill, (Color{255, 0, 0, 200}));
        const std::string frame = img->sheet->atlas.frameName(img->frame);
        EXPECT_TRUE(frame == "egg1" || frame == "egg2" || frame == "egg3" || frame == "egg4") << frame;

        for (int i = 0; i < c.framesBefore; ++i) {
            g.engine.advanceToNextFrame();
            EXPECT_EQ(g.gs.fcounter, 0);
            EXPECT_FALSE(f->poofing());
        }
        g.engine.advanceToNextFrame();
        EXPECT_EQ(g.gs.fcounter, 1);
        EXPECT_TRUE(egg->egg.expired());
        EXPECT_TRUE(img->removed());
        // Aimed where the fox stood at the throw; it does not chase the fox.
        EXPECT_DOUBLE_EQ(img->x, throwX);
        EXPECT_DOUBLE_EQ(img->y, throwY);
        EXPECT_GE(img->rotation, 90);
        EXPECT_LE(img->rotation, 180);

        // The fox poofs where it stands at the landing, and stays there until it is gone.
        ASSERT_TRUE(f->poofing());
        const double x = body->x, y = body->y;
        g.engine.advance(700);
        EXPECT_DOUBLE_EQ(body->x, x);
        EXPECT_DOUBLE_EQ(body->y, y);
        g.engine.advance(200);
        EXPECT_FALSE(f->hasDisplay());
        EXPECT_EQ(g.gs.lifes, 3);
    }
}

TEST(EggFlight, EveryFifthEggRaisesTheFoxMultiplierAndAMissDoesNotResetTheCount) {
    GameFixture g;
    PointSys& points = g.withPoints();
    auto throwOne = [&] {
        auto f = redFox(g, 0, 100);
        Egg::create(g.gs, f, g.gs.colors.at("red"), *g.effects);
        g.engine.advance(100);
    };
    for (int i = 1; i <= 4; ++i) throwOne();
    EXPECT_EQ(g.gs.fcounter, 4);
    EXPECT_EQ(g.gs.Fmnoznik, 1);
    throwOne();
    EXPECT_EQ(g.gs.fcounter, 0);
    EXPECT_EQ(g.gs.Fmnoznik, 2);

    for (int i = 1; i <= 3; ++i) throwOne();
    points.resetFmn();  // a tap that found no fox
    EXPECT_EQ(g.gs.Fmnoznik, 1);
    EXPECT_EQ(g.gs.fcounter, 3);
    throwOne();
    EXPECT_EQ(g.gs.Fmnoznik, 1);
    throwOne();
    EXPECT_EQ(g.gs.Fmnoznik, 2);
    EXPECT_EQ(g.gs.fcounter, 0);
}

TEST(EggFlight, AnEggForAFoxThatIsGoneStillCounts) {
    GameFixture g;
    auto f = redFox(g, 0, 100);
    g.engine.advance(500);
    auto egg = Egg::create(g.gs, f, g.gs.colors.at("red"), *g.effects);
    f->rem();  // a goose formation took it meanwhile
    g.gs.foxes.clear();
    std::weak_ptr<Fox> gone = f;
    f.reset();
    EXPECT_TRUE(gone.expired());
    g.engine.advance(100);
    EXPECT_EQ(g.gs.fcounter, 1);
    EXPECT_TRUE(egg->landed);
    EXPECT_EQ(g.effects->numChildren(), 0);
    EXPECT_EQ(g.foxLayer->numChildren(), 0);
}

TEST(EggFlight, IsNotHeldByAPauseAndFindsAFoxTheRoundLoopHasDropped) {
    GameFixture g;
    auto f = redFox(g, 0, 100);
    g.engine.advance(500);
    f->pause();  // the pause menu came up right after the kill
    Egg::create(g.gs, f, g.gs.colors.at("red"), *g.effects);
    // The kill takes the fox off `foxes` at once; only its body on the field keeps it now.
    g.gs.foxes.clear();
    std::weak_ptr<Fox> watch = f;
    f.reset();
    g.engine.advance(100);
    EXPECT_EQ(g.gs.fcounter, 1);
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(watch.lock()->poofing());
    g.engine.advance(800);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(g.foxLayer->numChildren(), 0);
}

}  // namespace
}  // namespace qh
