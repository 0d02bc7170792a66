#include "game/power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/goose.h"
#include "game/megaChicken.h"
#include "game/phases.h"
#include "game/play_fixture.h"
#include "game/pointSys.h"
#include "state/achiev.h"

// The two power-up slots in real games: fingers on the stones, the virtual clock, the real
// frame tables. Levels are set straight into `powers`, as the shop would have left them.

namespace qh {
namespace {

using test::PlayFixture;

constexpr int kPlentyOfLives = 100000;

void slots(PlayFixture& f, const std::string& left, const std::string& right) {
    f.gs.slot.left = left;
    f.gs.slot.right = right;
}

void level(PlayFixture& f, const std::string& id, int l) { f.gs.powers[id].level = l; }

// --- the slots ------------------------------------------------------------------------------

TEST(PowerSlots, CooldownFollowsTheDecreaserAndTheNukeLevel) {
    struct Case {
        const char* id;
        int level, cdd;
        double ms, within;
    };
    const std::vector<Case> cases{
        {powerups::BulletTime, 1, 1, 54000, 1e-6},    {powerups::GooseSquadron, 4, 5, 35429.4, 1e-6},
        {powerups::HenGuard, 9, 9, 23245, 0.5},       {powerups::Frenzy, 2, 1, 54000, 1e-6},
        {powerups::Nuke, 1, 1, 53400, 1e-6},          {powerups::Nuke, 9, 9, 9006, 0.5},
        {powerups::Nuke, 5, 1, 60000 * 0.85, 1e-6}};
    PlayFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " L" + std::to_string(c.level) + " C" + std::to_string(c.cdd));
        level(f, c.id, c.level);
        level(f, powerups::CDD, c.cdd);
        EXPECT_NEAR(PowerUps::cooldownMs(f.gs, c.id), c.ms, c.within);
    }
    // A record that lost its cooldown (or the whole record gone) cools down like the rest
    // instead of firing every frame.
    level(f, powerups::CDD, 1);
    f.gs.powers[powerups::Frenzy].coolDown.reset();
    EXPECT_NEAR(PowerUps::cooldownMs(f.gs, powerups::Frenzy), 54000, 1e-6);
    f.gs.powers.erase(powerups::HenGuard);
    EXPECT_NEAR(PowerUps::cooldownMs(f.gs, powerups::HenGuard), 54000, 1e-6);
}

TEST(PowerSlots, StonesHugTheBottomCornersAndTheirKeysFireThem) {
    struct Case {
        int world, w, h;
        double ox, oy;
    };
    for (const Case& c : {Case{1, 960, 640, 0, 0}, Case{2, 1136, 640, -88, 0}, Case{3, 960, 720, 0, -40}}) {
        SCOPED_TRACE("world " + std::to_string(c.world));
        PlayFixture f(c.world);
        f.engine.setWindowSize(c.w, c.h);
        slots(f, powerups::Frenzy, powerups::HenGuard);
        GameScene& s = f.start();
        PowerUps& p = s.powerUps();
        struct Want {
            PowerUps::Side side;
            double x;
            const char* id;
            const char* key;
        };
        for (const Want& w : {Want{PowerUps::Left, 90 + c.ox, powerups::Frenzy, "5"},
                              Want{PowerUps::Right, 870 - c.ox, powerups::HenGuard, "6"}}) {
            SCOPED_TRACE(w.id);
            auto stone = p.stone(w.side);
            auto icon = p.icon(w.side);
            ASSERT_TRUE(stone && icon);
            EXPECT_DOUBLE_EQ(stone->x, w.x);
            EXPECT_DOUBLE_EQ(stone->y, 560 - c.oy);
            EXPECT_DOUBLE_EQ(icon->x, w.x);
            EXPECT_DOUBLE_EQ(icon->y, 560 - c.oy);
            EXPECT_DOUBLE_EQ(stone->xScale, 1.2);
            EXPECT_DOUBLE_EQ(icon->xScale, 1.2);
            EXPECT_EQ(icon->frame, *f.gs.sheet1->frameOf(std::string(w.id) + "Icon"));
            EXPECT_EQ(stone->parent(), s.layers().power.get());
            EXPECT_TRUE(p.ready(w.side));
            // The key written nearest to the stone is its key, and it fires the slot.
            std::shared_ptr<Text> nearest;
            double best = 1e9;
            for (const auto& n : s.layers().keyHints->children())
                if (auto t = std::dynamic_pointer_cast<Text>(n)) {
                    const double d = std::hypot(t->x - stone->x, t->y - stone->y);
                    if (d < best) {
                        best = d;
                        nearest = t;
                    }
                }
            ASSERT_TRUE(nearest);
            EXPECT_EQ(nearest->text, w.key);
            EXPECT_TRUE(f.engine.key(KeyEvent{nearest->text}));
            EXPECT_FALSE(p.ready(w.side));
        }
        EXPECT_TRUE(f.gs.frenzyMode);
        f.runTo(200);
        EXPECT_EQ(f.gs.megaChickenT.size(), 1u);
    }
}

