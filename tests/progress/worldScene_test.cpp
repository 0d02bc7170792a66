// The world selection driven like a player would: swipes, taps on its named controls, the
// answers to its dialogs, and the settings file it leaves behind.

#include <gtest/gtest.h>

#include "app/sceneFlow.h"
#include "game/game_fixture.h"
#include "progress/storeScene.h"
#include "progress/worldScene.h"
#include "tests/support/printers.h"
#include "tests/support/sceneDriver.h"
#include "tests/support/world.h"

namespace qh::test {
namespace {

// A world selection opened on a fresh save, with a player's hands on it. World comes first among
// the bases because SceneDriver is built on the engine it provides. The scene factories and the
// key listener capture this, so an instance must stay where it was built.
struct Worlds : World, SceneDriver {
    explicit Worlds(int cash = 100, int gamestyle = 1)
        : World(WorldOptions{.tag = "worlds"}), SceneDriver(engine) {
        static_cast<Settings&>(gs) = defaultSettings();
        // The defaults go to disk before cash and gamestyle change in memory. Later checks use
        // that gap to tell a save from no save: a player holding 999 grains still has 100 in the
        // file.
        save.saveTable(gs.settingsRecord(), settingsFile);
        gs.cash = cash;
        gs.gamestyle = gamestyle;
        gs.changeGameStyle();
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::worldScene, [this] { return makeWorldScene(gs); });
        engine.scenes.replaceScene(scenes::storeScene, [this] { return makeStoreScene(gs); });
        engine.input.addKeyListener([this](const KeyEvent& e) { return onBackKey(gs, e); });
        engine.scenes.gotoScene(scenes::menu);
        engine.advance(100);
        engine.scenes.gotoScene(scenes::worldScene);
        engine.advance(100);
    }

