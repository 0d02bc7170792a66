// Skunks, bears and the end of a game with them, in real games of the scene "scene": the round
// loop brings them, fingers tap them, the virtual clock moves them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/goose.h"
#include "game/phases.h"
#include "game/play_fixture.h"
#include "game/pointSys.h"
#include "tests/support/printers.h"

namespace qh {
namespace {

using test::PlayFixture;

constexpr int kPlentyOfLives = 100000;

// The button that carries the bear's next colour.
int buttonFor(GameScene& s, const Tint& t) {
    for (const auto& b : s.buttons())
        if (b.g->color == t) return b.g->nr;
    return 0;
}

void tapButton(PlayFixture& f, GameScene& s, int nr) {
    for (const auto& b : s.buttons())
        if (b.g->nr == nr) f.tap(b.g->xx, b.g->yy);
}

// --- the bear -------------------------------------------------------------------------------

TEST(BearInPlay, TheSecondWaveStepBringsItAndTheFieldWaitsUntilItDies) {
    PlayFixture f;
    f.withAchievements();
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(64999);
    const auto fleeing = f.onField();
    ASSERT_FALSE(fleeing.empty());
    ASSERT_TRUE(f.gs.bears.empty());

    f.runTo(65000);
    ASSERT_EQ(f.gs.bears.size(), 1u);
    auto bear = f.gs.bears[0];
    EXPECT_TRUE(s.values().bearPresent);
    EXPECT_EQ(bear->body()->parent(), s.layers().bears.get());
    // Its colours stay readable at the door: the row lies over the hen house and the terrain.
    EXPECT_EQ(bear->r.lock()->parent(), s.layers().bearRows.get());
    EXPECT_GT(s.view()->indexOf(s.layers().bearRows.get()), s.view()->indexOf(s.layers().kurnik.get()));
    EXPECT_GT(s.view()->indexOf(s.layers().bearRows.get()), s.view()->indexOf(s.layers().terrain.get()));
    EXPECT_EQ(bear->walkTime, 7000);
    EXPECT_TRUE(f.gs.foxes.empty());
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.foxTimer));
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.levelTimer));
    EXPECT_EQ(f.engine.timers.remaining(f.gs.levelTimer), 25000);

    // Nothing comes while it is there, however long it stays.
    f.runTo(80000);
    EXPECT_TRUE(f.onField().empty());
    for (const auto& fox : fleeing) EXPECT_FALSE(fox->hasDisplay());
    EXPECT_EQ(f.gs.waveCount, 3);

    // A wrong colour does nothing to it, nor to `flawless`.
    const Tint first = *bear->slotColour(1);
    int wrong = 1;
    while (s.buttons()[static_cast<size_t>(wrong - 1)].g->color == first) ++wrong;
    tapButton(f, s, wrong);
    EXPECT_EQ(bear->count, 1);
    EXPECT_TRUE(f.gs.flawless);

    // Its colours in order, by finger: it dies, pays 40 and the round goes on where it stood.
    const int64_t before = f.gs.score;
    for (int n = 1; n <= bear->size; ++n) tapButton(f, s, buttonFor(s, *bear->slotColour(n)));
    EXPECT_TRUE(bear->dead);
    EXPECT_TRUE(f.gs.bears.empty());
    EXPECT_FALSE(s.values().bearPresent);
    EXPECT_EQ(f.gs.bcounter, 1);
    EXPECT_TRUE(f.queued("Camper"));
    EXPECT_FALSE(f.engine.timers.isPaused(f.gs.foxTimer));
    EXPECT_EQ(f.engine.timers.remaining(f.gs.levelTimer), 25000);
    f.runTo(80500);
    EXPECT_EQ(f.gs.score, before + PointSys::value(40, 1, 1, 1));
    f.runTo(80000 + 1440 - 1);
    EXPECT_TRUE(f.gs.foxes.empty());
    f.runTo(80000 + 1440);
    EXPECT_EQ(f.gs.foxes.size(), 1u);
    f.runTo(80000 + 25000 + 5000 - 1);
    EXPECT_EQ(f.gs.waveCount, 3);
    f.runTo(80000 + 25000 + 5000);
    EXPECT_EQ(f.gs.waveCount, 4);
    EXPECT_FALSE(bear->hasDisplay());  // its puffs are long over
}

TEST(BearInPlay, UnansweredItTakesALifeAtEveryLungeUntilTheGameEnds) {
    PlayFixture f;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(65000);
    ASSERT_EQ(f.gs.bears.size(), 1u);
    auto bear = f.gs.bears[0];
    f.gs.lifes = 3;
    const int64_t score = f.gs.score;
    // Walk-in 6801..7200 ms, the 1500 ms stand, a lunge of 600..800 ms, then one life per lunge
    // and back-off, 1101..1500 ms apart.
    std::vector<int64_t> lost;
    ASSERT_TRUE(f.runUntil(
        [&] {
            if (static_cast<int>(lost.size()) < 3 - f.gs.lifes) lost.push_back(f.engine.now());
            return f.gs.lifes <= 0;
        },
        20000));
    ASSERT_EQ(lost.size(), 3u);
    EXPECT_GE(lost[0], 65000 + 6801 + 1500 + 600);
    EXPECT_LE(lost[0], 65000 + 7200 + 1500 + 800 + 34);
    for (size_t i = 1; i < lost.size(); ++i) {
        EXPECT_GE(lost[i] - lost[i - 1], 1101 - 34);
        EXPECT_LE(lost[i] - lost[i - 1], 1500 + 34);
    }
    // The next frame ends the game: the bear goes, the skunks run off unpaid.
    const auto skunks = f.gs.skunks;
    ASSERT_EQ(skunks.size(), 2u);
    f.engine.advanceToNextFrame();
    EXPECT_TRUE(f.gs.koniec);
    EXPECT_FALSE(bear->hasDisplay());
    for (const auto& sk : skunks) EXPECT_TRUE(sk->dead);
    f.runTo(f.engine.now() + 1000);
    EXPECT_EQ(f.engine.scenes.current(), scenes::gameOver);
    EXPECT_TRUE(f.gs.skunks.empty());
    EXPECT_EQ(f.gs.score, score);
    (void)s;
}