TEST(PowerSlots, OnlyAReadySlotFiresAndItsCooldownRunsThroughAPause) {
    PlayFixture f;
    slots(f, powerups::BulletTime, powerups::GooseSquadron);
    level(f, powerups::CDD, 5);  // 35429.4 ms
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    PowerUps& p = s.powerUps();
    auto stone = p.stone(PowerUps::Left);

    f.tapSlot(PowerUps::Left);
    EXPECT_TRUE(f.gs.isBulletTime);
    EXPECT_DOUBLE_EQ(stone->alpha, 0.1);
    EXPECT_EQ(f.audio.soundOn(PowerUps::kSoundChannel), f.gs.soundStash.at(powerups::BulletTime));
    // The stone pulses: up to 1.4 and back to 1.2.
    f.runTo(200);
    EXPECT_DOUBLE_EQ(stone->xScale, 1.4);
    f.runTo(400 + 34);
    EXPECT_DOUBLE_EQ(stone->xScale, 1.2);
    f.runTo(3000);
    ASSERT_FALSE(f.gs.isBulletTime);
    f.tapSlot(PowerUps::Left);  // still cooling down
    EXPECT_FALSE(f.gs.isBulletTime);

    // Behind the pause menu no slot fires, not even a ready one; the cooldown runs on.
    f.runTo(10000);
    s.pause();
    f.tapSlot(PowerUps::Right);
    f.engine.key(KeyEvent{"6"});
    EXPECT_TRUE(f.gs.gooses.empty());
    EXPECT_TRUE(p.ready(PowerUps::Right));
    f.runTo(20000);
    s.resume();

    f.runTo(35429 - 34);
    EXPECT_LT(stone->alpha, 1.0);
    f.tapSlot(PowerUps::Left);
    EXPECT_FALSE(f.gs.isBulletTime);
    f.runTo(35429 + 34);
    EXPECT_TRUE(p.ready(PowerUps::Left));
    f.tapSlot(PowerUps::Left);
    EXPECT_TRUE(f.gs.isBulletTime);

    // Once the game is over the slots are dead too.
    f.runTo(40000);
    s.gameO(EndMode::Menu);
    f.tapSlot(PowerUps::Right);
    EXPECT_TRUE(f.gs.gooses.empty());
}

// --- Time Stop ------------------------------------------------------------------------------

