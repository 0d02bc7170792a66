/*
 * Exercises the options screen: the two volume rows, the game network dialog, the credits panel
 * and the rule that an open view blocks the buttons. OptFixture starts the menu music, saves the
 * settings, swaps in an options scene with its own hooks and goes straight to it. Tests then tap
 * nodes found by name and compare the feathers shown with the volume in the game state, the volume
 * on audio channel 1 and the settings file. These can differ on purpose, for example while muted
 * or before the scene is left. Panels and the curtain need engine.advance to move.
 */
#include "menus/optmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sceneFlow.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "game/game_fixture.h"
#include "state/achiev.h"
#include "services/gamenet/gameNetwork.h"
#include "services/gamenet/gameNetworkSignIn.h"
#include "tests/support/sceneDriver.h"
#include "tests/support/world.h"

namespace qh {
namespace {

using nlohmann::json;

// World is listed first because bases are built in that order, and SceneDriver is handed the
// engine that World owns.
struct OptFixture : test::World, test::SceneDriver {
    int signIns = 0;

    explicit OptFixture(double soundVolume = 1, double musicVolume = 1, int world = 1)
        : test::World(test::WorldOptions{.tag = "opt", .stateUsesNetwork = true, .answerDelayMs = 0}),
          test::SceneDriver(engine) {
        gs.gamestyle = world;
        gs.changeGameStyle();
        gs.restart();
        // The volumes are set before the table is saved, so the file starts out equal to the state
        // and a later difference shows when the scene writes.
        gs.soundVolume = soundVolume;
        gs.musicVolume = musicVolume;
        save.saveTable(gs.settingsRecord(), settingsFile);
        // The menu music, as start-up leaves it playing on its channel.
        PlayOptions forever;
        forever.channel = 1;
        forever.loops = -1;
        audio.play(audio.loadStream("menu.mp3"), forever);
        gs.backgroundMusicChannel = 1;
        loadAchiev(gs, net, [] { return std::string("06/15/2013"); });
        registerScenes(gs);
        // Comes after registerScenes() so that this factory, with the counting hook and a known
        // project page, is the one in force when the scene is opened.
        engine.scenes.replaceScene(scenes::optmenu, [this] {
            OptionsHooks hooks;
            hooks.signInAgain = [this] { ++signIns; };
            hooks.projectPage = "https://quillhaven.example/";
            return makeOptionsScene(gs, hooks);
        });
        engine.scenes.gotoScene(scenes::optmenu);
        engine.advance(1);
    }
    ~OptFixture() { engine.scenes.removeAll(); }  // the scene counts into `signIns`

