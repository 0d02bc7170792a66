/*
 * Checks how one scene gives way to another: the loading curtain and its callback, the single
 * scene left alive after a change, the relay that rebuilds a running game, and what the back key
 * does in different scenes. FlowFixture registers the scenes and stands on the menu. The tests
 * then move the clock themselves with engine.advance, so nothing timed happens between two checks
 * unless a test asks for it. The waits are chosen around the curtain's 900 ms: shorter ones prove
 * that nothing has changed yet, longer ones that the change is over.
 */
#include <gtest/gtest.h>

#include "state/curtain.h"
#include "app/sceneFlow.h"
#include "app_fixture.h"

namespace qh {
namespace {

struct FlowFixture : test::AppFixture {
    FlowFixture() {
        gs.changeGameStyle();
        registerScenes(gs);
        engine.scenes.gotoScene("menu");
        engine.advance(1);
    }
    // Looked up afresh at every call, so it follows scene changes. The lookup gives nullptr for a
    // removed scene, so call this only while the current scene has its view.
    Group& view() { return *engine.scenes.view(engine.scenes.current()); }
};

TEST(CurtainTest, CallsThenAfter900msOverABlackScreenAndSwallowsTaps) {
    FlowFixture f;
    int taps = 0;
    // Centred at 480,320 and as large as the 960 by 640 stage, so the tap below would reach it if
    // the curtain let taps through.
    auto under = newRect(&f.view(), 480, 320, 960, 640);
    under->onTap = [&](const TapEvent&) { return ++taps, true; };
    int64_t calledAt = -1;
    const int64_t start = f.engine.now();
    auto curtain = lo(f.gs, f.view(), [&] { calledAt = f.engine.now(); });
    EXPECT_EQ(f.view().child(f.view().numChildren() - 1), curtain) << "the curtain lies on top";
    ASSERT_EQ(curtain->numChildren(), 3);
    EXPECT_EQ(static_cast<Text&>(*curtain->child(2)).text, "LOADING... PLEASE WAIT");
    auto& logo = *curtain->child(1);
    EXPECT_DOUBLE_EQ(logo.x, f.gs.sX);
    EXPECT_DOUBLE_EQ(logo.y, f.gs.sY - 50);
    EXPECT_DOUBLE_EQ(logo.xScale, 1.4);
    EXPECT_DOUBLE_EQ(logo.alpha, 0);
    f.engine.input.tap(480, 320);
    EXPECT_EQ(taps, 0);
    f.engine.advance(240);  // the 200 ms fade ends on the next display frame
    EXPECT_DOUBLE_EQ(curtain->alpha, 1);
    EXPECT_DOUBLE_EQ(under->alpha, 0) << "the scene behind goes transparent once the curtain is black";
    f.engine.advance(630);
    // 240 + 630 = 870 ms have passed, 30 short of the call.
    EXPECT_EQ(calledAt, -1);
    f.engine.advance(100);
    // The fades end on display frames, so `then` comes on the frame at or just after 900 ms.
    ASSERT_GE(calledAt, start + 900);
    // The allowance ends at 968 ms, just inside the 970 advanced by now, so a call as late as is
    // tolerated has still been made.
    EXPECT_LE(calledAt, start + 900 + 2 * 34);
    EXPECT_EQ(curtain->numChildren(), 0) << "the emptied curtain stays and goes with its scene";
}

// The scene goes at 500 ms, with the curtain still waiting. The further 2000 ms run well past 900,
// so a callback that outlived its scene would show up here.
TEST(CurtainTest, ThenIsNotCalledWhenItsSceneWentAway) {
    FlowFixture f;
    bool called = false;
    lo(f.gs, f.view(), [&] { called = true; });
    f.engine.advance(500);
    f.engine.scenes.removeScene("menu");
    f.engine.advance(2000);
    EXPECT_FALSE(called);
}

TEST(SceneFlowTest, CurtainChangeAndOneSceneAlive) {
    FlowFixture f;
    // At 800 ms the curtain still waits and the menu stays current. At 1000 the change is over,
    // even with the frames it may lose.
    curtainTo(f.gs, "optmenu");
    f.engine.advance(800);
    EXPECT_EQ(f.engine.scenes.current(), "menu");
    f.engine.advance(200);
    EXPECT_EQ(f.engine.scenes.current(), "optmenu");
    EXPECT_EQ(f.engine.scenes.view("menu"), nullptr);
    EXPECT_EQ(f.engine.sceneLayer().numChildren(), 1);
}

TEST(SceneFlowTest, RelaySceneBuildsAFreshGameWithoutACurtain) {
    FlowFixture f;
    f.engine.scenes.gotoScene("scene");
    f.engine.advance(1);
    Group* firstGame = f.engine.scenes.view("scene");
    // A weak pointer does not keep the old view alive, and it tells the old game from the new one
    // even if the new view were given the same address.
    std::weak_ptr<Node> firstView = firstGame->shared_from_this();
    f.engine.scenes.gotoScene("tempScene");
    f.engine.advance(1);
    EXPECT_EQ(f.engine.scenes.current(), "scene");
    EXPECT_TRUE(firstView.expired()) << "the old game was removed and a new one built";
    EXPECT_NE(f.engine.scenes.view("scene"), nullptr);
    EXPECT_EQ(f.engine.scenes.view("tempScene"), nullptr);
    EXPECT_EQ(f.system.garbageCollections, 1);
}

TEST(BackKeyTest, AnswerInEveryScene) {
    struct Case {
        const char* from;
        const char* to;  // where the curtain leads; nullptr: stays
    };
    const Case cases[] = {{"scene", nullptr},        {"optmenu", "menu"},         {"scoremenu", "menu"},
                          {"storeScene", "worldScene"}, {"gameOver", "menu"},     {"worldScene", "menu"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        FlowFixture f;
        f.engine.scenes.gotoScene(c.from);
        f.engine.advance(1);
        const std::string before = f.engine.scenes.current();
        EXPECT_TRUE(onBackKey(f.gs, {"back", true})) << "always handled";
        EXPECT_FALSE(onBackKey(f.gs, {"back", false})) << "the release goes on to the system";
        EXPECT_FALSE(onBackKey(f.gs, {"volumeup", true}));
        f.engine.advance(1000);
        // With no target, the scene must be the one noted before the key. The 1000 ms advanced
        // would have let a curtain finish, so staying put is not just a change still under way.
        EXPECT_EQ(f.engine.scenes.current(), c.to ? c.to : before.c_str());
        // Only the menu asks about quitting (the game-over screen has its own reward message).
        if (f.engine.alerts.isOpen()) {
            EXPECT_NE(f.engine.alerts.top()->message, "Quit the game? ");
        }
    }
}

TEST(BackKeyTest, EscapePausesAndResumesAGameOnTheDesktopOnlyAndNeverLeavesIt) {
    for (const char* platform : {"Linux", "Android", "iPhone OS"}) {
        SCOPED_TRACE(platform);
        FlowFixture f;
        f.system.platform = platform;
        f.engine.scenes.gotoScene("scene");
        f.engine.advance(1);
        // The key counts as handled on all three platforms, but only here does the first press
        // pause. The second press must leave the game running everywhere: it resumes on the
        // desktop and changes nothing on the phones.
        const bool desktop = platform == std::string("Linux");
        EXPECT_TRUE(onBackKey(f.gs, {"back", true}));
        f.engine.advance(1500);
        EXPECT_EQ(f.engine.scenes.current(), "scene");
        EXPECT_EQ(f.gs.paused, desktop);
        EXPECT_TRUE(onBackKey(f.gs, {"back", true}));
        EXPECT_FALSE(f.gs.paused);
        EXPECT_FALSE(f.engine.alerts.isOpen());
    }
}

TEST(BackKeyTest, MenuAsksBeforeQuittingAndFreeGrainsGoesBackWhereItCameFrom) {
    FlowFixture f;
    onBackKey(f.gs, {"back", true});
    ASSERT_TRUE(f.engine.alerts.isOpen());
    EXPECT_EQ(f.engine.alerts.top()->title, "Quillhaven");
    EXPECT_EQ(f.engine.alerts.top()->message, "Quit the game? ");
    EXPECT_EQ(f.engine.alerts.top()->buttons, (std::vector<std::string>{"Yes", "No"}));
    // Answers count from 1, so 2 is "No" and 1 is "Yes". Answering closes the question, which is
    // why the key is pressed again before the second answer.
    f.engine.alerts.answer(2);
    EXPECT_FALSE(f.system.exited);
    onBackKey(f.gs, {"back", true});
    f.engine.alerts.answer(1);
    EXPECT_TRUE(f.system.exited);

    for (const char* opener : {"worldScene", "storeScene"}) {
        SCOPED_TRACE(opener);
        f.engine.scenes.gotoScene(opener);
        f.engine.advance(1);
        // Opened straight from the scene under test, since the back key must return to whichever
        // scene led here. The 600 ms let the cross-fade finish first.
        f.engine.scenes.gotoScene("sliderScene", SceneEffect::CrossFade);
        f.engine.advance(600);
        ASSERT_EQ(f.engine.scenes.current(), "sliderScene");
        onBackKey(f.gs, {"back", true});
        f.engine.advance(1000);
        EXPECT_EQ(f.engine.scenes.current(), opener);
        EXPECT_EQ(f.engine.scenes.view("sliderScene"), nullptr);
    }
}

}  // namespace
}  // namespace qh