TEST(TimeStop, HoldsOnlyWhatWasOnTheFieldAndAFoxSpawnedDuringItWalks) {
    PlayFixture f;
    slots(f, powerups::BulletTime, powerups::GooseSquadron);
    level(f, powerups::BulletTime, 9);  // 18 s
    GameScene& s = f.start();
    f.holdRoundTimers();
    auto old = s.spawnFox(1, 2000);
    s.skunkArrives();
    auto skunk = f.gs.skunks.back();
    f.runTo(1000);  // the skunk has blinked and walks, the fox is on its way in
    auto oldBody = old->body();
    auto skunkBody = skunk->img.lock();
    ASSERT_TRUE(oldBody && skunkBody);

    f.tapSlot(PowerUps::Left);
    auto clock = s.powerUps().clock();
    ASSERT_TRUE(clock);
    EXPECT_DOUBLE_EQ(clock->x, 480);
    EXPECT_DOUBLE_EQ(clock->y, 320);
    EXPECT_TRUE(old->bt);
    EXPECT_TRUE(skunk->frozen);
    const double ox = oldBody->x, oy = oldBody->y, sx = skunkBody->x, sy = skunkBody->y;

    auto late = s.spawnFox(1, 2000);
    f.runTo(1000 + 800 + 34);
    EXPECT_TRUE(clock->removed());

    // The late fox walks all the way in, grabs a hen and gets away with it while the old one
    // stands where the Time Stop found it. So does the skunk, and it stinks no more.
    const int clouds = static_cast<int>(skunk->disp.lock()->numChildren());
    const int lives = f.gs.lifes;
    ASSERT_TRUE(f.runUntil([&] { return f.gs.lifes < lives; }, 15000));
    EXPECT_FALSE(late->bt);
    EXPECT_EQ(late->faza, phases::escape);
    EXPECT_DOUBLE_EQ(oldBody->x, ox);
    EXPECT_DOUBLE_EQ(oldBody->y, oy);
    EXPECT_DOUBLE_EQ(skunkBody->x, sx);
    EXPECT_DOUBLE_EQ(skunkBody->y, sy);
    EXPECT_LE(static_cast<int>(skunk->disp.lock()->numChildren()), clouds);
    // Geese fly on through it.
    f.tapSlot(PowerUps::Right);
    ASSERT_EQ(f.gs.gooses.size(), 1u);
    const double gx = f.gs.gooses[0]->position()->x;
    f.runTo(f.engine.now() + 500);
    ASSERT_EQ(f.gs.gooses.size(), 1u);
    EXPECT_NE(f.gs.gooses[0]->position()->x, gx);

    // At its end everything goes on.
    f.runTo(1000 + 18000 - 34);
    EXPECT_TRUE(f.gs.isBulletTime);
    EXPECT_DOUBLE_EQ(oldBody->x, ox);
    f.runTo(1000 + 18000 + 100);
    EXPECT_FALSE(f.gs.isBulletTime);
    EXPECT_FALSE(old->bt);
    EXPECT_FALSE(skunk->frozen);
    EXPECT_TRUE(oldBody->x != ox || oldBody->y != oy);
    EXPECT_TRUE(skunkBody->x != sx || skunkBody->y != sy);
}

TEST(TimeStop, APauseHoldsItsEndAndTheResumeKeepsTheHeldStanding) {
    PlayFixture f;
    slots(f, powerups::BulletTime, powerups::GooseSquadron);
    level(f, powerups::BulletTime, 1);  // 2 s
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    auto fox = s.spawnFox(1, 3000);
    s.skunkArrives();
    auto skunk = f.gs.skunks.back();
    f.runTo(500);
    f.tapSlot(PowerUps::Left);
    auto body = fox->body();
    auto skunkBody = skunk->img.lock();
    const double x = body->x, sx = skunkBody->x;
    f.runTo(1000);
    s.pause();
    f.runTo(6000);
    s.resume();
    // Resumed, yet still held: the Time Stop had 1500 ms left when the pause came.
    f.runTo(7500 - 34);
    EXPECT_TRUE(f.gs.isBulletTime);
    EXPECT_DOUBLE_EQ(body->x, x);
    EXPECT_DOUBLE_EQ(skunkBody->x, sx);
    f.runTo(7500 + 100);
    EXPECT_FALSE(f.gs.isBulletTime);
    EXPECT_NE(body->x, x);
    EXPECT_NE(skunkBody->x, sx);
}

// --- Goose Squadron -------------------------------------------------------------------------

