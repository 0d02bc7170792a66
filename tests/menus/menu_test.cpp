/*
 * Runs the main menu scene inside a simulated world and checks what it shows, where its buttons
 * lead and what it does to sound and saved settings. Each test builds a MenuFixture, which
 * prepares the game state and registers the menu beside bare neighbour scenes, then opens the menu
 * and taps nodes by name. Time moves only through engine.advance, so delays and the curtain are
 * tested by stepping to either side of them. Results are read back from the game state, the
 * recorded audio calls and the settings file. Volume, mute and first-run flags must be set before
 * openMenu, because the menu reads them as it comes up.
 */
#include "menus/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"
#include "game/game_fixture.h"
#include "state/achiev.h"
#include "progress/showFox.h"
#include "services/gamenet/gameNetwork.h"
#include "tests/support/world.h"

namespace qh {
namespace {

// The scenes around the menu, reduced to what the menu sees of them.
class Elsewhere : public Scene {
public:
    explicit Elsewhere(GameState& gs) : gs_(gs) {}
    // Removing the scene that was left is what makes the menu's view null after a switch, and the
    // tests that leave the menu rely on it.
    void enter() override { removePreviousScene(gs_); }

private:
    GameState& gs_;
};

// World supplies the engine, audio, save and game state. The fixture adds the scenes, and view()
// may only be used while the menu scene exists, since it dereferences the engine's pointer
// unchecked.
struct MenuFixture : test::World {
    explicit MenuFixture(int world = 1)
        : test::World(test::WorldOptions{.tag = "menu", .stateUsesNetwork = true}) {
        // Set before changeGameStyle(), which takes no argument and so has to find the chosen
        // world in the state.
        gs.gamestyle = world;
        gs.changeGameStyle();
        gs.backgroundMusic = audio.loadStream("menu-music.mp3");
        gs.backgroundMusic2 = audio.loadStream("game-music.mp3");
        // Writes the settings once before any menu exists, so storedMuted() finds a table with a
        // "muted" entry even if the menu has not been left yet.
        save.saveTable(gs.settingsRecord(), settingsFile);
        for (const char* name : {scenes::worldScene, scenes::storeScene, scenes::scene, scenes::gameOver,
                                 scenes::optmenu, scenes::scoremenu, scenes::sliderScene, "start"})
            engine.scenes.registerScene(name, [this] { return std::make_unique<Elsewhere>(gs); });
        engine.scenes.registerScene(scenes::menu, [this] { return makeMenuScene(gs); });
    }
    // As start-up leaves it: the menu music on channel 1.
    void startMusic() {
        PlayOptions forever;
        forever.channel = 1;
        forever.loops = -1;
        audio.play(gs.backgroundMusic, forever);
        gs.backgroundMusicChannel = 1;
    }
    // Switches directly, without the curtain: a single step is enough here, where a tapped button
    // needs up to 1000.
    void go(const std::string& name) {
        engine.scenes.gotoScene(name);
        engine.advance(1);
    }
    // Passing through "start" gives the menu a previous scene that is neither play nor game over,
    // so entering it does not restart the music.
    void openMenu() {
        go("start");
        go(scenes::menu);
    }
    Group& view() { return *engine.scenes.view(scenes::menu); }
    // Looks at direct children only and returns the first match, or null when there is none; tests
    // use the null to show that a node is absent.
    NodePtr named(const std::string& name) {
        for (const auto& c : view().children())
            if (c->name == name) return c;
        return nullptr;
    }
    // The tap goes through the input at the node's position, so whatever lies on top there
    // receives it. The two toggle images share one spot, which makes tap("mute") and tap("unmute")
    // the same gesture. A failed ASSERT leaves only this helper, and the calling test runs on.
    void tap(const std::string& name) {
        NodePtr n = named(name);
        ASSERT_TRUE(n) << name;
        engine.input.tap(n->x, n->y);
    }
    // The image of the sound toggle that lies on top.
    std::string toggleOnTop() {
        // Later children are drawn over earlier ones, so the greater index is the visible image.
        // Both images stay in the view; a flip changes their order.
        return view().indexOf(named("mute").get()) > view().indexOf(named("unmute").get()) ? "mute" : "unmute";
    }
    // Reads the file and not gs.muted, which lets a test tell when the flag is written from when
    // it changes.
    bool storedMuted() { return save.loadTable(settingsFile)->at("muted").get<bool>(); }
    // Counts from the last clearCalls(), or from the start of the fixture if there was none.
    int callsOf(const std::string& op) {
        return static_cast<int>(std::count_if(audio.calls().begin(), audio.calls().end(),
                                              [&](const AudioCall& c) { return c.op == op; }));
    }
};

TEST(MainMenuTest, BuildsItsScreenBackToFront) {
    MenuFixture f;
    // The size has to be set before the menu is built, because the positions are worked out from
    // the letterbox at that time.
    f.engine.setWindowSize(1136, 640);  // a wide screen: the toggle hugs the real corner
    f.openMenu();
    const Letterbox& lb = f.engine.letterbox();
    Group& v = f.view();
    // Nine is the background, the house, the logo, four buttons and two toggle images. The check
    // is an ASSERT because the children are fetched by index and cast without a test below.
    ASSERT_GE(v.numChildren(), 9);
    auto bg = std::static_pointer_cast<Image>(v.child(0));
    EXPECT_EQ(bg->frame, *f.gs.sheet->frameOf("background"));
    EXPECT_DOUBLE_EQ(bg->width, lb.whW);
    auto house = std::static_pointer_cast<Image>(v.child(1));
    EXPECT_EQ(house->frame, *f.gs.sheet->frameOf("kurnik"));
    EXPECT_DOUBLE_EQ(house->x, 463);
    EXPECT_DOUBLE_EQ(house->y, 303);
    EXPECT_DOUBLE_EQ(house->rotation, -90);
    auto logo = std::static_pointer_cast<Image>(v.child(2));
    EXPECT_EQ(logo->frame, *f.gs.sheet->frameOf("logo"));
    EXPECT_DOUBLE_EQ(logo->y, 100);

    const char* frames[] = {"New game", "High scores", "Options", "Quit game"};
    const char* names[] = {"gra", "punkty", "opcje", "wyjscie"};
    for (int i = 0; i < 4; ++i) {
        auto b = std::static_pointer_cast<Image>(v.child(3 + i));
        EXPECT_EQ(b->name, names[i]);
        EXPECT_EQ(b->sheet, f.gs.sheet1);
        EXPECT_EQ(b->frame, *f.gs.sheet1->frameOf(frames[i]));
        EXPECT_DOUBLE_EQ(b->x, 480);
        // The buttons stand 100 apart, at 250, 350, 450 and 550.
        EXPECT_DOUBLE_EQ(b->y, 250 + 100 * i);
        EXPECT_DOUBLE_EQ(b->xScale, 1.1);
        EXPECT_DOUBLE_EQ(b->yScale, 1);
    }
    for (const char* t : {"mute", "unmute"}) {
        auto img = std::static_pointer_cast<Image>(f.named(t));
        ASSERT_TRUE(img);
        EXPECT_EQ(img->frame, *f.gs.sheet->frameOf(std::string(t) + "B"));
        // Taking the letterbox offsets from the 960 by 640 design size gives the real right and
        // bottom edges, and the toggle sits 40 in from both. With offsets of 0 that would be 920,
        // 600.
        EXPECT_DOUBLE_EQ(img->x, 960 - lb.ox - 40);
        EXPECT_DOUBLE_EQ(img->y, 640 - lb.oy - 40);
    }
    EXPECT_EQ(f.toggleOnTop(), "unmute");
}

TEST(MainMenuTest, ButtonsLeadThroughTheCurtain) {
    struct Case {
        const char* button;
        const char* to;
    };
    for (const Case& c : {Case{"gra", scenes::worldScene}, Case{"punkty", scenes::scoremenu},
                          Case{"opcje", scenes::optmenu}}) {
        SCOPED_TRACE(c.button);
        MenuFixture f;
        f.openMenu();
        // Values that restart() must visibly change: the score goes from 1234 to 0 and the lives
        // from 1 to 3.
        f.gs.score = 1234;
        f.gs.lifes = 1;
        f.tap(c.button);
        if (std::string(c.button) == "gra") {
            EXPECT_EQ(f.gs.score, 0) << "restart() runs at once, before the curtain has closed";
            EXPECT_EQ(f.gs.lifes, 3);
        }
        // The switch happens behind the closed curtain, somewhere between 800 and 1000 after the
        // tap, so both sides of it are checked.
        f.engine.advance(800);
        EXPECT_EQ(f.engine.scenes.current(), scenes::menu);
        f.engine.advance(200);
        EXPECT_EQ(f.engine.scenes.current(), c.to);
        EXPECT_EQ(f.engine.scenes.view(scenes::menu), nullptr) << "the menu went when the next scene came";
    }
}

TEST(MainMenuTest, QuitAsksFirstAndOnlyYesEndsTheGame) {
    // The button and the back key ask the one same question; a reflex Enter answers "No".
    for (bool byKey : {false, true}) {
        // "1" and "2" pick a button by its place in the list, Yes and then No. With two ways to
        // ask and three answers this makes six runs, and the game may exit only in the two that
        // answer "1".
        for (const char* answer : {"1", "2", "enter"}) {
            SCOPED_TRACE(std::string(byKey ? "back key, " : "button, ") + answer);
            MenuFixture f;
            f.openMenu();
            if (byKey)
                onBackKey(f.gs, {"back", true});
            else
                f.tap("wyjscie");
            ASSERT_TRUE(f.engine.alerts.isOpen());
            EXPECT_EQ(f.engine.alerts.top()->title, "Quillhaven");
            EXPECT_EQ(f.engine.alerts.top()->message, "Quit the game? ");
            EXPECT_EQ(f.engine.alerts.top()->buttons, (std::vector<std::string>{"Yes", "No"}));
            f.engine.key({answer, true});
            EXPECT_FALSE(f.engine.alerts.isOpen());
            EXPECT_EQ(f.system.exited, std::string(answer) == "1");
            EXPECT_EQ(f.engine.scenes.current(), scenes::menu);
        }
    }
}

// The "mute" image shows on entry if the game is muted or if the music volume is 0. In the third
// case the game is not muted but silent: the tap leaves muted false and still brings "unmute" to
// the top, with the volume staying at 0.
TEST(MainMenuTest, SoundToggleFlipsThroughItsStackedImages) {
    struct Case {
        bool muted;
        double musicVolume;
        const char* topOnEntry;
        bool mutedAfter;
        const char* topAfter;
    };
    for (const Case& c : {Case{false, 1, "unmute", true, "mute"}, Case{true, 1, "mute", false, "unmute"},
                          Case{false, 0, "mute", false, "unmute"}}) {
        SCOPED_TRACE(testing::Message() << "muted " << c.muted << ", music " << c.musicVolume);
        MenuFixture f;
        f.startMusic();
        f.gs.musicVolume = c.musicVolume;
        // Muting comes after startMusic() so that there is already a playing channel for it to act
        // on.
        if (c.muted) f.gs.mute();
        f.openMenu();
        EXPECT_EQ(f.toggleOnTop(), c.topOnEntry);
        f.tap("mute");
        EXPECT_EQ(f.gs.muted, c.mutedAfter);
        EXPECT_EQ(f.toggleOnTop(), c.topAfter);
        EXPECT_EQ(f.audio.effectiveVolume(1), c.mutedAfter ? 0 : c.musicVolume);
    }
}

TEST(MainMenuTest, UnmutingInTheMenuBringsTheMenuMusicBack) {
    MenuFixture f;
    f.startMusic();
    f.openMenu();
    f.tap("unmute");  // mute: the menu forgets its music channel
    ASSERT_TRUE(f.gs.muted);
    // The same spot is tapped again, and this time the "mute" image lies on top and takes it.
    // Since the channel was forgotten, the music has to be started anew on channel 1, not merely
    // resumed.
    f.tap("unmute");
    EXPECT_FALSE(f.gs.muted);
    EXPECT_EQ(f.audio.pathOn(1), "menu-music.mp3");
    EXPECT_TRUE(f.audio.isChannelPlaying(1));
}

// Entering the menu must not wake the channel that mute() paused before the visit.
TEST(MainMenuTest, AMutedGameShowsMuteAndKeepsTheMusicPaused) {
    MenuFixture f;
    f.startMusic();
    f.gs.mute();
    f.openMenu();
    EXPECT_EQ(f.toggleOnTop(), "mute");
    EXPECT_TRUE(f.audio.isChannelPaused(1));
}

TEST(MainMenuTest, MusicStartsAfreshOnlyWhenComingBackFromPlay) {
    struct Case {
        const char* from;
        bool restarts;
    };
    for (const Case& c : {Case{scenes::scene, true}, Case{scenes::gameOver, true}, Case{scenes::optmenu, false},
                          Case{scenes::scoremenu, false}, Case{scenes::worldScene, false}}) {
        SCOPED_TRACE(c.from);
        MenuFixture f;
        f.startMusic();
        // The scene visited just before the menu is what decides whether the music restarts.
        f.go(c.from);
        if (c.restarts) {
            // The game plays its own music on channel 1 and a note elsewhere.
            PlayOptions game;
            game.channel = 1;
            game.loops = -1;
            f.audio.play(f.gs.backgroundMusic2, game);
            PlayOptions note;
            note.channel = 3;
            f.audio.play(f.gs.backgroundMusic2, note);
        }
        // Drops the calls made during the setup, so the counts below cover only what entering the
        // menu does.
        f.audio.clearCalls();
        f.go(scenes::menu);
        if (c.restarts) {
            EXPECT_EQ(f.audio.pathOn(1), "menu-music.mp3");
            EXPECT_EQ(f.audio.loopsOn(1), -1);
            EXPECT_EQ(f.audio.soundOn(3), 0) << "all sound stopped";
            EXPECT_EQ(f.gs.backgroundMusicChannel, 1);
            EXPECT_EQ(f.callsOf("rewind"), 1);
        } else {
            // Counts cannot be negative, so a sum of 0 means that none of the three calls was
            // made.
            EXPECT_EQ(f.callsOf("play") + f.callsOf("stop") + f.callsOf("rewind"), 0) << "the music plays on";
            EXPECT_EQ(f.audio.pathOn(1), "menu-music.mp3");
        }
    }
}

// Checks both directions: the file goes from false to true on the first way out and back to false
// on the second, so neither result can be a leftover of the one before.
TEST(MainMenuTest, MutedIsStoredEveryTimeTheMenuIsLeft) {
    MenuFixture f;
    f.startMusic();
    f.openMenu();
    f.tap("unmute");
    ASSERT_TRUE(f.gs.muted);
    EXPECT_FALSE(f.storedMuted()) << "kept in memory while the menu is up";
    f.tap("punkty");
    f.engine.advance(1000);
    ASSERT_EQ(f.engine.scenes.current(), scenes::scoremenu);
    EXPECT_TRUE(f.storedMuted());

    f.go(scenes::menu);
    f.tap("mute");
    ASSERT_FALSE(f.gs.muted);
    f.go(scenes::scene);  // any way out, not only the buttons
    EXPECT_FALSE(f.storedMuted());
}

TEST(MainMenuTest, TheWelcomeComesOnceOnTheFirstRunAndHardlyStandsInTheWay) {
    MenuFixture f;
    f.gs.isFirst = true;
    f.openMenu();
    EXPECT_FALSE(f.gs.isFirst);
    // With the 1 spent in openMenu() this reaches 991, still before the bubble. The next 720 bring
    // it to 1711, when the bubble must be there.
    f.engine.advance(990);
    EXPECT_EQ(f.named("foxBubble"), nullptr);
    f.engine.advance(20 + 700);
    // Holding the shared pointer keeps the bubble readable after the scene has dropped it.
    GroupPtr bubble = f.named("foxBubble") ? std::static_pointer_cast<Group>(f.named("foxBubble")) : nullptr;
    ASSERT_TRUE(bubble);
    bool saidWelcome = false;
    for (const auto& c : bubble->children())
        if (c->type() == NodeType::Text)
            saidWelcome = static_cast<Text&>(*c).text == "Welcome to Quillhaven ! Good luck ... \nYou will need it ;)";
    EXPECT_TRUE(saidWelcome);

    // "New game", beside the bubble, while the fox speaks: the bubble goes at once and the tap
    // goes on to the button.
    f.tap("gra");
    f.engine.advance(100);
    EXPECT_LT(bubble->alpha, 1) << "on its way out at once";
    f.engine.advance(1400);
    EXPECT_EQ(f.engine.scenes.current(), scenes::worldScene);

    // Later visits of this run bring no second one.
    f.go(scenes::menu);
    // Well past the 1711 by which the first welcome was up, so a late second one would be seen.
    f.engine.advance(3000);
    EXPECT_EQ(f.named("foxBubble"), nullptr);
}

// isFirst is left as the fixture has it, and 3000 is long enough for a welcome to have appeared
// and set foxShowed.
TEST(MainMenuTest, LaterRunsAreNotWelcomedAndButtonsWork) {
    MenuFixture f;
    f.openMenu();
    f.engine.advance(3000);
    EXPECT_FALSE(f.gs.foxShowed);
    f.tap("opcje");
    f.engine.advance(1000);
    EXPECT_EQ(f.engine.scenes.current(), scenes::optmenu);
}

TEST(MainMenuTest, CreationClearsALeftoverBubbleFlagAndBringsUpTheAchievements) {
    MenuFixture f;
    f.gs.foxShowed = true;  // a bubble that went with its scene, in its tail
    ASSERT_EQ(f.gs.achiev, nullptr);
    f.openMenu();
    EXPECT_FALSE(f.gs.foxShowed);
    ASSERT_NE(f.gs.achiev, nullptr);
    EXPECT_TRUE(std::filesystem::exists(f.docs / Achiev::kFile));
    // Kept only to compare addresses: a second load on the next visit would put another object in
    // its place.
    auto* first = f.gs.achiev.get();
    f.go(scenes::optmenu);
    f.go(scenes::menu);
    EXPECT_EQ(f.gs.achiev.get(), first) << "loaded once for the run";
}

}  // namespace
}  // namespace qh
