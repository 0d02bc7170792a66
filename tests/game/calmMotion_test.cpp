// "Screen shake": off, the field keeps still through the wave banner's thud, the bear's wave and
// the Nuke, while everything else those bring (the banner, its feathers, the bursts, the kills)
// happens as with it on.

#include <gtest/gtest.h>

#include "game/play_fixture.h"

namespace qh {
namespace {

using test::PlayFixture;

// Frame by frame up to `until`: how far the terrain and the hen house ever stood from where they
// stood at the start, and the most feathers and bursts the banner layer held at once.
struct Watched {
    double moved = 0;
    size_t mostInBannerLayer = 0;
};

Watched watch(PlayFixture& f, GameScene& s, int64_t until) {
    const double terrainX = s.layers().terrain->x, houseX = s.layers().kurnik->x;
    Watched w;
    while (f.engine.now() < until) {
        f.engine.advanceToNextFrame();
        w.moved = std::max({w.moved, std::abs(s.layers().terrain->x - terrainX), std::abs(s.layers().kurnik->x - houseX)});
        w.mostInBannerLayer = std::max(w.mostInBannerLayer, s.layers().banner->children().size());
    }
    return w;
}

TEST(ScreenShake, OffKeepsTheFieldStillAndEveryOtherEffect) {
    for (const bool shake : {true, false}) {
        SCOPED_TRACE(shake ? "shake on" : "shake off");
        // The wave banner of the first bear's wave step (at 65 s), and its feathers.
        {
            PlayFixture f;
            f.gs.screenShake = shake;
            GameScene& s = f.start();
            f.gs.lifes = 100000;
            f.runTo(64900);
            const Watched w = watch(f, s, 66500);
            EXPECT_TRUE(s.values().bearPresent);
            EXPECT_EQ(w.moved, shake ? 5 : 0);
            EXPECT_GE(w.mostInBannerLayer, 31u);  // the banner and its 30 feathers
        }
        // A Nuke: five jolts of the field, ten bursts, and the foxes die either way.
        {
            PlayFixture f;
            f.gs.screenShake = shake;
            f.gs.slot = {powerups::BulletTime, powerups::Nuke};
            GameScene& s = f.start();
            f.holdRoundTimers();
            f.runTo(1000);
            auto fox = f.standingFox(300, 200, "green");
            f.tapSlot(PowerUps::Right);
            EXPECT_TRUE(fox->poofing());
            EXPECT_TRUE(f.gs.foxes.empty());
            const Watched w = watch(f, s, 2000);
            EXPECT_EQ(w.moved, shake ? 2 : 0);
            EXPECT_GE(w.mostInBannerLayer, 5u);
        }
    }
}

}  // namespace
}  // namespace qh