TEST(GooseSquadron, FormationsAndFlightTimesByLevel) {
    struct Case {
        int level;
        size_t squads;
        int64_t ms;
    };
    const std::vector<Case> cases{{1, 1, 7500}, {2, 1, 7000}, {3, 1, 6500}, {4, 1, 6000}, {5, 2, 7000},
                                  {6, 2, 6800}, {7, 2, 6600}, {8, 2, 6400}, {9, 2, 6200}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        PlayFixture f;
        slots(f, powerups::GooseSquadron, powerups::BulletTime);
        level(f, powerups::GooseSquadron, c.level);
        GameScene& s = f.start();
        f.holdRoundTimers();
        f.tapSlot(PowerUps::Left);
        ASSERT_EQ(f.gs.gooses.size(), c.squads);
        bool fromLeft = false, fromRight = false;
        for (const auto& g : f.gs.gooses) {
            EXPECT_EQ(g->time, c.ms);
            EXPECT_EQ(g->amount, 5);
            EXPECT_EQ(g->disp->parent(), s.layers().geese.get());
            EXPECT_GE(g->start.y, 200);
            EXPECT_LE(g->start.y, 440);
            (g->start.x < 0 ? fromLeft : fromRight) = true;
        }
        if (c.squads == 2) {
            EXPECT_TRUE(fromLeft && fromRight);
        }
        f.runTo(c.ms - 34);
        EXPECT_EQ(f.gs.gooses.size(), c.squads);
        f.runTo(c.ms + 34);
        EXPECT_TRUE(f.gs.gooses.empty());
    }
}

TEST(GooseSquadron, TheSweepTakesFoxesInTheBandOfAFormationInFlight) {
    PlayFixture f;
    slots(f, powerups::GooseSquadron, powerups::BulletTime);
    GameScene& s = f.start();
    f.holdRoundTimers();
    f.tapSlot(PowerUps::Left);
    ASSERT_EQ(f.gs.gooses.size(), 1u);
    auto squad = f.gs.gooses[0];
    f.runTo(3000);  // over the field by now
    squad->pause();  // it hangs where it is while the foxes are put round it
    const auto at = *squad->position();
    struct Case {
        double dx, dy;
        bool caught;
    };
    const std::vector<Case> cases{{90, 0, true},    {-90, 0, true},   {0, 150, true},   {0, -150, true},
                                  {90, 150, true},  {110, 0, false},  {-110, 0, false}, {0, 210, false}};
    std::vector<std::shared_ptr<Fox>> foxes;
    for (const Case& c : cases) foxes.push_back(f.standingFox(at.x + c.dx, at.y + c.dy, "red", 2));
    f.gs.toKill = 2;  // the second one holds the lock
    const int lives = f.gs.lifes;
    const int64_t before = f.gs.score;
    f.engine.advanceToNextFrame();
    int64_t paid = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(!foxes[i]->hasDisplay(), cases[i].caught);
        if (cases[i].caught) paid += PointSys::value(2, 1, 1, 1);
    }
    EXPECT_EQ(f.gs.toKill, 0);
    f.runTo(f.engine.now() + 500);
    EXPECT_EQ(f.gs.score, before + paid);
    EXPECT_EQ(f.gs.lifes, lives);
    (void)s;
}

// --- Hen Guard ------------------------------------------------------------------------------

