// The desktop wiring of both rewards, as the application builds it from its configuration: the
// sign-in pages open in the "system browser" (the fake system records them), the test plays the
// browser with real HTTP requests, and the return lands on the game's own loopback listener.
// The services are the fakes on loopback that verify every request.

#include <gtest/gtest.h>

#include <chrono>

#include "game/game_fixture.h"
#include "services/config/config.h"
#include "services/http/loopbackServer.h"
#include "social/fakeFacebook.h"
#include "social/fakeTwitter.h"
#include "social/sharing.h"
#include "tests/support/printers.h"
#include "tests/support/world.h"

namespace qh::test {
namespace {

int freePort() {
    http::LoopbackServer probe([](const http::ServerRequest&) { return http::ServerResponse{}; });
    const int port = probe.start(0);
    probe.stop();
    return port;
}

TEST(Sharing, TwitterPageMarkerIsTheServiceHost) {
    const struct {
        const char* base;
        const char* marker;
    } cases[] = {
        {"https://api.twitter.com", "twitter.com"},
        {"http://localhost:8781", "localhost:8781"},
        {"http://127.0.0.1:9/v1", "127.0.0.1:9"},
        {"", "twitter"},
    };
    for (const auto& c : cases) EXPECT_EQ(twitterPageMarker(c.base), c.marker) << c.base;
}

struct Desktop : World {
    const std::string twCallback = "http://127.0.0.1:" + std::to_string(freePort()) + "/twitter/callback";
    const std::string fbRedirect = "http://127.0.0.1:" + std::to_string(freePort()) + "/facebook/callback";
    twfake::FakeTwitter twitter;
    fbfake::FakeFacebook facebook{"100000000000042", fbRedirect};
    Config config;
    std::unique_ptr<Sharing> sharing;
    http::HttpClient browser;

    Desktop()
        : World(WorldOptions{.tag = "sharing"}) {
        system.resources = QH_SOURCE_DIR;
        static_cast<Settings&>(gs) = defaultSettings();
        save.saveTable(gs.settingsRecord(), settingsFile);
        twitter.callback = twCallback;
        // The real clock signs these requests.
        twitter.timestampOk = [](const std::string& t) {
            const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
            return std::llabs(std::stoll(t) - now) < 300;
        };
        config.applyText("twitter_api_base = " + twitter.base() + "\ntwitter_callback_url = " + twCallback +
                             "\ntwitter_consumer_key = " + twfake::kConsumerKey +
                             "\ntwitter_consumer_secret = " + twfake::kConsumerSecret +
                             "\nfacebook_app_id = 100000000000042\nfacebook_dialog_base = " + facebook.base() +
                             "\nfacebook_graph_base = " + facebook.base() + "\nfacebook_redirect_url = " + fbRedirect +
                             "\nstore_link = https://play.example/q\n",
                         "test", Config::Source::DocumentsFile);
        sharing = std::make_unique<Sharing>(engine, gs, config);
    }
    ~Desktop() {
        sharing.reset();
    }
    // The browser goes to an address and, like a browser, follows one redirect there.
    http::Response visit(const std::string& url) {
        http::Request r;
        r.url = url;
        r.timeoutMs = 5000;
        return browser.perform(r);
    }
    nlohmann::json stored() { return *save.loadTable(settingsFile); }
};

TEST(Sharing, TwitterThroughTheSystemBrowserAndTheLoopbackReturn) {
    Desktop d;
    d.sharing->tw.postTo();
    ASSERT_TRUE(twfake::settle(d.engine, d.sharing->twitter));  // the request token, from the client's worker
    ASSERT_EQ(d.system.openedUrls.size(), 1u) << "the authorization page opens in the browser";
    EXPECT_EQ(d.system.openedUrls[0], d.twitter.base() + "/oauth/authorize?oauth_token=" + d.twitter.requestToken(1));
    const http::Response back = d.visit(d.twCallback + "?oauth_token=" + d.twitter.requestToken(1) +
                                        "&oauth_verifier=" + d.twitter.verifier(1));
    EXPECT_EQ(back.status, 200);
    ASSERT_TRUE(twfake::runFor(d.engine, d.sharing->twitter, 200));
    EXPECT_EQ(d.gs.cash, 200);
    EXPECT_EQ(d.stored()["tw"], true);
    ASSERT_EQ(d.twitter.seen().size(), 3u);
    for (const auto& s : d.twitter.seen()) EXPECT_TRUE(s.signatureOk) << s.path;
}

TEST(Sharing, FacebookThroughTheSystemBrowserAndTheLoopbackReturn) {
    Desktop d;
    d.sharing->fb.postScreen();
    ASSERT_EQ(d.system.openedUrls.size(), 1u);
    const http::Response dialog = d.visit(d.system.openedUrls[0]);
    ASSERT_EQ(dialog.status, 302);
    EXPECT_EQ(d.visit(dialog.header("Location")).status, 200);
    d.engine.advance(40);  // the listener hands the return to the main thread
    fbfake::settle(d.engine, d.sharing->facebook);
    fbfake::settle(d.engine, d.sharing->facebook);
    ASSERT_EQ(d.facebook.uploads().size(), 1u);
    EXPECT_EQ(d.facebook.uploads()[0].filename, "Icon-72@2x.png");
    EXPECT_TRUE(d.facebook.allVerified());
    ASSERT_NE(d.engine.alerts.top(), nullptr);
    EXPECT_EQ(d.engine.alerts.top()->title, "Success");
    EXPECT_EQ(d.gs.cash, 200);
    EXPECT_EQ(d.stored()["fblogged"], true);
}

// A desktop without a browser: the opener gives up a moment after it was asked, and both
// rewards say so at once instead of waiting for a return that never comes. Nothing is paid.
TEST(Sharing, NoBrowserIsToldForFacebookAsForTwitter) {
    for (const bool onFacebook : {true, false}) {
        SCOPED_TRACE(onFacebook ? "Facebook" : "Twitter");
        Desktop d;
        d.system.noBrowser = true;
        if (onFacebook) {
            d.sharing->fb.postScreen();
        } else {
            d.sharing->tw.postTo();
            ASSERT_TRUE(twfake::settle(d.engine, d.sharing->twitter));
        }
        ASSERT_EQ(d.system.openedUrls.size(), 1u) << "the page was sent to the browser";
        d.engine.advance(100);  // the next frames look at the opener
        if (!onFacebook) {
            ASSERT_TRUE(twfake::runFor(d.engine, d.sharing->twitter, 200));
        }
        const AlertInfo* top = d.engine.alerts.top();
        ASSERT_NE(top, nullptr) << "the tap does not end in silence";
        if (onFacebook) {
            EXPECT_EQ(top->title, "ERROR");
            EXPECT_EQ(top->message, facebook::kNoBrowser);
        } else {
            EXPECT_EQ(top->title, "Twitter");
        }
        d.engine.alerts.answer(1);
        EXPECT_EQ(d.gs.cash, 100);
        EXPECT_NE(d.stored()["fblogged"], true);
        EXPECT_NE(d.stored()["tw"], true);
    }
}

}  // namespace
}  // namespace qh::test
