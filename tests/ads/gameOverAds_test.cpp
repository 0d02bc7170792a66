// Game over, as the desktop game puts itself together, asks our ad server for an ad once the
// reward message is dismissed, and only when no rating prompt is due.

#include <gtest/gtest.h>

#include <chrono>

#include "ads_fixture.h"
#include "app/app.h"
#include "state/settings.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "tests/support/printers.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"
#include "tests/support/sceneDriver.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"

namespace qh::test {
namespace {

// Each case runs a whole application on a virtual clock against a real loopback ad server, and the
// server's request log is the evidence of whether an ad was asked for.
TEST(GameOverAds, DismissedRewardBringsAHouseAdUnlessTheRatePromptIsDue) {
    struct Case {
        int gameplayedBefore;
        bool rated;
        bool adAsked;
    };
    // Only an unrated player with 3 games behind them gets the prompt: 0 games is too few, and
    // having rated already rules it out, so both of those cases expect an ad.
    const Case cases[] = {{0, false, true}, {3, true, true}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameplayedBefore);
        const fs::path dir = freshFolder("gameover");
        writeFile(dir / "ads/decision", "orrowick");
        writeFile(dir / "ads/descriptions/b.html", description(AdLine{}));
        writeFile(dir / "ads/pages/b1/index.html", adPage("market://details?id=x", 640, 110, "quillhaven-ad:close"));
        adserver::AdServer server({dir / "ads", "", ""});
        // The server must be running before the configuration is written, because its base URL
        // goes into ad_server_base.
        ASSERT_NE(server.start(), 0);

        AudioRecorder audio;
        FakeSystem system;
        system.documents = (dir / "docs").string();
        system.resources = QH_SOURCE_DIR;
        fs::create_directories(dir / "docs");
        Engine engine(audio, system, 7);
        engine.setWindowSize(1136, 640);
        SdlSheetLoader sheets{QH_SOURCE_DIR};
        Save save(dir / "docs");
        // The lookup passed here finds nothing for any name, so values set on the machine running
        // the test cannot leak in.
        Config config = Config::load(QH_SOURCE_DIR, dir / "docs", [](const std::string&) { return std::nullopt; });
        // Frames wait for the loopback answers, so the game's clock alone decides what is seen.
        config.applyText("ad_server_base = " + server.baseUrl() + "\nad_wait_for_answers = true\n", "test",
                         Config::Source::Environment);
        Analytics analytics(dir / "docs", [] { return std::chrono::system_clock::time_point{}; });
        GameNetwork net(engine.timers, GameNetworkOptions::fromConfig(config, (dir / "docs").string()));
        {
            // The inner block destroys the application before its documents folder is deleted and
            // before the services it was given.
            App app(AppServices{engine, sheets, save, config, analytics, net});
            app.start();
            engine.advance(1);
            while (engine.alerts.isOpen()) engine.alerts.answer(1);  // a first start's sound question
            engine.advance(2000);
            app.gs.gameplayed = c.gameplayedBefore;
            app.gs.rated = c.rated;
            Settings stored = app.gs;
            // Memory and the stored table get the same two values, so the outcome is the same
            // whichever of them is read.
            save.saveTable(toJson(stored), settingsFile);
            app.gs.score = 700;
            engine.scenes.gotoScene(scenes::gameOver);
            engine.advance(100);
            ASSERT_EQ(engine.scenes.current(), scenes::gameOver);
            // Stops here if no alert is open, since the next line reads through top().
            ASSERT_TRUE(engine.alerts.isOpen());
            EXPECT_EQ(engine.alerts.top()->title, "Congratulations!");
            EXPECT_TRUE(server.requests().empty());  // nothing before the player has read it
            engine.alerts.answer(1);
            engine.advance(1200);
            const bool asked = !server.requests().empty();
            EXPECT_EQ(asked, c.adAsked);
            if (c.adAsked) {
                EXPECT_EQ(server.requests().front(), "/addecision/3/");
                Node* view = SceneDriver(engine).find("webview", &engine.overlay());
                ASSERT_NE(view, nullptr);
                // The page is 640 by 110, and 110 / 640 = 0.171875. Stretched to the 1136 wide
                // window it is 195.25 high, so its centre rests at 640 - 97.625 = 542.375.
                EXPECT_DOUBLE_EQ(view->y, 640 - 1136 * 0.171875 / 2);  // the banner at rest on the bottom
            } else {
                // The prompt's title shows that it took the ad's place, which an empty request log
                // alone would not prove.
                EXPECT_EQ(engine.alerts.top()->title, "Rate Quillhaven");
            }
        }
        // With an error code passed in, a failed delete does not throw and so cannot fail the
        // test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

}  // namespace
}  // namespace qh::test