TEST(HenGuard, ThreeGuardHensStopThreeFoxesThatPayTheirSize) {
    PlayFixture f;
    slots(f, powerups::HenGuard, powerups::BulletTime);
    level(f, powerups::HenGuard, 3);
    GameScene& s = f.start();
    f.holdRoundTimers();
    f.tapSlot(PowerUps::Left);
    for (size_t n = 1; n <= 3; ++n) {
        f.runTo(200 * static_cast<int64_t>(n) - 1);
        EXPECT_EQ(f.gs.megaChickenT.size(), n - 1);
        f.runTo(200 * static_cast<int64_t>(n));
        ASSERT_EQ(f.gs.megaChickenT.size(), n);
        auto hen = f.gs.megaChickenT.back()->image();
        ASSERT_TRUE(hen);
        // Over the field and the controls, beside the hen house; only the rows and the stink
        // are drawn over it.
        EXPECT_EQ(hen->parent(), s.layers().overField.get());
        EXPECT_GT(s.view()->indexOf(s.layers().overField.get()), s.view()->indexOf(s.layers().power.get()));
        EXPECT_LT(s.view()->indexOf(s.layers().overField.get()), s.view()->indexOf(s.layers().rows.get()));
        EXPECT_DOUBLE_EQ(hen->y, f.gs.sY);
    }
    // They circle the hen house: half a lap later the first is on its far side.
    auto first = f.gs.megaChickenT.front()->image();
    const double nearX = first->x;
    f.runTo(200 + 1000 + 34);
    EXPECT_LT(first->x, f.gs.sX);
    EXPECT_GT(nearX, f.gs.sX);

    // Four foxes of sizes 1, 2, 3 and 1: three meet a guard hen, the last one takes a hen.
    std::vector<std::shared_ptr<Fox>> foxes;
    for (int size : {1, 2, 3, 1}) foxes.push_back(s.spawnFox(size, 2000));
    const int64_t before = f.gs.score;
    ASSERT_TRUE(f.runUntil([&] { return f.gs.lifes == 2; }, 20000));
    f.runTo(f.engine.now() + 600);
    EXPECT_TRUE(f.gs.megaChickenT.empty());
    int64_t stoppedPay = 0;
    int stopped = 0;
    for (const auto& fox : foxes) {
        if (fox->faza == phases::escape) continue;  // the one that got through
        EXPECT_FALSE(fox->hasDisplay());
        stoppedPay += PointSys::value(fox->size, 1, 1, 1);
        ++stopped;
    }
    EXPECT_EQ(stopped, 3);
    EXPECT_EQ(f.gs.score, before + stoppedPay);
    EXPECT_TRUE(first->removed());
}

TEST(HenGuard, PausedHensStandStillNoneComesBehindThePauseAndLeavingDismissesThem) {
    PlayFixture f;
    slots(f, powerups::HenGuard, powerups::BulletTime);
    level(f, powerups::HenGuard, 3);
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.tapSlot(PowerUps::Left);
    f.runTo(300);
    s.pause();  // the hens due at 400 and 600 stay at home
    ASSERT_EQ(f.gs.megaChickenT.size(), 1u);
    auto hen = f.gs.megaChickenT[0]->image();
    const double x = hen->x, y = hen->y;
    f.runTo(3000);
    EXPECT_EQ(f.gs.megaChickenT.size(), 1u);
    EXPECT_DOUBLE_EQ(hen->x, x);
    EXPECT_DOUBLE_EQ(hen->y, y);
    s.resume();
    f.runTo(3100);
    EXPECT_NE(hen->x, x);
    s.gameO(EndMode::Menu);
    f.runTo(4200);
    EXPECT_EQ(f.engine.scenes.current(), scenes::menu);
    EXPECT_TRUE(f.gs.megaChickenT.empty());
    EXPECT_TRUE(hen->removed());
}

// --- Frenzy ---------------------------------------------------------------------------------

TEST(Frenzy, AnyButtonKillsAndTheIconsCoverTheButtonsUntilItEnds) {
    for (int world : {1, 2}) {
        SCOPED_TRACE("world " + std::to_string(world));
        PlayFixture f(world);
        slots(f, powerups::Frenzy, powerups::BulletTime);
        level(f, powerups::Frenzy, 2);  // 4 s
        GameScene& s = f.start();
        f.holdRoundTimers();
        f.tapSlot(PowerUps::Left);
        ASSERT_TRUE(f.gs.frenzyMode);
        auto icons = s.powerUps().frenzyIcons();
        ASSERT_TRUE(icons);
        ASSERT_EQ(icons->numChildren(), 8);
        for (size_t i = 0; i < 8; ++i) {
            const auto& b = s.buttons()[i];
            const auto& icon = icons->child(static_cast<int>(i));
            EXPECT_DOUBLE_EQ(icon->x, b.g->xx);
            EXPECT_DOUBLE_EQ(icon->y, b.g->yy);
            if (auto symb = b.symb.lock()) {
                EXPECT_FALSE(symb->visible);
            }
        }
        EXPECT_EQ(icons->parent(), s.layers().overField.get());
        EXPECT_GT(s.view()->indexOf(s.layers().overField.get()), s.view()->indexOf(s.layers().buttons.get()));

        // A red fox dies by the blue button; a three-colour one by three taps of one button.
        auto red = f.standingFox(300, 300, "red");
        s.pressButton(PlayFixture::buttonOf("blue"));
        EXPECT_TRUE(red->dead);
        auto three = s.spawnFox(3, 2000);
        three->trans->cancelAll();
        for (int i = 0; i < 3; ++i) s.pressButton(PlayFixture::buttonOf("white"));
        EXPECT_TRUE(three->dead);

        f.runTo(4000 + 34);
        EXPECT_FALSE(f.gs.frenzyMode);
        EXPECT_TRUE(icons->removed());
        for (const auto& b : s.buttons())
            if (auto symb = b.symb.lock()) {
                EXPECT_TRUE(symb->visible);
            }
        auto again = f.standingFox(300, 300, "red");
        s.pressButton(PlayFixture::buttonOf("blue"));
        EXPECT_FALSE(again->dead);
    }
}