    void tapOn(const std::string& name) {
        tap(name);
        engine.advance(50);
    }
    void drag(double dx) {
        // Two moves, the first half way, make a finger that travels rather than jumps: a dx of -41
        // goes 600, 579.5, 559.
        engine.touch(TouchPhase::Began, 1, 600, 330);
        engine.touch(TouchPhase::Moved, 1, 600 + dx / 2, 330);
        engine.touch(TouchPhase::Moved, 1, 600 + dx, 330);
        engine.touch(TouchPhase::Ended, 1, 600 + dx, 330);
        engine.advance(500);  // the slide is over
    }
    WorldScene* scene() { return dynamic_cast<WorldScene*>(engine.scenes.scene(scenes::worldScene)); }
    // Reads the file afresh on each call. The constructor has saved a table, so there is one to
    // dereference.
    nlohmann::json stored() { return *save.loadTable(settingsFile); }
    // For the pages there are, 1 to 4, since the control found is dereferenced directly.
    double pageX(int n) { return find("page" + std::to_string(n))->x; }
};

TEST(WorldScene, FirstRunOpensOnClassicReadyToPlay) {
    Worlds w;
    ASSERT_EQ(w.engine.scenes.current(), scenes::worldScene);
    EXPECT_EQ(w.pageX(1), 480);
    EXPECT_TRUE(w.shown("unlocker"));
    EXPECT_TRUE(w.shown("nextBtn"));
    EXPECT_FALSE(w.shown("locker"));
    EXPECT_FALSE(w.shown("leftArrow"));
    EXPECT_TRUE(w.shown("rightArrow"));
    EXPECT_EQ(w.find("cashText") ? static_cast<Text*>(w.find("cashText"))->text : "", "100");
}

TEST(WorldScene, DragTurnsOnlyBeyondFortyUnitsAndOnlyWhereAPageExists) {
    struct Case {
        int from;
        double dx;
        int to;
    };
    // The limit is strict both ways: 40 units spring back, 41 turn the page. A negative dx goes to
    // the next page, a positive one to the page before. On pages 4 and 1 an outward pull of 200
    // has nowhere to go, so the page returns to the middle.
    const Case cases[] = {{1, -40, 1}, {1, -41, 2}, {2, 40, 2}, {2, 41, 1}, {4, -200, 4}, {1, 200, 1}, {3, -41, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " by " + std::to_string(c.dx));
        Worlds w(100, c.from);
        w.drag(c.dx);
        EXPECT_EQ(w.gs.gamestyle, c.to);
        EXPECT_EQ(w.pageX(c.to), 480);  // settled in the middle
        if (c.to > 1) {
            // Pages rest 980 units apart, which gives 480 - 980 = -500 on the left and 480 + 980 =
            // 1460 on the right.
            EXPECT_EQ(w.pageX(c.to - 1), -500) << "wholly past the left edge";
        }
        if (c.to < 4) {
            EXPECT_EQ(w.pageX(c.to + 1), 1460) << "wholly past the right edge";
        }
        EXPECT_EQ(w.shown("leftArrow"), c.to > 1);
        EXPECT_EQ(w.shown("rightArrow"), c.to < 4);
        EXPECT_EQ(w.shown("locker"), c.to > 1);  // a first run owns only Classic
        EXPECT_EQ(w.shown("nextBtn"), c.to == 1);
    }
}

TEST(WorldScene, PagesFollowTheFingerOneToOne) {
    Worlds w(100, 2);
    w.engine.touch(TouchPhase::Began, 1, 500, 330);
    w.engine.touch(TouchPhase::Moved, 1, 470, 330);
    w.engine.touch(TouchPhase::Moved, 1, 430, 330);
    // The moves of 30 and 40 add up to 70, so the pages stand at 410, -570 and 1390. This is
    // checked before the release, which starts the slide to page 3 because 70 is beyond the limit.
    EXPECT_EQ(w.pageX(2), 480 - 70);
    EXPECT_EQ(w.pageX(1), -500 - 70);
    EXPECT_EQ(w.pageX(3), 1460 - 70);
    w.engine.touch(TouchPhase::Ended, 1, 430, 330);
    w.engine.advance(500);
    EXPECT_EQ(w.gs.gamestyle, 3);
}

TEST(WorldScene, ArrowsSlideOnePageEach) {
    Worlds w;
    w.tapOn("rightArrow");
    // tapOn advances only 50, so this tap lands while the first slide is still running.
    w.tapOn("rightArrow");
    w.engine.advance(500);
    EXPECT_EQ(w.gs.gamestyle, 2);  // the second tap replaced the slide, it did not skip a page
    w.tapOn("rightArrow");
    w.engine.advance(500);
    w.tapOn("leftArrow");
    w.engine.advance(500);
    EXPECT_EQ(w.gs.gamestyle, 2);
}

TEST(WorldScene, UnlockingSteampunkWithJustEnoughOrOneShort) {
    // The theme costs 1000, so these are the smallest sum that is enough and the largest that is
    // not.
    for (int cash : {1000, 999}) {
        SCOPED_TRACE(cash);
        Worlds w(cash, 2);
        w.tapOn("centre");
        if (cash == 1000) {
            // Enough grains: the player is asked before they are spent.
            const AlertInfo* ask = w.engine.alerts.top();
            ASSERT_NE(ask, nullptr);
            EXPECT_EQ(ask->title, "Steampunk");
            EXPECT_EQ(ask->message, "Would you like to spend 1000 grains to unlock this theme?");
            EXPECT_EQ(ask->buttons, (std::vector<std::string>{"No", "Yes"}));
            // Answers count from 1 in the order of the buttons, so 2 is Yes here and Get More in
            // the other branch.
            w.engine.alerts.answer(2);
            w.engine.advance(50);
            EXPECT_FALSE(w.engine.alerts.isOpen());
            EXPECT_TRUE(w.gs.IsUnlocked(2));
            EXPECT_EQ(w.gs.cash, 0);
            EXPECT_EQ(w.stored()["cash"], 0);
            EXPECT_EQ(w.stored()["worlds"].get<std::string>().substr(0, 2), "11");
            EXPECT_EQ(static_cast<Text*>(w.find("cashText"))->text, "0");
            // Bought, not chosen: still on its page, with the way on shown.
            EXPECT_EQ(w.engine.scenes.current(), scenes::worldScene);
            EXPECT_TRUE(w.shown("nextBtn"));
            EXPECT_TRUE(w.shown("unlocker"));
            EXPECT_FALSE(w.shown("locker"));
            // The file still names the first world although the second is on show: buying must not
            // select.
            EXPECT_EQ(w.stored()["gamestyle"], 1);
        } else {
            // One short: told at once what is missing, never asked to spend what is not there.
            const AlertInfo* poor = w.engine.alerts.top();
            ASSERT_NE(poor, nullptr);
            EXPECT_EQ(w.engine.alerts.openCount(), 1u);
            EXPECT_EQ(poor->title, "Not enough grains!");
            EXPECT_EQ(poor->message, "This theme costs 1000 grains. \n You need 1 more grains.");
            EXPECT_EQ(poor->buttons, (std::vector<std::string>{"Exit", "Get More"}));
            EXPECT_FALSE(w.gs.IsUnlocked(2));
            EXPECT_EQ(w.gs.cash, 999);
            EXPECT_EQ(w.stored()["cash"], 100);  // nothing written
            w.engine.alerts.answer(2);
            w.engine.advance(600);
            EXPECT_EQ(w.engine.scenes.current(), scenes::sliderScene);
        }
    }
}

TEST(WorldScene, AnsweringYesTwiceChargesOnce) {
    Worlds w(5000, 3);
    w.tapOn("centre");
    // Buttons count from 1, so 0 presses neither of them. The dialog closes without a purchase,
    // and the tap on the locker then opens a single new one.
    w.gs.svc.engine.alerts.answer(0);
    w.tapOn("locker");
    ASSERT_EQ(w.engine.alerts.openCount(), 1u);
    // Two dialogs for the same world, both answered yes.
    w.scene()->onPlay();
    ASSERT_EQ(w.engine.alerts.openCount(), 2u);
    w.engine.alerts.answer(2);
    w.engine.alerts.answer(2);
    // The third world costs 2000, so one charge leaves 5000 - 2000 = 3000 and a second would leave
    // 1000. The second yes has to notice that the world is already open.
    EXPECT_EQ(w.gs.cash, 3000);
    EXPECT_EQ(w.stored()["cash"], 3000);
}

TEST(WorldScene, NoAndExitChangeNothing) {
    {
        // Exactly the price of the fourth theme, so the player gets the question and answer 1 is
        // No. With 100 grains the same page reports 3000 - 100 = 2900 missing, and there answer 1
        // is Exit.
        Worlds rich(3000, 4);
        rich.tapOn("locker");
        ASSERT_NE(rich.engine.alerts.top(), nullptr);
        EXPECT_EQ(rich.engine.alerts.top()->title, "Cemetery");
        rich.engine.alerts.answer(1);
        EXPECT_FALSE(rich.engine.alerts.isOpen());
        EXPECT_EQ(rich.gs.cash, 3000);
        EXPECT_FALSE(rich.gs.IsUnlocked(4));
    }
    Worlds w(100, 4);
    w.tapOn("centre");
    ASSERT_NE(w.engine.alerts.top(), nullptr);
    EXPECT_EQ(w.engine.alerts.top()->message, "This theme costs 3000 grains. \n You need 2900 more grains.");
    w.engine.alerts.answer(1);
    w.engine.advance(1000);
    EXPECT_EQ(w.engine.scenes.current(), scenes::worldScene);
    EXPECT_EQ(w.gs.cash, 100);
}

TEST(WorldScene, ChoosingAnOpenWorldAppliesAndStoresItThenOpensTheShop) {
    Worlds w(100, 1);
    w.gs.unlockWorld(3);
    // Each drag turns one page, so the way to the third world leads over the second, which is
    // still locked.
    w.drag(-100);
    w.drag(-100);
    ASSERT_EQ(w.gs.gamestyle, 3);
    w.tapOn("nextBtn");
    EXPECT_EQ(w.stored()["gamestyle"], 3);
    ASSERT_TRUE(w.gs.sheet);
    EXPECT_EQ(w.gs.sheet->path, "graph/tmap1_z.png");
    w.engine.advance(1000);  // behind the curtain
    EXPECT_EQ(w.engine.scenes.current(), scenes::storeScene);
}

TEST(WorldScene, ChoosingTheCurrentWorldReloadsItsLook) {
    Worlds w;
    // Emptied first, so that a sheet found after the tap was loaded by the tap. Choosing the world
    // already in use must not be skipped as no change.
    w.gs.sheet.reset();
    w.tapOn("centre");
    ASSERT_TRUE(w.gs.sheet);
    EXPECT_EQ(w.gs.sheet->path, "graph/tmap1.png");
    w.engine.advance(1000);
    EXPECT_EQ(w.engine.scenes.current(), scenes::storeScene);
}

TEST(WorldScene, LeavingOnALockedPageReopensThereButKeepsTheStoredWorld) {
    Worlds w;
    w.drag(-100);
    w.drag(-100);
    w.tapOn("backBtn");
    w.engine.advance(1000);
    ASSERT_EQ(w.engine.scenes.current(), scenes::menu);
    // Turning pages moved gamestyle to 3 in memory, but leaving does not save it. Hence the file
    // says 1 while the scene, opened again in the same run, shows page 3.
    EXPECT_EQ(w.stored()["gamestyle"], 1);
    w.engine.scenes.gotoScene(scenes::worldScene);
    w.engine.advance(100);
    EXPECT_EQ(w.pageX(3), 480);
    EXPECT_TRUE(w.shown("locker"));
    // The back key goes the same way.
    w.engine.key(KeyEvent{"back", true});
    w.engine.advance(1000);
    EXPECT_EQ(w.engine.scenes.current(), scenes::menu);
}

TEST(WorldScene, GetMoreBoardCrossFadesToFreeGrainsAndBalanceFollowsRewards) {
    Worlds w;
    w.gs.cash = 350;
    // Setting cash directly does not touch the screen; updateCash carries the new balance to the
    // text of the open scene.
    EXPECT_TRUE(updateCash(w.gs));
    EXPECT_EQ(static_cast<Text*>(w.find("cashText"))->text, "350");
    w.tapOn("getMoreBoard");
    w.engine.advance(600);
    EXPECT_EQ(w.engine.scenes.current(), scenes::sliderScene);
}

}  // namespace
}  // namespace qh::test