    // Valid only while the options scene exists; the result of the cast is dereferenced without a
    // check.
    OptionsScene& scene() { return *dynamic_cast<OptionsScene*>(engine.scenes.scene(scenes::optmenu)); }
    Group& view() { return *engine.scenes.view(scenes::optmenu); }
    // The buttons by frame; "Sub"/"Add" come twice, the sound row first.
    void tap(const std::string& name, size_t which = 0) {
        // Nodes with the same name come back in a fixed order, and `which` picks one of them.
        // Asking for one too many fails here, though the ASSERT ends only this helper and not the
        // test.
        auto nodes = all(name);
        ASSERT_GT(nodes.size(), which) << name;
        tapAt(*nodes[which]);
    }
    void soundMinus() { tap("Sub", 0); }
    void soundPlus() { tap("Add", 0); }
    void musicMinus() { tap("Sub", 1); }
    void musicPlus() { tap("Add", 1); }
    // Feathers are numbered from 1, as in "Sound feather 1". One that is missing counts the same
    // as one that is hidden.
    int shownFeathers(const char* row) {
        int n = 0;
        for (int i = 1; i <= FeatherRow::kSlots; ++i)
            if (Node* f = find(std::string(row) + " feather " + std::to_string(i)); f && f->visible) ++n;
        return n;
    }
    // Loads the file afresh on each call, so it shows what has been written and not what the state
    // holds.
    json stored() { return *save.loadTable(settingsFile); }
};

// One feather stands for an eighth of the volume, so 0.5 gives 4 and 0.125 gives 1.
struct EntryCase {
    double volume;
    int feathers;
};

TEST(OptionsVolumes, EntryFillsTheFirstSlotsOfEachRow) {
    const EntryCase cases[] = {{1, 8}, {0.5, 4}, {0.125, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        // The music gets the opposite volume, so mixed-up rows would show. With sound at 0.125 the
        // sound row has 1 feather and the music row, at 0.875, has 7.
        OptFixture f(c.volume, 1 - c.volume);
        EXPECT_EQ(f.shownFeathers("Sound"), c.feathers);
        EXPECT_EQ(f.shownFeathers("Music"), 8 - c.feathers);
        // The filled ones are the first slots, from the left.
        EXPECT_EQ(f.find("Sound feather 1")->visible, c.feathers > 0);
        EXPECT_EQ(f.find("Sound feather 8")->visible, c.feathers == 8);
    }
}

TEST(OptionsVolumes, StepsStayWithinTheRowAndTheVolumeFollowsTheCount) {
    OptFixture f;
    f.soundPlus();
    EXPECT_EQ(f.gs.soundVolume, 1) << "plus at full does nothing more";
    EXPECT_EQ(f.shownFeathers("Sound"), 8);
    // Two taps more than there are feathers. Had the count run on to -2, the three plus taps that
    // follow would end at 1 feather instead of 3, which is 3/8 or 0.375.
    for (int i = 0; i < 10; ++i) f.soundMinus();
    EXPECT_EQ(f.gs.soundVolume, 0);
    EXPECT_EQ(f.shownFeathers("Sound"), 0);
    f.soundPlus();
    f.soundPlus();
    f.soundPlus();
    EXPECT_DOUBLE_EQ(f.gs.soundVolume, 0.375);
    EXPECT_EQ(f.shownFeathers("Sound"), 3);
    EXPECT_TRUE(f.find("Sound feather 3")->visible);
    EXPECT_FALSE(f.find("Sound feather 4")->visible);
    EXPECT_EQ(f.gs.musicVolume, 1) << "the sound row leaves the music alone";
}

TEST(OptionsVolumes, MusicPausesAtZeroAndResumesAtTheFirstStepHeardAtOnce) {
    OptFixture f;
    // Seven steps down from 8 feathers leave one, 1/8 or 0.125, the lowest volume that still
    // plays. The eighth step reaches 0 and pauses the channel.
    for (int i = 0; i < 7; ++i) f.musicMinus();
    EXPECT_DOUBLE_EQ(f.audio.getVolume(1), 0.125);
    EXPECT_FALSE(f.audio.isChannelPaused(1));
    f.musicMinus();
    EXPECT_EQ(f.gs.musicVolume, 0);
    EXPECT_TRUE(f.audio.isChannelPaused(1));
    // Cleared so that the next tap, a minus at 0, can be shown to make no audio call whatever.
    f.audio.clearCalls();
    f.musicMinus();  // nothing left to take away
    EXPECT_EQ(f.gs.musicVolume, 0);
    EXPECT_TRUE(f.audio.calls().empty());
    // The first step up has to do both: resume the paused channel and give it the new volume.
    f.musicPlus();
    EXPECT_TRUE(f.audio.isChannelPlaying(1));
    EXPECT_DOUBLE_EQ(f.gs.musicVolume, 0.125);
    EXPECT_DOUBLE_EQ(f.audio.getVolume(1), 0.125);
    f.musicPlus();
    EXPECT_DOUBLE_EQ(f.audio.getVolume(1), 0.25);
}

TEST(OptionsVolumes, WhileMutedAStepIsNotHeard) {
    OptFixture f(1, 0.5);
    f.gs.mute();
    // The setting moves from 4/8 to 5/8, or 0.625, while the channel stays at 0. The chosen volume
    // is kept in the state without breaking the mute.
    f.musicPlus();
    EXPECT_DOUBLE_EQ(f.gs.musicVolume, 0.625);
    EXPECT_EQ(f.audio.getVolume(1), 0);
}

TEST(OptionsVolumes, WrittenOnlyWhenTheSceneIsLeft) {
    OptFixture f;
    f.musicMinus();
    f.soundMinus();
    f.soundMinus();
    // The state has already changed here, but the file still holds the 1 that the fixture saved
    // for both rows.
    EXPECT_EQ(f.stored()["musicVolume"], 1);
    EXPECT_EQ(f.stored()["soundVolume"], 1);
    f.tap("Back");
    // Time for the curtain to close and the switch to the menu to happen, which is when the file
    // is written: one music step gives 7/8, two sound steps give 6/8.
    f.engine.advance(1000);
    ASSERT_EQ(f.engine.scenes.current(), scenes::menu);
    EXPECT_EQ(f.stored()["musicVolume"], 0.875);
    EXPECT_EQ(f.stored()["soundVolume"], 0.75);
}

TEST(OptionsButtons, AllInertWhileTheAchievementsViewIsOpen) {
    OptFixture f(0.5, 0.5);
    f.tap("achievementButton");
    ASSERT_TRUE(f.gs.showViewOn);
    // The view lies over the buttons; reach them as if it let the taps through.
    auto press = [&](const std::string& name, size_t which = 0) {
        Node* n = f.all(name).at(which);
        TapEvent e;
        n->onTap(e);
    };
    press("Sub", 0);
    press("Add", 0);
    press("Sub", 1);
    press("Add", 1);
    press("Credits");
    press("Connect to game center");
    press("Back");
    // If Back had started the curtain, this would be long enough for the scene to change.
    f.engine.advance(1000);
    EXPECT_EQ(f.gs.soundVolume, 0.5);
    EXPECT_EQ(f.gs.musicVolume, 0.5);
    EXPECT_FALSE(f.scene().creditsOpen());
    EXPECT_FALSE(f.engine.alerts.isOpen());
    EXPECT_EQ(f.engine.scenes.current(), scenes::optmenu);
}

// `answer` counts the dialog's buttons from 1, and 0 is an answer that belongs to none of them.
// The last three fields are how often each outcome is expected.
struct NetCase {
    int status;
    int answer;
    int signIns, achievementScreens, leaderboardScreens;
};

TEST(OptionsGameNetwork, SignedInOpensItsScreensOtherwiseSignsInAgain) {
    // While signed in, 1 and 2 open a screen, 3 does nothing and 0 signs in again. With the other
    // two statuses the tested answers sign in again, even 3, which is "Exit".
    const NetCase cases[] = {
        {GameNetworkSignIn::kSignedIn, 1, 0, 1, 0},    {GameNetworkSignIn::kSignedIn, 2, 0, 0, 1},
        {GameNetworkSignIn::kSignedIn, 3, 0, 0, 0},    {GameNetworkSignIn::kSignedIn, 0, 1, 0, 0},
        {GameNetworkSignIn::kNotSignedIn, 3, 1, 0, 0}, {GameNetworkSignIn::kLoginFailed, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + " answer " + std::to_string(c.answer));
        OptFixture f;
        f.net.init(GameNetwork::kProvider, {});
        f.net.login(true, {});
        f.engine.advance(1);
        // The network itself is logged in for every case, so it is this status in the game state
        // that decides what an answer does.
        f.gs.loggedInStatus = c.status;
        f.tap("Connect to game center");
        ASSERT_TRUE(f.engine.alerts.isOpen());
        // One name for the network everywhere: its button's, "Game Center".
        EXPECT_EQ(f.engine.alerts.top()->title, "Game Center");
        EXPECT_NE(f.engine.alerts.top()->message.find("Game Center"), std::string::npos);
        EXPECT_EQ(f.engine.alerts.top()->buttons, (std::vector<std::string>{"Achievements", "High Score", "Exit"}));
        f.engine.alerts.answer(c.answer);
        EXPECT_EQ(f.signIns, c.signIns);
        EXPECT_EQ(f.net.achievementsShown(), c.achievementScreens);
        EXPECT_EQ(f.net.leaderboardsShown(), c.leaderboardScreens);
    }
}

TEST(OptionsGameNetwork, ItsScreensListWhatTheNetworkHoldsAndCloseOnATap) {
    OptFixture f;
    f.net.init(GameNetwork::kProvider, {});
    f.net.login(true, {});
    f.net.setHighScore(GameNetwork::kHighScore, 4321);
    f.net.unlockAchievement("10_foxes");
    // Lets the network's answers arrive before its screens are opened.
    f.engine.advance(1);
    f.gs.loggedInStatus = GameNetworkSignIn::kSignedIn;
    // A panel that is not open gives an empty list, so a later has() fails plainly instead of
    // crashing.
    auto texts = [&](const char* panel) {
        std::vector<std::string> out;
        if (auto* g = dynamic_cast<Group*>(f.find(panel)))
            for (const auto& c : g->children())
                if (auto* t = dynamic_cast<Text*>(c.get())) out.push_back(t->text);
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    f.tap("Connect to game center");
    f.engine.alerts.answer(2);
    EXPECT_TRUE(has(texts("network leaderboard"), "Your best: 4321"));
    // The centre of the 960 by 640 screen. The panel has to go before the button is used again,
    // since taps are sent by position and the panel would take them.
    f.engine.input.tap(480, 320);
    EXPECT_EQ(f.find("network leaderboard"), nullptr);
    f.tap("Connect to game center");
    f.engine.alerts.answer(1);
    EXPECT_TRUE(has(texts("network achievements"), "Hunter: Ten foxes down, yay!"));
    EXPECT_TRUE(has(texts("network achievements"), "Game Center: Achievements"));
}

TEST(OptionsCredits, SlidesDownOnceAndBackUpOnATap) {
    OptFixture f;
    f.tap("Credits");
    ASSERT_TRUE(f.scene().creditsOpen());
    f.tap("Credits");  // covered by the panel, and ignored while it is open in any case
    ASSERT_EQ(f.all("credits").size(), 1u);
    auto* panel = dynamic_cast<Group*>(f.find("credits"));
    ASSERT_NE(panel, nullptr);
    // One full screen height above its place, and so out of sight; the slide brings it down to 0.
    EXPECT_EQ(panel->y, -640);

    std::vector<std::string> lines;
    std::string hint;
    // Only the chosen side of the conditional runs, so the hint goes into `hint` and adds no entry
    // to `lines`, which keeps the count below exact.
    for (const auto& c : panel->children())
        if (auto* t = dynamic_cast<Text*>(c.get())) (t->name == "credits hint" ? hint : lines.emplace_back()) = t->text;
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[0], "CREDITS:");
    // Each line whole, wrapped where its column ends (the blanks and the breaks left out).
    auto letters = [](std::string s) {
        std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
        return s;
    };
    // The same address the fixture gave to the hooks, otherwise the line that carries it would
    // differ. The panel has one text more, the "CREDITS:" heading, hence the shift by 1 between
    // the two lists.
    const auto credited = creditLines("https://quillhaven.example/");
    ASSERT_EQ(credited.size() + 1, lines.size());
    for (size_t i = 0; i < credited.size(); ++i) EXPECT_EQ(letters(lines[i + 1]), letters(credited[i])) << credited[i];
    EXPECT_EQ(lines[2], "Quillhaven : Yardwatch");
    EXPECT_EQ(lines[20], "Time Sound ( Steampunk world ):");
    EXPECT_EQ(lines[32], " ");
    EXPECT_NE(hint.find("close"), std::string::npos) << "the panel says how it goes away";
    // Credits for players: no file paths or notes for developers.
    for (const auto& l : lines) {
        SCOPED_TRACE(l);
        if (l.find("http") != std::string::npos) continue;  // the studio's address is for players
        for (const char* dev : {"/", ".py", "git", "tools", "repository"}) EXPECT_EQ(l.find(dev), std::string::npos);
    }

    f.engine.advance(1040);
    EXPECT_DOUBLE_EQ(panel->y, 0);
    EXPECT_DOUBLE_EQ(panel->alpha, 1.0) << "a solid panel";
    // The closing slide takes as long as the opening one: after 500 the panel still counts as
    // open, and after 540 more, 1040 in all, it is gone.
    f.engine.input.tap(480, 320);
    f.engine.advance(500);
    EXPECT_TRUE(f.scene().creditsOpen()) << "closed only once it is gone";
    f.engine.advance(540);
    EXPECT_EQ(f.find("credits"), nullptr);
    EXPECT_FALSE(f.scene().creditsOpen());
    f.tap("Credits");
    EXPECT_TRUE(f.scene().creditsOpen()) << "the button works again";

    // Escape closes the credits, the topmost thing, and is not left to leave the screen; once
    // they are gone it goes on to the back key's rule.
    f.engine.advance(1040);
    // The key call returns true when something used the key. With the credits gone the same key
    // returns false, so the same press has two outcomes.
    EXPECT_TRUE(f.engine.key(KeyEvent{"back"}));
    f.engine.advance(1040);
    EXPECT_FALSE(f.scene().creditsOpen());
    EXPECT_EQ(f.find("credits"), nullptr);
    EXPECT_FALSE(f.engine.key(KeyEvent{"back"}));
    // Enter closes them too: the panel has nothing else to press.
    f.tap("Credits");
    f.engine.advance(1040);
    EXPECT_TRUE(f.engine.key(KeyEvent{"enter"}));
    f.engine.advance(1040);
    EXPECT_FALSE(f.scene().creditsOpen());
}

// The buttons stand evenly about the centre at 480: at 300 and 660 in worlds 1 to 3, and at 280
// and 680 in world 4. Both rows are checked, sound first.
TEST(OptionsScreen, PlusAndMinusSitFurtherOutInTheCemetery) {
    for (int world : {1, 2, 3, 4}) {
        SCOPED_TRACE(world);
        OptFixture f(1, 1, world);
        const double reach = world == 4 ? 200 : 180;
        for (size_t row = 0; row < 2; ++row) {
            EXPECT_DOUBLE_EQ(f.all("Sub").at(row)->x, 480 - reach);
            EXPECT_DOUBLE_EQ(f.all("Add").at(row)->x, 480 + reach);
        }
    }
}

}  // namespace
}  // namespace qh