// --- Nuke -----------------------------------------------------------------------------------

TEST(Nuke, PaysTheFoxesTheBearAndTheSkunksOnTheFieldInOnePayment) {
    PlayFixture f;
    f.withAchievements();
    slots(f, powerups::BulletTime, powerups::Nuke);
    level(f, powerups::multiPoints, 2);
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(65000);  // the second wave step: the first bear, and the second skunk
    ASSERT_TRUE(s.values().bearPresent);
    ASSERT_EQ(f.gs.bears.size(), 1u);
    ASSERT_EQ(f.gs.skunks.size(), 2u);
    auto bear = f.gs.bears[0];
    f.runTo(66000);
    std::vector<std::shared_ptr<Fox>> foxes;
    for (int size : {1, 2, 3}) foxes.push_back(f.standingFox(300 + 50 * size, 200, "green", size));
    auto gone = f.standingFox(500, 500, "red", 3);
    gone->rem();  // it ran off long ago: it pays nothing
    f.gs.Tmnoznik = 2;
    f.gs.Fmnoznik = 3;
    const int64_t before = f.gs.score;
    const int kills = f.gs.fcounter2;
    const double terrainX = s.layers().terrain->x, houseX = s.layers().kurnik->x;

    f.tapSlot(PowerUps::Right);
    EXPECT_TRUE(f.gs.foxes.empty());
    EXPECT_TRUE(f.gs.bears.empty());
    EXPECT_TRUE(f.gs.skunks.empty());
    EXPECT_FALSE(s.values().bearPresent);
    EXPECT_FALSE(bear->hasDisplay());
    EXPECT_EQ(f.gs.toKill, 0);
    EXPECT_EQ(f.gs.fcounter2, kills + 3);
    EXPECT_EQ(f.gs.bcounter, 1);
    EXPECT_TRUE(f.queued("Camper"));
    for (const auto& fox : foxes) EXPECT_TRUE(fox->poofing());
    // The bear's blast let the round go on.
    EXPECT_FALSE(f.engine.timers.isPaused(f.gs.foxTimer));
    EXPECT_FALSE(f.engine.timers.isPaused(f.gs.levelTimer));

    // The ground shakes five times, and ten bursts go off.
    f.runTo(66042);
    EXPECT_DOUBLE_EQ(s.layers().terrain->x, terrainX - 2);
    EXPECT_DOUBLE_EQ(s.layers().kurnik->x, houseX + 2);
    f.runTo(66062);
    EXPECT_DOUBLE_EQ(s.layers().terrain->x, terrainX);
    EXPECT_DOUBLE_EQ(s.layers().kurnik->x, houseX);
    f.runTo(66300);
    int bursts = 0;
    for (const auto& n : s.layers().banner->children())
        if (std::dynamic_pointer_cast<Sprite>(n)) ++bursts;
    EXPECT_EQ(bursts, 6);

    // One payment, the multipliers applied once to 1 + 2 + 3 + 40 + 20 + 20, and nothing more
    // from the skunks themselves.
    f.runTo(66500);
    EXPECT_EQ(f.gs.score, before + PointSys::value(86, 2, 3, 2));
    f.runTo(68000);
    EXPECT_EQ(f.gs.score, before + PointSys::value(86, 2, 3, 2));
}

}  // namespace
}  // namespace qh
