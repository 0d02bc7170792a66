/*
 * Checks application start-up from what it finds in the documents folder: no settings, stored
 * settings, damaged settings, and a game network that accepts or refuses. The first five tests
 * seed that folder or choose the network's behaviour, call the fixture's start(), and then look at
 * the game state, audio, alerts, scenes and files left behind. The last one runs the whole
 * application through the hardening helpers and drives sign-in from the options scene. Time passes
 * only through engine.advance(), so a delayed answer arrives when a test moves the clock.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/app.h"
#include "app_fixture.h"
#include "hardening/hardening_fixture.h"
#include "services/gamenet/gameNetworkSignIn.h"
#include "engine/core/log.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/files/atomicFile.h"
#include "services/gamenet/gameNetwork.h"
#include "tests/support/printers.h"

namespace qh {
namespace {

// Files a test wants start-up to find must be written between constructing this and calling
// start(). The app holds on to services declared above it, and members are destroyed in reverse
// order, so app has to stay the last one: it goes before net, analytics and config.
struct StartFixture : test::AppFixture {
    Config config;
    // The clock always answers the epoch, which keeps the analytics output independent of when the
    // test runs.
    Analytics analytics{docs, [] { return std::chrono::system_clock::time_point{}; }};
    GameNetworkOptions netOptions;
    std::unique_ptr<GameNetwork> net;
    std::unique_ptr<App> app;

    StartFixture() { config.applyText("analytics_key = ABCDEFGHIJ0123456789\n", "test", Config::Source::ResourceFile); }
    // The options are filled in before the network is built from them, and the network exists
    // before the app that is handed a reference to it. The single millisecond at the end runs what
    // start-up leaves for the next step, yet is too short for the sign-in to be answered.
    void start(bool failInit = false, bool failLogin = false) {
        netOptions.documentsDir = docs;
        netOptions.failInit = failInit;
        netOptions.failLogin = failLogin;
        net = std::make_unique<GameNetwork>(engine.timers, netOptions);
        app = std::make_unique<App>(AppServices{engine, sheets, save, config, analytics, *net});
        app->start();
        engine.advance(1);
    }
    // Valid only after start(); until then app is null.
    GameState& state() { return app->gs; }
    // A missing file gives an empty string, just as an empty file does, so a test that cares about
    // the difference must check existence separately.
    std::string read(const std::string& name) {
        std::ifstream in(docs / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST(StartUpTest, FirstStartWritesDefaultsAndAsksAboutSound) {
    StartFixture f;
    f.start();
    EXPECT_TRUE(f.state().isFirst);
    auto stored = f.save.loadTable("settings.json");
    ASSERT_TRUE(stored);
    EXPECT_EQ(settingsFromJson(*stored), defaultSettings());
    ASSERT_TRUE(f.engine.alerts.isOpen());
    EXPECT_EQ(f.engine.alerts.top()->title, "Quillhaven");
    EXPECT_EQ(f.engine.alerts.top()->message, "Play sounds?");
    EXPECT_EQ(f.engine.alerts.top()->buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(f.engine.scenes.current(), "") << "the menu waits for the answer";
    EXPECT_FALSE(f.audio.isChannelPlaying(1));
    // Buttons are counted from 1, so 2 is "No" in the list checked above.
    f.engine.alerts.answer(2);
    f.engine.advance(1);
    EXPECT_TRUE(f.state().muted);
    // Answering "No" mutes the game but the music is still started on channel 1. A start with
    // muted already stored differs: there nothing plays and no channel is recorded.
    EXPECT_EQ(f.state().backgroundMusicChannel, 1);
    EXPECT_EQ(f.audio.soundOn(1), f.state().backgroundMusic);
    EXPECT_EQ(f.audio.loopsOn(1), -1);
    EXPECT_EQ(f.engine.scenes.current(), "menu");
    // The analytics event names the platform, then language and country written together.
    EXPECT_NE(f.read("analytics.log").find("Linux enUS"), std::string::npos);
}

TEST(StartUpTest, LaterStartCopiesTheStoredFieldsAndGoesStraightToTheMenu) {
    StartFixture f;
    Settings stored = defaultSettings();
    stored.cash = 555;
    stored.gamestyle = 3;
    stored.musicVolume = 0.25;
    stored.worlds = "1011";
    stored.powers["Nuke"].level = 4;
    ASSERT_TRUE(f.save.saveTable(toJson(stored), "settings.json"));
    f.start();
    EXPECT_FALSE(f.state().isFirst);
    EXPECT_FALSE(f.engine.alerts.isOpen());
    EXPECT_EQ(f.engine.scenes.current(), "menu");
    EXPECT_EQ(f.state().cash, 555);
    EXPECT_EQ(f.state().powers["Nuke"].level, 4);
    EXPECT_TRUE(f.state().IsUnlocked(3));
    // World 3 selects the "_z" sheets, whereas the Classic world loads "graph/tmap1.png". The
    // paths therefore show that the stored gamestyle was applied before the sheets were chosen.
    EXPECT_EQ(f.state().sheet->path, "graph/tmap1_z.png");
    EXPECT_EQ(f.state().sheet2->path, "graph/tmap3_z.png");
    EXPECT_EQ(f.state().emask->path, "graph/terenmaska.png");
    EXPECT_EQ(f.audio.soundOn(1), f.state().backgroundMusic);
    EXPECT_DOUBLE_EQ(f.audio.getVolume(1), 0.25);
    EXPECT_EQ(f.audio.pathOf(f.state().soundStash["1"]), "/res/soundsWithBooost/D4.mp3");
    EXPECT_EQ(f.audio.pathOf(f.state().soundStash["8"]), "/res/soundsWithBooost/D5.mp3");
    EXPECT_EQ(f.state().lifes, 3);
    EXPECT_DOUBLE_EQ(f.state().sX, 480);
    EXPECT_DOUBLE_EQ(f.state().sY, 320);
}

TEST(StartUpTest, MutedStartPlaysNoMusicAndMissingWorldIsClassic) {
    StartFixture f;
    auto rec = toJson(defaultSettings());
    rec["muted"] = true;
    // Editing the JSON rather than a Settings value makes it possible to leave the key out
    // altogether, and start-up must then fall back to gamestyle 1.
    rec.erase("gamestyle");
    ASSERT_TRUE(f.save.saveTable(rec, "settings.json"));
    f.start();
    EXPECT_EQ(f.state().gamestyle, 1);
    EXPECT_EQ(f.state().sheet->path, "graph/tmap1.png");
    EXPECT_FALSE(f.audio.isChannelPlaying(1));
    EXPECT_FALSE(f.state().backgroundMusicChannel);
    EXPECT_EQ(f.engine.scenes.current(), "menu");
}

TEST(StartUpTest, DamagedSettingsAreKeptAsideAndReplacedByTheDefaults) {
    for (const std::string content : {"not base64 at all {{{", "eyJjYXNoIjoi", ""}) {
        SCOPED_TRACE(content);
        // A new fixture for each content, so that the count of kept files below starts from
        // nothing.
        StartFixture f;
        { std::ofstream(f.docs / "settings.json") << content; }
        // The braces around the stream above close it, so the content is on disk before start-up
        // reads it.
        f.start();
        EXPECT_TRUE(f.state().isFirst);
        const auto kept = keptAside(f.docs / "settings.json");
        // An empty settings file also counts as damaged, not as absent: it too must leave one kept
        // copy. The check is fatal because front() needs an element.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(f.read(kept.front().filename().string()), content) << "what the player had is kept";
        auto stored = f.save.loadTable("settings.json");
        ASSERT_TRUE(stored);
        EXPECT_EQ(settingsFromJson(*stored), defaultSettings());
    }
}

TEST(StartUpTest, GameNetworkSignInStates) {
    struct Case {
        bool failInit, failLogin;
        // The loggedInStatus expected once the network has answered: 2 after a login, 3 after a
        // refused one. When initialising fails no login is tried, so it stays 0 and only two lines
        // are logged.
        int status;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {false, false, 2,
         {"initialising google play", "initCallback: Google play initialised, calling login",
          "google play logged in ok"}},
        {false, true, 3,
         {"initialising google play", "initCallback: Google play initialised, calling login",
          "google play login failed"}},
        {true, false, 0, {"initialising google play", "initCallback error: Google play initialised"}},
    };
    for (const auto& c : cases) {
        StartFixture f;
        // Capturing begins before start() so that the first sign-in line cannot be missed.
        LogCapture cap;
        f.start(c.failInit, c.failLogin);
        EXPECT_EQ(f.state().loggedInStatus, 0) << "the network has not answered yet";
        f.engine.advance(1000);
        EXPECT_EQ(f.state().loggedInStatus, c.status);
        // Keeps the log lines that equal an expected one, in logged order, and skips unrelated
        // output. The comparison then fails on a missing, repeated or misplaced line: a login line
        // logged twice would give four entries against three.
        std::vector<std::string> seen;
        for (const auto& l : cap.lines())
            for (const auto& want : c.lines)
                if (l == want) seen.push_back(l);
        EXPECT_EQ(seen, c.lines);
    }
}

// The whole game on its real sheets, its network made to refuse every login by the documents
// folder's configuration: the sign-in at start-up fails quietly, and one the player asks for
// from the options (an answer to the network's question while not signed in) says that it
// failed, every time it is asked. A network that signs in says nothing and shows its screen.
TEST(StartUpTest, ASignInThePlayerAskedForSaysWhenItFailed) {
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "the network refuses" : "the network signs in");
        auto docs = hardening::freshDir("signin");
        // The file has to be there before AppRun is built on the folder; without it the network
        // signs in.
        if (fail) hardening::writeFile(docs / "quillhaven.conf", "gamenet_fail_login = true\n");
        {
            hardening::AppRun run(docs, 7);
            hardening::Screen screen(run.engine);
            run.app.start();
            // The limit of five keeps an alert that reopens after every answer from hanging the
            // test.
            for (int i = 0; i < 5 && run.engine.alerts.isOpen(); ++i) run.engine.alerts.answer(1);  // sounds
            run.engine.advance(2000);
            // A refused sign-in at start-up says nothing of it.
            EXPECT_EQ(run.gs().loggedInStatus, fail ? GameNetworkSignIn::kLoginFailed : GameNetworkSignIn::kSignedIn);
            EXPECT_FALSE(run.engine.alerts.isOpen());
            run.engine.scenes.gotoScene(scenes::optmenu);
            run.engine.advance(2000);
            ASSERT_EQ(run.current(), scenes::optmenu);
            // The second round shows that the failure is reported again, though the status already
            // says the login failed.
            for (int ask = 0; ask < 2; ++ask) {
                ASSERT_TRUE(screen.tapNamed("Connect to game center"));
                ASSERT_TRUE(run.engine.alerts.isOpen());
                ASSERT_EQ(run.engine.alerts.top()->title, "Game Center");
                run.engine.alerts.answer(1);  // "Achievements": not signed in, it signs in first
                run.engine.advance(1000);
                if (!fail) {
                    EXPECT_FALSE(run.engine.alerts.isOpen()) << "signed in, the network's own screen opens";
                    EXPECT_NE(screen.named("network achievements"), nullptr);
                    // One ask is enough here, as the network's screen is now open.
                    break;
                }
                ASSERT_TRUE(run.engine.alerts.isOpen()) << "ask " << ask << ": the failure went unsaid";
                EXPECT_EQ(run.engine.alerts.top()->title, "Game Center");
                EXPECT_EQ(run.engine.alerts.top()->message, kSignInFailed);
                EXPECT_EQ(run.engine.alerts.top()->buttons, (std::vector<std::string>{"OK"}));
                EXPECT_EQ(run.gs().loggedInStatus, GameNetworkSignIn::kLoginFailed);
                // The alert is dismissed and given time to go, leaving the options scene clear for
                // the next tap.
                run.engine.alerts.answer(1);
                run.engine.advance(500);
                EXPECT_FALSE(run.engine.alerts.isOpen());
                EXPECT_EQ(run.current(), scenes::optmenu);
            }
        }
        // The inner block has ended the run by now, so nothing of the application still uses the
        // folder being removed.
        std::filesystem::remove_all(docs);
    }
}

}  // namespace
}  // namespace qh
