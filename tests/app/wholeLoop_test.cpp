// The whole game, twice, on one documents folder: a first run and a later run of the
// application, each built as the desktop game builds itself (real frame tables, the real
// configuration, the settings store, analytics and the local game network), walked through
// every scene and every way between them by tapping the named controls where they stand on
// the screen, and by the back key. Time only moves through engine.advance().

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "game/autoplay.h"
#include "game/scene.h"
#include "state/achiev.h"
#include "state/gameState.h"
#include "tests/support/appRun.h"
#include "tests/support/sceneDriver.h"
#include "tests/support/world.h"

namespace qh {
namespace {

constexpr const char* kLoading = "LOADING... PLEASE WAIT";

using test::AppRun;

struct WholeLoop : ::testing::Test {
    std::filesystem::path docs = test::freshDir("loop");
    std::unique_ptr<AppRun> run;
    std::unique_ptr<Autoplay> bot;

    ~WholeLoop() override {
        bot.reset();
        run.reset();
        std::filesystem::remove_all(docs);
    }

    void launch() {
        bot.reset();
        run.reset();  // the earlier run ends before the next one begins, as a process would
        run = std::make_unique<AppRun>(docs);
        run->app.start();
        engine().advance(1);
    }

    Engine& engine() { return run->engine; }
    GameState& gs() { return run->app.gs; }
    std::string current() { return engine().scenes.current(); }
    nlohmann::json stored() { return *run->save.loadTable(settingsFile); }

    // The `nth` (from 0, in drawing order) object of the current scene named `name` or showing
    // the frame of that name, or nothing; with `shownOnly` only one a finger can reach.
    Node* find(const std::string& name, bool shownOnly = true, size_t nth = 0) {
        const auto all = test::SceneDriver(engine()).matching(name, shownOnly);
        return nth < all.size() ? all[nth] : nullptr;
    }
    bool hasText(const std::string& text, Node* from = nullptr) {
        if (!from) from = engine().scenes.view(current());
        if (!from) return false;
        if (from->type() == NodeType::Text && static_cast<Text*>(from)->text == text && from->effectivelyVisible())
            return true;
        if (from->type() == NodeType::Group)
            for (const auto& c : static_cast<Group*>(from)->children())
                if (hasText(text, c.get())) return true;
        return false;
    }
    std::string textOf(const std::string& name) {
        auto* t = dynamic_cast<Text*>(find(name, false));
        return t ? t->text : "<none>";
    }

    // A finger on the centre of the named object, where it stands on the screen. Answers
    // whether anything took the tap.
    bool tap(const std::string& name, size_t nth = 0) {
        Node* n = find(name, true, nth);
        if (!n) {
            ADD_FAILURE() << "no \"" << name << "\" on screen in \"" << current() << "\"";
            return false;
        }
        const bool taken = test::SceneDriver(engine()).tapAt(*n);
        engine().advance(1);
        return taken;
    }

    void backKey() {
        engine().key(KeyEvent{"back", true});
        engine().key(KeyEvent{"back", false});
        engine().advance(1);
    }

    // The curtain goes up over the scene that is left and the next scene is there behind it.
    void expectCurtainTo(const std::string& to) {
        // It fades in over the first 200 ms and the change comes 900 ms after the tap.
        const std::string from = current();
        engine().advance(300);
        EXPECT_EQ(current(), from) << "left before the curtain closed";
        EXPECT_TRUE(hasText(kLoading)) << "no curtain over \"" << from << "\" on the way to \"" << to << "\"";
        engine().advance(700);
        EXPECT_EQ(current(), to);
        EXPECT_FALSE(hasText(kLoading)) << "the curtain came along into \"" << to << "\"";
    }
    void tapThroughCurtain(const std::string& button, const std::string& to) {
        SCOPED_TRACE(current() + " --" + button + "--> " + to);
        EXPECT_TRUE(tap(button));
        expectCurtainTo(to);
    }
    void backThroughCurtain(const std::string& to) {
        SCOPED_TRACE(current() + " --back key--> " + to);
        backKey();
        expectCurtainTo(to);
    }
    void crossFadeTo(const std::string& to) {
        EXPECT_FALSE(hasText(kLoading)) << "a cross-fade, not the curtain";
        engine().advance(600);
        EXPECT_EQ(current(), to);
    }
    // Only one scene is ever alive: the one that was left has been freed.
    void expectAlone() {
        for (const char* s : {scenes::menu, scenes::worldScene, scenes::storeScene, scenes::scene, scenes::gameOver,
                              scenes::tempScene, scenes::optmenu, scenes::scoremenu, scenes::sliderScene})
            if (current() != s) {
                EXPECT_EQ(engine().scenes.view(s), nullptr) << s << " is still alive in " << current();
            }
    }

