/*
 * Drives the game state of an AppFixture directly and checks what its methods leave in memory, in
 * the settings file and on the audio channels. Each test builds its own fixture, so nothing set in
 * one reaches the next. World data is reached by setting gamestyle and then calling
 * changeGameStyle, which loads the sheets, sounds, tints and fonts or returns false. The mute
 * tests add scenes and two pieces of music on top, because mute and unmute behave differently in
 * the menu and in a running game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/app_fixture.h"
#include "app/sceneFlow.h"
#include "engine/core/log.h"
#include "state/replayHooks.h"

namespace qh {
namespace {

TEST(GameStateTest, WorldUnlockString) {
    test::AppFixture f;
    struct Case {
        std::string worlds;
        int n;
        bool open;
    };
    // The digit at position n - 1 decides, and only '1' opens: "1010" opens world 3 through its
    // third character, while the 'x' in "1x11" keeps world 2 shut. World 1 is open whatever the
    // string says, even when it is empty or "0000". A string too short for the world ("11" for 3)
    // counts as locked, and so do the numbers 0, 5 and -1 even with "1111".
    const Case cases[] = {{"1000 ", 1, true}, {"", 1, true},     {"0000", 1, true},  {"1000 ", 2, false},
                          {"1010", 3, true},  {"1011", 4, true}, {"", 3, false},     {"1111", 0, false},
                          {"1111", 5, false}, {"11", 3, false},  {"1x11", 2, false}, {"1111", -1, false}};
    for (const auto& c : cases) {
        f.gs.worlds = c.worlds;
        EXPECT_EQ(f.gs.IsUnlocked(c.n), c.open) << "\"" << c.worlds << "\" world " << c.n;
    }
}

TEST(GameStateTest, UnlockWorldStoresFourCharactersAndOnlyThatField) {
    test::AppFixture f;
    auto stored = toJson(defaultSettings());
    stored["cash"] = 777;  // set elsewhere, must survive the write-back
    ASSERT_TRUE(f.save.saveTable(stored, "settings.json"));
    f.gs.worlds = "1000 ";
    // Differs from the 777 in the file, so writing back the whole in-memory state would be caught
    // as a 5 there.
    f.gs.cash = 5;
    f.gs.unlockWorld(3);
    // The third character becomes 1 and the trailing space of the five-character string is
    // dropped.
    EXPECT_EQ(f.gs.worlds, "1010");
    auto file = f.save.loadTable("settings.json");
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["worlds"], "1010");
    EXPECT_EQ((*file)["cash"], 777);
    f.gs.worlds = "1000 ";
    // World 1 is already open, yet the string is still trimmed to four characters.
    f.gs.unlockWorld(1);
    EXPECT_EQ(f.gs.worlds, "1000");
}

TEST(GameStateTest, ColourNamesAndDistinctTints) {
    test::AppFixture f;
    // Colour numbers run from 1 to 8; the numbers just outside give an empty result instead of a
    // name.
    EXPECT_FALSE(f.gs.getColors(0));
    EXPECT_FALSE(f.gs.getColors(9));
    EXPECT_EQ(f.gs.getColors(5), "cyan");
    EXPECT_EQ(f.gs.getColors(1), "red");
    EXPECT_EQ(f.gs.getColors(8), "black");
    for (int world = 1; world <= 4; ++world) {
        // Equal tints collapse into one entry of the set, so a size of 8 proves that no two
        // colours of a world share the same r, g and b.
        std::set<std::tuple<int, int, int>> seen;
        for (const auto& [name, t] : worldTints(world)) seen.insert({t.r, t.g, t.b});
        EXPECT_EQ(seen.size(), 8u) << "world " << world;
    }
    EXPECT_EQ(worldTints(2).at("red"), (Tint{255, 252, 255}));
    EXPECT_EQ(worldTints(4).at("white"), (Tint{1, 1, 1}));
}

TEST(GameStateTest, RestartPutsTheStartingValuesBack) {
    test::AppFixture f;
    // These values are moved off their starting ones first, so the checks after restart cannot
    // pass on fields it never touched.
    f.gs.lifes = 0;
    f.gs.score = 1234;
    f.gs.waveCount = 9;
    f.gs.koniec = true;
    f.gs.flawless = false;
    f.gs.showViewOn = true;
    f.gs.foxes.resize(3);
    f.gs.cash = 999;  // persisted: not a game value
    f.gs.restart();
    EXPECT_EQ(f.gs.lifes, 3);
    EXPECT_EQ(f.gs.score, 0);
    EXPECT_EQ(f.gs.waveCount, 1);
    EXPECT_EQ(f.gs.spawnTime, 1800);
    EXPECT_EQ(f.gs.roundTime, 30000);
    EXPECT_EQ(f.gs.timePoints, 3000);
    EXPECT_EQ(f.gs.lspeed, 2000);
    EXPECT_FALSE(f.gs.koniec);
    EXPECT_TRUE(f.gs.flawless);
    EXPECT_FALSE(f.gs.showViewOn);
    EXPECT_TRUE(f.gs.foxes.empty());
    EXPECT_EQ(f.gs.cash, 999);
}

// The guided first game comes only to a player's own game that has not had it: never while a
// replay is watched (its stored values may well say "not done"), never in a run without it.
TEST(GameStateTest, TheGuideIsDueOnlyInAPlayersGameBeforeItIsDone) {
    // A stub in which only watching() varies; the other hooks do nothing, and gameEnding answers
    // false.
    struct Watching final : ReplayHooks {
        bool on = false;
        void gameStarting() override {}
        bool gameEnding(const char*) override { return false; }
        void progressSaved() override {}
        bool watching() const override { return on; }
    };
    struct Case {
        bool tutorial, noGuide, replayWatched, due;
    };
    // The first row is the only one where the guide is due. Each other row turns on a single flag,
    // which shows that each of the three is enough to hold the guide back.
    const Case cases[] = {{false, false, false, true},
                          {true, false, false, false},
                          {false, true, false, false},
                          {false, false, true, false}};
    for (const Case& c : cases) {
        test::AppFixture f;
        Watching hooks;
        hooks.on = c.replayWatched;
        f.gs.replays = &hooks;
        f.gs.tutorial = c.tutorial;
        f.gs.noGuide = c.noGuide;
        EXPECT_EQ(f.gs.guideDue(), c.due) << c.tutorial << c.noGuide << c.replayWatched;
        // hooks is declared after f and so is destroyed before it; clearing the pointer keeps the
        // game state from holding a dead object while the fixture is torn down.
        f.gs.replays = nullptr;
    }
}

TEST(GameStateTest, WorldSwitchReplacesSoundsAndKeepsTheOldThirdSheet) {
    test::AppFixture f;
    f.gs.gamestyle = 3;
    ASSERT_TRUE(f.gs.changeGameStyle());
    // Remembered so that the next switch can be checked for leaving this very sheet in place.
    const SheetPtr winterSymbols = f.gs.sheet2;
    ASSERT_TRUE(winterSymbols);
    EXPECT_EQ(winterSymbols->path, "graph/tmap3_z.png");
    EXPECT_EQ(f.audio.pathOf(f.gs.soundStash["GooseSquadron"]), "/res/soundsWithBooost/kruki.mp3");
    EXPECT_EQ(f.gs.colors.at("red"), (Tint{254, 255, 255}));

    f.gs.gamestyle = 2;
    ASSERT_TRUE(f.gs.changeGameStyle());
    EXPECT_EQ(f.gs.sheet2, winterSymbols) << "Steampunk has no third sheet: Winter's stays";
    EXPECT_EQ(f.gs.sI2, winterSymbols);
    EXPECT_EQ(f.gs.sheet->path, "graph/tmap1_s.png");
    EXPECT_EQ(f.gs.sheet1->path, "graph/tmap2_s.png");
    EXPECT_EQ(f.gs.shopSheet->path, "graph/tmap_store.png");
    const std::map<std::string, std::string> want{{"BulletTime", "steampunk_czas.mp3"},
                                                  {"GooseSquadron", "gesiSteampunk.mp3"},
                                                  {"HenGuard", "kurnik.mp3"},
                                                  {"Frenzy", "frenzy Steampunk2.mp3"},
                                                  {"Nuke", "atom.mp3"}};
    for (const auto& [key, file] : want)
        EXPECT_EQ(f.audio.pathOf(f.gs.soundStash[key]), "/res/soundsWithBooost/" + file) << key;
    EXPECT_EQ(f.audio.pathOf(f.gs.backgroundMusic2), "/res/soundsWithBooost/Steampunk.mp3");
    EXPECT_EQ(f.gs.font, "Lavanderia-Sturdy");
    EXPECT_EQ(f.gs.font2, "Cambria Italic");
    EXPECT_EQ(f.gs.device, "IOS");

    // Changed on the living fixture: device was "IOS" after the last switch, so "Android" below
    // shows that the platform is looked up again at a later switch.
    f.system.platform = "Android";
    f.gs.gamestyle = 4;
    ASSERT_TRUE(f.gs.changeGameStyle());
    EXPECT_EQ(f.gs.sheet2->path, "graph/tmap3_c.png");
    EXPECT_EQ(f.gs.fontColor, (Tint{255, 255, 255}));
    EXPECT_EQ(f.gs.font, "LavanderiaSturdy");
    EXPECT_EQ(f.gs.font2, "Cambria");
    EXPECT_EQ(f.gs.device, "Android");
}

TEST(GameStateTest, WorldWhoseSheetsFailKeepsDrawingWithTheOldOnes) {
    test::AppFixture f;
    ASSERT_TRUE(f.gs.changeGameStyle());
    const SheetPtr classic = f.gs.sheet;
    // One missing sheet is enough to make the whole switch to world 3 fail.
    f.sheets.missing = {"graph/tmap1_z.png"};
    f.gs.gamestyle = 3;
    LogCapture cap;
    EXPECT_FALSE(f.gs.changeGameStyle());
    EXPECT_EQ(f.gs.sheet, classic);
    EXPECT_TRUE(cap.contains("world 3"));
}

// Mute and unmute, in the menu and in the game, on the channels the game uses.
struct MuteFixture : test::AppFixture {
    MuteFixture() {
        registerScenes(gs);
        gs.backgroundMusic = audio.loadStream("/res/soundsWithBooost/#ambient#.mp3");
        gs.changeGameStyle();
        // The two volumes differ so that the tests can tell the music channel, set to 0.5, from
        // the sound channels, set to 0.75.
        gs.musicVolume = 0.5;
        gs.soundVolume = 0.75;
    }
    // Counts the starts in the audio call log; comparing it before and after a call tells a resume
    // from a new start.
    long playCount() const {
        return std::count_if(audio.calls().begin(), audio.calls().end(), [](const AudioCall& c) { return c.op == "play"; });
    }
    void goTo(const char* name) {
        engine.scenes.gotoScene(name);
        engine.advance(1);
    }
};

TEST(GameStateTest, MuteInTheMenuRestartsTheMenuMusicOnUnmute) {
    MuteFixture f;
    f.goTo("menu");
    PlayOptions loop;
    loop.channel = 1;
    loop.loops = -1;
    f.audio.play(f.gs.backgroundMusic, loop);
    f.gs.backgroundMusicChannel = 1;
    f.gs.mute();
    EXPECT_TRUE(f.gs.muted);
    for (int ch = 1; ch <= 32; ++ch) ASSERT_EQ(f.audio.getVolume(ch), 0) << ch;
    // In the menu muting forgets the channel although the music still runs on it; during a game
    // the channel number is kept.
    EXPECT_FALSE(f.gs.backgroundMusicChannel);
    EXPECT_TRUE(f.audio.isChannelPlaying(1)) << "muting keeps the music running, silent";
    f.gs.mute();  // muted already: nothing
    f.gs.unmute();
    EXPECT_FALSE(f.gs.muted);
    EXPECT_EQ(f.audio.soundOn(1), f.gs.backgroundMusic);
    EXPECT_EQ(f.audio.loopsOn(1), -1);
    EXPECT_DOUBLE_EQ(f.audio.getVolume(1), 0.5);
    for (int ch = 2; ch <= 32; ++ch) ASSERT_DOUBLE_EQ(f.audio.getVolume(ch), 0.75) << ch;
    // The length of the call log stands for all audio activity: if it has not grown, the second
    // unmute touched no channel.
    const size_t calls = f.audio.calls().size();
    f.gs.unmute();  // not muted: nothing
    EXPECT_EQ(f.audio.calls().size(), calls);
}

TEST(GameStateTest, MuteDuringAGameBringsTheGameMusicBackWhereItWas) {
    MuteFixture f;
    f.goTo("scene");
    PlayOptions loop;
    loop.channel = 1;
    loop.loops = -1;
    f.audio.play(f.gs.backgroundMusic2, loop);
    f.gs.backgroundMusicChannel = 1;
    f.gs.mute();
    EXPECT_EQ(f.gs.backgroundMusicChannel, 1);
    f.audio.pause(1);  // the pause menu paused it meanwhile
    const auto plays = f.playCount();
    f.gs.unmute();
    EXPECT_EQ(f.playCount(), plays) << "resumed, not started again";
    EXPECT_TRUE(f.audio.isChannelPlaying(1));
    EXPECT_EQ(f.audio.soundOn(1), f.gs.backgroundMusic2);

    // Music stopped rather than paused leaves the channel idle: unmute starts it afresh.
    f.gs.mute();
    f.audio.stop(1);
    f.gs.unmute();
    EXPECT_TRUE(f.audio.isChannelPlaying(1));
    EXPECT_EQ(f.audio.soundOn(1), f.gs.backgroundMusic2);

    // With no music channel at all, unmuting in the game starts the game music and remembers 1.
    f.gs.mute();
    f.audio.stop(1);
    // The channel was still remembered in the step before; emptying it here makes unmute fall back
    // to channel 1.
    f.gs.backgroundMusicChannel.reset();
    f.gs.unmute();
    EXPECT_EQ(f.gs.backgroundMusicChannel, 1);
    EXPECT_EQ(f.audio.soundOn(1), f.gs.backgroundMusic2);
}

}  // namespace
}  // namespace qh