TEST(BearInPlay, APauseDuringItsStandKeepsItStandingAndTheBearStaysWithTheGame) {
    PlayFixture f;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(65000);
    auto bear = f.gs.bears.at(0);
    ASSERT_TRUE(f.runUntil([&] { return bear->phase() == Bear::Phase::Standing; }, 8000));
    const int64_t stood = f.engine.now();
    s.pause();
    f.runTo(stood + 10000);
    EXPECT_EQ(bear->phase(), Bear::Phase::Standing);
    s.resume();
    f.runTo(stood + 10000 + 1500 - 40);
    EXPECT_EQ(bear->phase(), Bear::Phase::Standing);
    f.runTo(stood + 10000 + 1500 + 40);
    EXPECT_EQ(bear->phase(), Bear::Phase::Lunging);
}

TEST(BearInPlay, AWaveStepBehindThePauseMenuBringsItsBearWithTheResume) {
    PlayFixture f;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(62000);
    const auto standing = f.onField();
    ASSERT_FALSE(standing.empty());
    std::vector<double> xs;
    for (const auto& fox : standing) xs.push_back(fox->body()->x);
    s.pause();
    f.runTo(66000);  // the step at 65 s came behind the menu
    EXPECT_EQ(f.gs.waveCount, 3);
    EXPECT_TRUE(f.gs.bears.empty());
    for (size_t i = 0; i < standing.size(); ++i) EXPECT_DOUBLE_EQ(standing[i]->body()->x, xs[i]);
    f.runTo(67000);
    s.resume();
    ASSERT_EQ(f.gs.bears.size(), 1u);
    EXPECT_TRUE(s.values().bearPresent);
    EXPECT_TRUE(f.gs.foxes.empty());
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.levelTimer));
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.foxTimer));
}

// --- the skunk ------------------------------------------------------------------------------

TEST(SkunkInPlay, EveryWaveStepBringsOneWhoseCloudsCoverTheButtonsAndTheScore) {
    PlayFixture f;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(34999);
    EXPECT_TRUE(f.gs.skunks.empty());
    f.runTo(35000);
    ASSERT_EQ(f.gs.skunks.size(), 1u);
    auto skunk = f.gs.skunks[0];
    EXPECT_EQ(skunk->id, 1);
    EXPECT_EQ(skunk->img.lock()->parent(), s.layers().skunks.get());
    auto clouds = skunk->disp.lock();
    EXPECT_EQ(clouds->parent(), s.layers().clouds.get());
    const Group* view = s.view();
    EXPECT_GT(view->indexOf(s.layers().clouds.get()), view->indexOf(s.layers().buttons.get()));
    EXPECT_GT(view->indexOf(s.layers().clouds.get()), view->indexOf(s.layers().hud.get()));
    f.runTo(37500);
    EXPECT_GT(clouds->numChildren(), 0);
    f.runTo(65000);
    ASSERT_EQ(f.gs.skunks.size(), 2u);
    EXPECT_EQ(f.gs.skunks[1]->id, 2);
}

TEST(SkunkInPlay, ATapPaysFortyTimesTheTimeMultiplierAndTheNukesPoofPaysNothing) {
    PlayFixture f;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(37000);
    auto skunk = f.gs.skunks.at(0);
    ASSERT_TRUE(f.runUntil([&] { return skunk->faza == phases::circling; }, 3000));
    auto body = skunk->img.lock();

    // Paused, the tap does nothing.
    s.pause();
    f.tap(body->x, body->y);
    EXPECT_FALSE(skunk->dead);
    s.resume();

    f.gs.Tmnoznik = 3;
    f.gs.Fmnoznik = 4;  // no part of a skunk's pay
    const int64_t before = f.gs.score;
    f.engine.advanceToNextFrame();
    f.tap(body->x, body->y);
    EXPECT_TRUE(skunk->dead);
    EXPECT_EQ(f.gs.scounter, 1);
    f.runTo(f.engine.now() + 100 + 500 + 34);
    EXPECT_TRUE(f.gs.skunks.empty());
    EXPECT_EQ(f.gs.score, before + 120);

    // The next one goes in the Nuke's poof: it pays nothing itself.
    f.runTo(65000);
    auto second = f.gs.skunks.at(0);
    const int64_t now = f.gs.score;
    second->rem1();
    EXPECT_TRUE(f.gs.skunks.empty());
    f.runTo(f.engine.now() + 1000);
    EXPECT_EQ(f.gs.score, now);
}

}  // namespace
}  // namespace qh