    // Every fox bubble of the scene closed by a tap on it, and its 510 ms tail waited out.
    void closeFoxBubble() {
        ASSERT_NE(find("foxBubble"), nullptr);
        EXPECT_TRUE(engine().key(KeyEvent{"back", true})) << "Escape closes the bubble and nothing more";
        engine().key(KeyEvent{"back", false});
        engine().advance(600);
        EXPECT_EQ(find("foxBubble", false), nullptr);
    }

    // From the menu to the shop with the first world, ready to play.
    void menuToShop() {
        tapThroughCurtain("New game", scenes::worldScene);
        if (!find("nextBtn")) {
            // The page last looked at may be a locked world: back to Classic first.
            while (find("leftArrow")) {
                tap("leftArrow");
                engine().advance(500);
            }
        }
        tapThroughCurtain("nextBtn", scenes::storeScene);
        if (gs().isFirstStore) {
            engine().advance(1100);
            closeFoxBubble();
        }
    }

    // Plays with the bot until the hen house falls, or for at most `ms`; then the last life goes.
    void playAndLose(int64_t ms) {
        ASSERT_EQ(current(), scenes::scene);
        bot = std::make_unique<Autoplay>(gs());
        for (int64_t t = 0; t < ms && current() == scenes::scene && !gs().koniec; t += 500) engine().advance(500);
        if (current() == scenes::scene && !gs().koniec) gs().lifes = 0;
        engine().advance(50);
        bot.reset();
        engine().advance(1000);
        ASSERT_EQ(current(), scenes::gameOver);
        ASSERT_NE(engine().alerts.top(), nullptr);
        EXPECT_EQ(engine().alerts.top()->title, "Congratulations!");
    }
};

TEST_F(WholeLoop, FirstRunThenLaterRun) {
    // ===== the first run =====
    launch();
    ASSERT_NE(engine().alerts.top(), nullptr);
    EXPECT_EQ(engine().alerts.top()->message, "Play sounds?");
    EXPECT_EQ(current(), "") << "start-up waits for the answer";
    engine().alerts.answer(1);
    engine().advance(1);
    EXPECT_EQ(current(), scenes::menu) << "start-up -> menu, plain, on the answer";
    EXPECT_FALSE(gs().muted);

    // The welcome bubble, a second after the menu came; it speaks and stands in no one's way.
    engine().advance(1100);
    EXPECT_FALSE(gs().foxShowed);
    ASSERT_NE(find("foxBubble"), nullptr);
    closeFoxBubble();
    EXPECT_EQ(current(), scenes::menu) << "Escape closed the bubble, not the menu";

    // menu -> scoremenu -> menu (button), and again with the back key. Nothing filed yet.
    tapThroughCurtain("High scores", scenes::scoremenu);
    expectAlone();
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(textOf("score" + std::to_string(i)), " ");
    tapThroughCurtain("Back", scenes::menu);
    tapThroughCurtain("High scores", scenes::scoremenu);
    backThroughCurtain(scenes::menu);

    // menu -> optmenu -> menu, one music step down on the way (kept on leaving).
    tapThroughCurtain("Options", scenes::optmenu);
    expectAlone();
    EXPECT_NE(find("Music feather 8"), nullptr) << "full volume fills every feather";
    EXPECT_TRUE(tap("Sub", 1));  // the second minus is the music row's
    EXPECT_DOUBLE_EQ(gs().musicVolume, 0.875);
    EXPECT_DOUBLE_EQ(gs().soundVolume, 1.0);
    EXPECT_EQ(find("Music feather 8"), nullptr);
    tapThroughCurtain("Back", scenes::menu);
    EXPECT_DOUBLE_EQ(stored()["musicVolume"].get<double>(), 0.875);
    tapThroughCurtain("Options", scenes::optmenu);
    EXPECT_EQ(find("Music feather 8"), nullptr);
    EXPECT_NE(find("Music feather 7"), nullptr);
    backThroughCurtain(scenes::menu);

    // menu -> worldScene (restart() at once) and every way out of the world selection.
    gs().lifes = 1;
    EXPECT_TRUE(tap("New game"));
    EXPECT_EQ(gs().lifes, 3) << "\"New game\" resets the game before the curtain closes";
    expectCurtainTo(scenes::worldScene);
    expectAlone();
    EXPECT_NE(find("unlocker"), nullptr);
    EXPECT_NE(find("nextBtn"), nullptr);
    EXPECT_EQ(find("leftArrow"), nullptr) << "Classic is the first page";
    tapThroughCurtain("backBtn", scenes::menu);
    tapThroughCurtain("New game", scenes::worldScene);
    backThroughCurtain(scenes::menu);
    tapThroughCurtain("New game", scenes::worldScene);

    {
        SCOPED_TRACE("worldScene --getMoreBoard--> sliderScene --Back--> worldScene");
        EXPECT_TRUE(tap("getMoreBoard"));
        crossFadeTo(scenes::sliderScene);
        expectAlone();
        tapThroughCurtain("backBtn", scenes::worldScene);
        EXPECT_TRUE(tap("getMoreBoard"));
        crossFadeTo(scenes::sliderScene);
        backThroughCurtain(scenes::worldScene);
    }
    {
        SCOPED_TRACE("worldScene: Steampunk is locked; Get More in the shortfall alert -> sliderScene");
        EXPECT_TRUE(tap("rightArrow"));
        engine().advance(500);
        EXPECT_NE(find("locker"), nullptr);
        EXPECT_EQ(find("nextBtn"), nullptr);
        EXPECT_TRUE(tap("centre"));
        ASSERT_NE(engine().alerts.top(), nullptr);
        EXPECT_EQ(engine().alerts.top()->title, "Not enough grains!") << "the shortfall first, no question to spend";
        EXPECT_EQ(engine().alerts.top()->message, "This theme costs 1000 grains. \n You need 900 more grains.");
        engine().alerts.answer(2);  // Get More
        engine().advance(1);
        crossFadeTo(scenes::sliderScene);
        tapThroughCurtain("backBtn", scenes::worldScene);
        EXPECT_NE(find("locker"), nullptr) << "the page last shown comes back";
        EXPECT_EQ(stored()["gamestyle"], 1) << "a page looked at is not a world chosen";
    }

    // worldScene -> storeScene on Classic (applied and stored first).
    EXPECT_TRUE(tap("leftArrow"));
    engine().advance(500);
    tapThroughCurtain("nextBtn", scenes::storeScene);
    expectAlone();
    EXPECT_EQ(gs().gamestyle, 1);
    EXPECT_EQ(stored()["gamestyle"], 1);

    // The shop's first-visit hint: a tap anywhere closes it, Escape too.
    engine().advance(1100);
    ASSERT_NE(find("foxBubble"), nullptr);
    closeFoxBubble();
    EXPECT_EQ(current(), scenes::storeScene);
    EXPECT_FALSE(gs().isFirstStore);

    {
        SCOPED_TRACE("storeScene --getMoreBoard--> sliderScene --Back--> storeScene");
        EXPECT_TRUE(tap("getMoreBoard"));
        crossFadeTo(scenes::sliderScene);
        expectAlone();
        tapThroughCurtain("backBtn", scenes::storeScene);
        EXPECT_TRUE(tap("getMoreBoard"));
        crossFadeTo(scenes::sliderScene);
        backThroughCurtain(scenes::storeScene);
    }
    {
        SCOPED_TRACE("storeScene: Nuke costs more than there is; Get More -> sliderScene");
        EXPECT_TRUE(tap("board:Nuke"));
        EXPECT_TRUE(tap("unlock"));
        ASSERT_NE(engine().alerts.top(), nullptr);
        EXPECT_EQ(engine().alerts.top()->title, "Not enough grains!") << "the shortfall first, no question to spend";
        EXPECT_EQ(engine().alerts.top()->message, "This power-up costs 1000 grains. \n You need 900 more grains.");
        engine().alerts.answer(2);  // Get More
        engine().advance(1);
        crossFadeTo(scenes::sliderScene);
        tapThroughCurtain("backBtn", scenes::storeScene);
    }
    // storeScene -> worldScene by the back key and by "backBtn"; the level bought before
    // survives both, and "backBtn" leaves it in the file.
    EXPECT_TRUE(tap("levelUp"));
    EXPECT_EQ(gs().cash, 80);
    backThroughCurtain(scenes::worldScene);
    tapThroughCurtain("nextBtn", scenes::storeScene);
    EXPECT_EQ(textOf("cost"), "COST 40") << "the level bought is still there after a back-key exit";
    EXPECT_EQ(gs().cash, 80);
    tapThroughCurtain("backBtn", scenes::worldScene);
    EXPECT_EQ(stored()["cash"], 80);
    EXPECT_EQ(stored()["powers"]["BulletTime"]["level"], 2);
    tapThroughCurtain("nextBtn", scenes::storeScene);

    // storeScene -> scene ("play"), and out through the pause menu's "Back to menu".
    tapThroughCurtain("play", scenes::scene);
    expectAlone();
    EXPECT_EQ(gs().lifes, 3);
    {
        SCOPED_TRACE("Escape on the desktop pauses a game and resumes it, and never leaves it");
        backKey();
        engine().advance(1500);
        EXPECT_EQ(current(), scenes::scene);
        EXPECT_TRUE(gs().paused);
        backKey();
        EXPECT_FALSE(gs().paused);
    }
    EXPECT_TRUE(tap("pauseB"));
    EXPECT_TRUE(gs().paused);
    {
        SCOPED_TRACE("leaving is asked first; \"No\" keeps the paused game");
        EXPECT_TRUE(tap("Back to menu"));
        ASSERT_TRUE(engine().alerts.isOpen());
        EXPECT_EQ(engine().alerts.top()->message, GameScene::kLeaveQuestion);
        engine().alerts.answer(2);
        engine().advance(1500);
        EXPECT_EQ(current(), scenes::scene);
        EXPECT_TRUE(gs().paused);
        EXPECT_FALSE(gs().koniec);
    }
    EXPECT_TRUE(tap("Back to menu"));
    EXPECT_TRUE(engine().alerts.answer(1));
    EXPECT_FALSE(hasText(kLoading));
    engine().advance(1050);
    EXPECT_EQ(current(), scenes::menu) << "scene --Back to menu--> menu, 1000 ms later";
    expectAlone();
    EXPECT_EQ(gs().gameplayed, 0) << "a game left from the pause menu is not counted";

    // scene --restart--> tempScene --> scene: a fresh game.
    menuToShop();
    tapThroughCurtain("play", scenes::scene);
    engine().advance(3000);
    gs().lifes = 2;  // a mark the fresh game must wipe
    EXPECT_TRUE(tap("pauseB"));
    EXPECT_TRUE(tap("restart"));
    ASSERT_TRUE(engine().alerts.isOpen());
    EXPECT_EQ(engine().alerts.top()->message, GameScene::kRestartQuestion);
    EXPECT_TRUE(engine().alerts.answer(1));
    engine().advance(1050);
    EXPECT_EQ(current(), scenes::scene) << "through the relay scene, back to a game";
    EXPECT_EQ(engine().scenes.previous(), scenes::tempScene);
    EXPECT_EQ(gs().lifes, 3);
    EXPECT_FALSE(gs().paused);
    expectAlone();

    // scene --last life--> gameOver; the first game never asks for a rating.
    playAndLose(30000);
    expectAlone();
    const int64_t firstScore = gs().score;
    EXPECT_GE(firstScore, 70) << "the bot should have earned at least one grain, or the pay below proves little";
    EXPECT_EQ(gs().gameplayed, 1);
    EXPECT_EQ(gs().cash, 80 + firstScore / 70);
    EXPECT_EQ(stored()["cash"], 80 + firstScore / 70) << "the pay is in the file before the alert";
    engine().alerts.answer(1);
    engine().advance(500);
    EXPECT_FALSE(engine().alerts.isOpen()) << "no rate prompt after the first game";
    EXPECT_EQ(textOf("rank"), "1");

    // gameOver --restart--> tempScene --> scene, without the curtain.
    EXPECT_TRUE(tap("restart"));
    EXPECT_FALSE(hasText(kLoading));
    engine().advance(1050);
    EXPECT_EQ(current(), scenes::scene);
    EXPECT_EQ(engine().scenes.previous(), scenes::tempScene);
    expectAlone();

    // The second game ends with the rate prompt; "Remind me later" leaves it to ask again.
    playAndLose(30000);
    const int64_t secondScore = gs().score;
    const int cashAfterTwo = gs().cash;
    EXPECT_EQ(cashAfterTwo, 80 + firstScore / 70 + secondScore / 70);
    engine().alerts.answer(1);
    engine().advance(150);
    ASSERT_NE(engine().alerts.top(), nullptr);
    EXPECT_EQ(engine().alerts.top()->title, "Rate Quillhaven");
    engine().alerts.answer(2);  // Remind me later
    engine().advance(1);
    EXPECT_FALSE(gs().rated);
    tapThroughCurtain("Back to menu", scenes::menu);
    expectAlone();

    // A third game, left from the game-over screen with the back key.
    menuToShop();
    tapThroughCurtain("play", scenes::scene);
    playAndLose(0);
    engine().alerts.answer(1);
    engine().advance(150);
    ASSERT_NE(engine().alerts.top(), nullptr);
    EXPECT_EQ(engine().alerts.top()->title, "Rate Quillhaven") << "\"Remind me later\" asks again";
    engine().alerts.answer(2);
    engine().advance(1);
    backThroughCurtain(scenes::menu);
    EXPECT_EQ(gs().gameplayed, 3);

    // The high scores now list the games of this run.
    tapThroughCurtain("High scores", scenes::scoremenu);
    const auto& list = getScore(gs());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(textOf("score1"), " " + std::to_string(std::max(firstScore, secondScore)));
    EXPECT_EQ(textOf("score4"), " ");
    tapThroughCurtain("Back", scenes::menu);

    // The quit question, by the button and by the back key; "No" keeps the game.
    EXPECT_TRUE(tap("Quit game"));
    ASSERT_NE(engine().alerts.top(), nullptr);
    EXPECT_EQ(engine().alerts.top()->message, "Quit the game? ");
    engine().alerts.answer(2);
    backKey();
    ASSERT_NE(engine().alerts.top(), nullptr);
    EXPECT_EQ(engine().alerts.top()->title, "Quillhaven");
    EXPECT_EQ(engine().alerts.top()->buttons, (std::vector<std::string>{"Yes", "No"}));
    engine().alerts.answer(2);
    engine().advance(1);
    EXPECT_FALSE(run->system.exitRequested());
    EXPECT_EQ(current(), scenes::menu);

    // Leaving the menu once more writes the sound switch: mute, go and come back.
    // Both stacked images take the tap in turn, so the finger reports it as passed on.
    tap("unmute");
    EXPECT_TRUE(gs().muted);
    EXPECT_NE(find("muteB"), nullptr);
    tapThroughCurtain("Options", scenes::optmenu);
    EXPECT_EQ(stored()["muted"], true);
    tapThroughCurtain("Back", scenes::menu);
    const int cashOfFirstRun = gs().cash;

    // ===== a later run on the same documents =====
    launch();
    EXPECT_FALSE(engine().alerts.isOpen()) << "the sound question is asked on the first start only";
    EXPECT_EQ(current(), scenes::menu);
    EXPECT_EQ(gs().cash, cashOfFirstRun);
    EXPECT_EQ(gs().gamestyle, 1);
    EXPECT_EQ(gs().gameplayed, 3);
    EXPECT_TRUE(gs().muted);
    EXPECT_DOUBLE_EQ(gs().musicVolume, 0.875);
    EXPECT_EQ(gs().powers["BulletTime"].level, 2);
    EXPECT_FALSE(gs().isFirstStore);
    engine().advance(1500);
    EXPECT_EQ(find("foxBubble", false), nullptr) << "no welcome bubble on a later run";
    EXPECT_EQ(find("foxBubble", false), nullptr);
    EXPECT_NE(find("muteB"), nullptr);

    // The scores of the first run are there.
    tapThroughCurtain("High scores", scenes::scoremenu);
    EXPECT_EQ(textOf("score1"), " " + std::to_string(std::max(firstScore, secondScore)));
    EXPECT_NE(textOf("date1"), "");
    EXPECT_EQ(textOf("score4"), " ");
    backThroughCurtain(scenes::menu);

    // The volume step of the first run is kept; sound back on from the menu.
    tapThroughCurtain("Options", scenes::optmenu);
    EXPECT_EQ(find("Music feather 8"), nullptr);
    EXPECT_NE(find("Music feather 7"), nullptr);
    tapThroughCurtain("Back", scenes::menu);
    tap("mute");
    EXPECT_FALSE(gs().muted);

    // The loop once more: worlds, shop (no hint now), game, game over, rating declined, menu.
    tapThroughCurtain("New game", scenes::worldScene);
    EXPECT_NE(find("nextBtn"), nullptr);
    EXPECT_TRUE(tap("getMoreBoard"));
    crossFadeTo(scenes::sliderScene);
    backThroughCurtain(scenes::worldScene);
    tapThroughCurtain("nextBtn", scenes::storeScene);
    engine().advance(1500);
    EXPECT_EQ(find("foxBubble", false), nullptr) << "the shop's hint came a second time";
    EXPECT_EQ(textOf("cost"), "COST 40");
    tapThroughCurtain("backBtn", scenes::worldScene);
    tapThroughCurtain("nextBtn", scenes::storeScene);
    tapThroughCurtain("play", scenes::scene);
    EXPECT_TRUE(tap("pauseB"));
    EXPECT_TRUE(tap("restart"));
    ASSERT_TRUE(engine().alerts.isOpen());
    EXPECT_EQ(engine().alerts.top()->message, GameScene::kRestartQuestion);
    EXPECT_TRUE(engine().alerts.answer(1));
    engine().advance(1050);
    EXPECT_EQ(current(), scenes::scene);
    playAndLose(20000);
    EXPECT_EQ(gs().gameplayed, 4);
    engine().alerts.answer(1);
    engine().advance(150);
    ASSERT_NE(engine().alerts.top(), nullptr);
    EXPECT_EQ(engine().alerts.top()->title, "Rate Quillhaven");
    engine().alerts.answer(3);  // No, thank you
    engine().advance(1);
    EXPECT_TRUE(gs().rated);
    EXPECT_EQ(stored()["rated"], true);
    EXPECT_TRUE(tap("restart"));
    engine().advance(1050);
    EXPECT_EQ(current(), scenes::scene);
    playAndLose(0);
    engine().alerts.answer(1);
    engine().advance(500);
    EXPECT_FALSE(engine().alerts.isOpen()) << "no rate prompt once declined";
    tapThroughCurtain("Back to menu", scenes::menu);
    EXPECT_EQ(gs().gameplayed, 5);
    EXPECT_EQ(stored()["gameplayed"], 5);

    // scoremenu and optmenu by the back key in this run too, then quit for real.
    tapThroughCurtain("High scores", scenes::scoremenu);
    tapThroughCurtain("Back", scenes::menu);
    tapThroughCurtain("Options", scenes::optmenu);
    backThroughCurtain(scenes::menu);
    EXPECT_TRUE(tap("Quit game"));
    ASSERT_NE(engine().alerts.top(), nullptr);
    engine().alerts.answer(1);  // Yes
    EXPECT_TRUE(run->system.exitRequested());
}

}  // namespace
}  // namespace qh
