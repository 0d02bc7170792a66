// Every scene in every world at a table of window shapes, with its dialogs and overlays opened,
// walked by the layout check (real fonts, real sheets): what it finds fails with the scene, the
// world, the shape and the objects' names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/layoutCheck.h"
#include "app/openOverlay.h"
#include "app/sceneFlow.h"
#include "engine/sdl/sdlText.h"
#include "hardening/hardening_fixture.h"
#include "services/gamenet/gameNetwork.h"
#include "state/achiev.h"
#include "menus/menu.h"
#include "menus/optmenu.h"
#include "game/pointSys.h"
#include "menus/replayControls.h"
#include "progress/cash.h"
#include "progress/showFox.h"
#include "progress/sliderScene.h"

namespace qh {
namespace {

using hardening::AppRun;

struct Shape {
    int w, h;
};
// From the smallest window the game is played in to a wide one beyond full HD.
const Shape kShapes[] = {{640, 480},  {960, 640},  {1136, 640},  {1024, 768},
                         {800, 800},  {1280, 480}, {1600, 600}, {1920, 1080}, {2400, 1080}};

// A documents folder well stocked: every world open, grains and long scores to show.
void stock(GameState& gs) {
    gs.cash = 1234567;
    gs.worlds = "1111 ";
    gs.gameplayed = 5;
    gs.isFirstShop = false;
    gs.isFirstStore = false;
    if (gs.achiev) {
        for (int64_t s : {98765432LL, 1234567LL, 450LL, 12LL}) gs.achiev->addScore(s);
        gs.achiev->unlockAll();
        gs.achiev->saveAll();
        // The network's own list as long as it gets: every achievement on its record too.
        if (gs.svc.gamenet)
            for (const auto& [key, a] : gs.achiev->record().achievements) gs.svc.gamenet->unlockAchievement(a.id);
    }
}

struct Step {
    std::string scene;
    std::string what;  // the overlay opened over it, or "" for the scene alone
    std::function<void(AppRun&)> open;
    int64_t settleMs = 1500;  // from opening it to looking at it
};

void key(AppRun& r, const std::string& k) {
    r.engine.key({k, true});
    r.engine.key({k, false});
}

bool tapNamed(AppRun& r, const std::string& name) { return hardening::Screen(r.engine).tapNamed(name); }

// A banner needs an achievement not yet shown: the stocked folder has them all, so they are
// taken back for a moment, and given back once this one is on its way (no other comes after it).
void banner(AppRun& r) {
    GameState& gs = r.gs();
    ASSERT_TRUE(gs.achiev);
    resetAll(gs);
    showAchiev(gs, "Hunter");
    unlockAll(gs);
    ASSERT_TRUE(gs.achiev->bannerOnScreen());
}

// The banner with the most to say, which takes the most lines.
void longestBanner(AppRun& r) {
    GameState& gs = r.gs();
    ASSERT_TRUE(gs.achiev);
    std::string key;
    size_t longest = 0;
    for (const auto& [k, a] : gs.achiev->record().achievements)
        if (a.description.size() > longest) longest = a.description.size(), key = k;
    resetAll(gs);
    showAchiev(gs, key);
    unlockAll(gs);
    ASSERT_TRUE(gs.achiev->bannerOnScreen());
}

// The score board with both multipliers up and a life just lost, its red "-1" on its way.
void boardAtWork(AppRun& r) {
    GameState& gs = r.gs();
    ASSERT_TRUE(gs.points);
    gs.points->updateFmn();
    gs.points->updateTmn();
    gs.points->remLife();
}

// The network's question answered: signed in (the stocked player is), its screen opens.
void networkScreen(AppRun& r, int button) {
    ASSERT_TRUE(tapNamed(r, "Connect to game center"));
    ASSERT_TRUE(r.engine.alerts.isOpen());
    r.engine.alerts.answer(button);
    ASSERT_TRUE(hardening::Screen(r.engine).named(button == 1 ? "network achievements" : "network leaderboard"));
}

// The guided first game at one of its steps (a name --open takes), as a new player meets it: a
// game built while the guide is due, played up to that step by presses on the buttons where
// they stand. The folder is a returning player's again for every other step.
void guideAt(AppRun& r, const char* what) {
    GameState& gs = r.gs();
    gs.noGuide = false;
    gs.tutorial = false;
    std::string failure;
    OverlayOpener opener(gs, *findOverlay(what), [&failure](const std::string& why) { failure = why; });
    r.engine.scenes.gotoScene(scenes::menu);
    r.engine.advance(100);
    r.engine.scenes.gotoScene(scenes::scene);
    r.engine.advance(1);
    gs.noGuide = true;
    for (int i = 0; i < 300 && !opener.done(); ++i) r.engine.advance(100);
    EXPECT_TRUE(opener.done() && failure.empty()) << what << ": " << failure;
}

std::vector<Step> steps() {
    return {
        {scenes::menu, "", nullptr},
        {scenes::menu, "the fox's welcome",
         [](AppRun& r) { showFox(r.gs(), scenes::menu, 1, 1, MenuScene::kWelcome); }},
        {scenes::menu, "the quit question", [](AppRun& r) { askQuit(r.gs()); }},
        {scenes::menu, "an achievement banner", banner},
        {scenes::worldScene, "", nullptr},
        {scenes::worldScene, "an achievement banner", banner},
        {scenes::worldScene, "the last page", [](AppRun& r) {
             // The paging arrow, as a finger turns the pages (the arrow keys move the focus ring).
             for (int i = 0; i < 3; ++i) {
                 tapNamed(r, "rightArrow");  // none on the last page
                 r.engine.advance(900);
             }
             EXPECT_EQ(r.gs().gamestyle.value_or(0), 4) << "on the last page";
         }},
        {scenes::worldScene, "not enough grains",
         [](AppRun& r) { notEnoughGrains(r.gs(), "theme", 1000, {}); }},
        {scenes::storeScene, "", nullptr},
        {scenes::storeScene, "the shop's hint",
         [](AppRun& r) { showFox(r.gs(), scenes::storeScene, 1, 1, "Choose your weapons wisely!"); }},
        {scenes::scene, "", nullptr},
        {scenes::scene, "the pause menu", [](AppRun& r) { key(r, "p"); }},
        // Looked at as the "-1" is about to go: where its float ends.
        {scenes::scene, "the board at work", boardAtWork, 450},
        {scenes::menu, "the longest banner", longestBanner},
        {scenes::scene, "the guide's first fox", [](AppRun& r) { guideAt(r, "guide"); }},
        {scenes::scene, "the guide after a wrong colour", [](AppRun& r) { guideAt(r, "guide-wrong"); }},
        {scenes::scene, "the guide's second fox", [](AppRun& r) { guideAt(r, "guide-2"); }},
        {scenes::scene, "the guide's third fox", [](AppRun& r) { guideAt(r, "guide-3"); }},
        {scenes::scene, "the guide's power stones", [](AppRun& r) { guideAt(r, "guide-stones"); }},
        {scenes::gameOver, "", nullptr},
        {scenes::gameOver, "the rate prompt", [](AppRun& r) {
             r.engine.alerts.show("Rate Quillhaven",
                                  "If you enjoy using Quillhaven, would you mind taking a moment to rate it? ",
                                  {"Rate Quillhaven", "Remind me later", "No, thank you"}, nullptr);
         }},
        {scenes::optmenu, "", nullptr},
        {scenes::optmenu, "the credits", [](AppRun& r) { tapNamed(r, "Credits"); }},
        {scenes::optmenu, "the achievements view", [](AppRun& r) { tapNamed(r, "achievementButton"); }},
        {scenes::optmenu, "the game network's question", [](AppRun& r) { tapNamed(r, "Connect to game center"); }},
        {scenes::optmenu, "the game network's achievements", [](AppRun& r) { networkScreen(r, 1); }},
        {scenes::optmenu, "the game network's high score", [](AppRun& r) { networkScreen(r, 2); }},
        {scenes::scoremenu, "", nullptr},
        {scenes::sliderScene, "", nullptr},
        {scenes::sliderScene, "an achievement banner", banner},
        {scenes::controls, "", nullptr},
        {scenes::sliderScene, "the gift's question",
         [](AppRun& r) { showFox(r.gs(), scenes::sliderScene, 1, 2, kGiftText, [] {}); }},
    };
}

class LayoutCheck : public ::testing::TestWithParam<int> {};

TEST_P(LayoutCheck, EveryScreenAndOverlayFitsAtEveryShape) {
    const int world = GetParam();
    auto docs = hardening::freshDir("layout");
    SdlText text(std::string(QH_SOURCE_DIR) + "/fonts");
    std::vector<std::string> found;
    {
        AppRun run(docs, 7);
        run.engine.setMetrics(&text);
        run.engine.alerts.setMetrics(&text);
        run.app.start();
        for (int i = 0; i < 200 && run.engine.alerts.isOpen(); ++i) run.engine.alerts.answer(2);
        run.engine.advance(3000);
        GameState& gs = run.gs();
        gs.gamestyle = world;
        ASSERT_TRUE(gs.changeGameStyle());
        stock(gs);

        for (const Shape& shape : kShapes) {
            run.engine.setWindowSize(shape.w, shape.h);
            gs.wh = {run.engine.letterbox().whW, run.engine.letterbox().whH};
            for (const Step& step : steps()) {
                while (run.engine.alerts.isOpen()) run.engine.alerts.answer(0);
                // Paging the world pages chooses another world: every step is in this one.
                if (gs.gamestyle.value_or(0) != world) {
                    gs.gamestyle = world;
                    ASSERT_TRUE(gs.changeGameStyle());
                }
                // By way of another scene, so this one is built afresh for the shape.
                run.engine.scenes.gotoScene(step.scene == scenes::menu ? scenes::scoremenu : scenes::menu);
                run.engine.advance(100);
                while (run.engine.alerts.isOpen()) run.engine.alerts.answer(0);
                run.engine.scenes.gotoScene(step.scene);
                run.engine.advance(2500);
                // What a scene opens by itself on entry (the reward after a game) is checked open
                // in the plain step; the overlays' steps start from the bare scene.
                if (step.open) {
                    while (run.engine.alerts.isOpen()) run.engine.alerts.answer(0);
                    step.open(run);
                    run.engine.advance(step.settleMs);
                }
                const std::string where = step.scene + (step.what.empty() ? "" : " with " + step.what) +
                                          ", world " + std::to_string(world) + ", " + std::to_string(shape.w) +
                                          "x" + std::to_string(shape.h) + ": ";
                layout::Checker checker(run.engine, text);
                // The game's pause and play buttons are one toggle's two faces, as the sound's are.
                checker.stacked.insert({"frame \"playB\"", "frame \"pauseB\""});
                checker.stacked.insert({"frame \"pauseB\"", "frame \"playB\""});
                checker.stacked.insert({"frame \"muteB\"", "frame \"unmuteB\""});
                checker.stacked.insert({"frame \"unmuteB\"", "frame \"muteB\""});
                for (const auto& problem : checker.check()) found.push_back(where + problem);
                // A banner says something and goes; it must not hide the balance the player reads.
                if (GroupPtr b = gs.achiev ? gs.achiev->banner() : nullptr)
                    if (Node* balance = hardening::Screen(run.engine).named("balance")) {
                        const auto bb = checker.extent(*b), kb = checker.extent(*balance);
                        if (bb && kb && bb->meets(*kb, 1))
                            found.push_back(where + "the banner at " + layout::str(*bb) + " lies on the balance at " +
                                            layout::str(*kb));
                    }
                // The world pages beside the current one wait wholly off the screen.
                if (step.scene == scenes::worldScene)
                    if (Node* slides = hardening::Screen(run.engine).named("slideView"))
                        for (const auto& page : static_cast<Group*>(slides)->children()) {
                            if (page->name.rfind("page", 0) != 0 || page->x == 480) continue;
                            auto b = checker.extent(*page);
                            if (b && b->meets(checker.screen(), 0.5))
                                found.push_back(where + page->name + " at " + layout::str(*b) +
                                                " shows while another page is the current one");
                        }
                if (run.engine.scenes.current() == scenes::scene) key(run, "p");  // leave no game paused midway
                // A banner slides on over the next scene: each step starts without one.
                for (int i = 0; i < 100 && gs.achiev && gs.achiev->bannerOnScreen(); ++i) run.engine.advance(100);
            }
        }
        while (run.engine.alerts.isOpen()) run.engine.alerts.answer(0);
    }
    std::filesystem::remove_all(docs);
    if (const char* dump = std::getenv("QH_LAYOUT_DUMP")) {
        std::ofstream out(std::string(dump) + "/layout-world" + std::to_string(world) + ".txt");
        for (const auto& f : found) out << f << "\n";
    }
    std::string all;
    for (size_t i = 0; i < found.size() && i < 60; ++i) all += "\n  " + found[i];
    if (found.size() > 60) all += "\n  ... and " + std::to_string(found.size() - 60) + " more";
    EXPECT_TRUE(found.empty()) << found.size() << " layout faults:" << all;
}

// A first start with the real fonts, its question answered, on the menu.
void startOnTheMenu(AppRun& run, const SdlText& text) {
    run.engine.setMetrics(&text);
    run.engine.alerts.setMetrics(&text);
    run.app.start();
    for (int i = 0; i < 5 && run.engine.alerts.isOpen(); ++i) run.engine.alerts.answer(2);
    run.engine.advance(3000);
}

// The check itself finds what it is there to find: a word too small to read at the window's real
// size, and a word running out of the board it is written on. Planted on a real menu, with the
// real fonts; the same size that reads at 960 x 640 is too small at 640 x 480.
TEST(LayoutCheckFinds, ATextTooSmallAndATextPastItsBoard) {
    auto docs = hardening::freshDir("layout");
    SdlText text(std::string(QH_SOURCE_DIR) + "/fonts");
    {
        AppRun run(docs, 7);
        startOnTheMenu(run, text);
        ASSERT_EQ(run.current(), scenes::menu);
        auto checkAt = [&](int w, int h) {
            run.engine.setWindowSize(w, h);
            return layout::Checker(run.engine, text).check();
        };
        auto says = [](const std::vector<std::string>& found, const std::string& what, const std::string& fault) {
            for (const auto& f : found)
                if (f.find(what) != std::string::npos && f.find(fault) != std::string::npos) return true;
            return false;
        };
        for (const auto& f : checkAt(960, 640)) ADD_FAILURE() << "the bare menu: " << f;

        Group* view = run.engine.scenes.view(scenes::menu);
        ASSERT_NE(view, nullptr);
        // Nine pixels high in a window of the content's own size.
        auto tiny = newText(view, "tiny words", 480, 600, "system", 9);
        tiny->name = "planted tiny";
        auto found = checkAt(960, 640);
        EXPECT_TRUE(says(found, "planted tiny", "9.0 px high, under 12 px")) << found.size();
        tiny->removeSelf();

        // Fourteen units read at 960 x 640 (14 px) and are 9.3 px at 640 x 480.
        auto small = newText(view, "small words", 480, 600, "system", 14);
        small->name = "planted small";
        EXPECT_FALSE(says(checkAt(960, 640), "planted small", "px high"));
        EXPECT_TRUE(says(checkAt(640, 480), "planted small", "9.3 px high, under 12 px"));
        small->removeSelf();

        // A board and a line longer than it, written on it.
        run.engine.setWindowSize(960, 640);
        auto board = newRect(view, 480, 560, 160, 40);
        board->setFillColor(120, 80, 40);
        board->name = "planted board";
        auto past = newText(view, "a line far longer than its board", 480, 560, "system", 20);
        past->name = "planted past";
        found = checkAt(960, 640);
        EXPECT_TRUE(says(found, "planted past", "runs out of")) << found.size();
        // The same line on a board with room for it is no fault.
        board->width = 400;
        EXPECT_FALSE(says(checkAt(960, 640), "planted past", "runs out of"));
    }
    std::filesystem::remove_all(docs);
}

// The words that change on a screen fit where they come: the video button while it saves, and
// the saved video's path in the message that names it, however deep the folder.
TEST(LayoutCheckFinds, NothingWrongWithTheVideoButtonsWordsAndTheSavedPath) {
    auto docs = hardening::freshDir("layout");
    SdlText text(std::string(QH_SOURCE_DIR) + "/fonts");
    {
        AppRun run(docs, 7);
        startOnTheMenu(run, text);
        Group* view = run.engine.scenes.view(scenes::menu);
        ASSERT_NE(view, nullptr);
        run.engine.setWindowSize(640, 480);
        addReplayControls(run.gs(), *view, docs / "replays" / "game-1.qhreplay", 480, 610, scenes::menu);
        auto* label = static_cast<Text*>(hardening::Screen(run.engine).named("videoLabel"));
        ASSERT_NE(label, nullptr);
        label->text = "saving...";
        for (const auto& f : layout::Checker(run.engine, text).check())
            EXPECT_EQ(f.find("videoLabel"), std::string::npos) << f;

        const std::filesystem::path deep =
            "/home/a-player-with-a-rather-long-name/.local/share/quillhaven/videos/game-000012.mp4";
        const std::string shown = shownPath(text, deep);
        EXPECT_EQ(shown.rfind("...", 0), 0u) << shown;
        EXPECT_NE(shown.find("/videos/game-000012.mp4"), std::string::npos) << shown;
        double w = 0, h = 0;
        text.measure(Alerts::kMessageFont, Alerts::kMessageSize, shown, 0, w, h);
        EXPECT_LE(w, Alerts::kMessageWidth) << "one line of the message, never broken inside a name";
        EXPECT_EQ(shownPath(text, "/tmp/v/game-1.mp4"), "/tmp/v/game-1.mp4") << "a short path stays whole";
        run.engine.alerts.show("Quillhaven", "The video is saved in\n" + shown, {"OK"}, [](int) {});
        run.engine.advance(100);
        for (const auto& f : layout::Checker(run.engine, text).check())
            EXPECT_EQ(f.find("alertMessage"), std::string::npos) << f;
        run.engine.alerts.answer(1);
    }
    std::filesystem::remove_all(docs);
}

INSTANTIATE_TEST_SUITE_P(Worlds, LayoutCheck, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "world" + std::to_string(info.param); });

}  // namespace
}  // namespace qh
