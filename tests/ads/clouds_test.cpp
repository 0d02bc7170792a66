// The ad client against the local ad server over loopback: frames of the web views, the rules
// of the ad-view handler, push ads, the decision words, the video ad, the exit prompt, and
// servers that are down, talk nonsense or never answer.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ads_fixture.h"
#include "engine/core/log.h"

namespace qh::test {
namespace {

using Page = std::shared_ptr<webview::WebView>;

class CloudsTest : public AdsTest {};

TEST_F(CloudsTest, EachKindOfWebViewAdGetsItsFrameAndSlidesIntoSight) {
    const Letterbox& lb = f.engine.letterbox();
    ASSERT_DOUBLE_EQ(lb.whW, 1136);
    struct Case {
        const char* type;
        const char* w;
        const char* h;
        webview::Frame frame;
    };
    const Case cases[] = {
        // As wide as the whole screen, 0.171875 of that high, resting on its bottom edge.
        {"Banner", "640", "110", {lb.ox, 640 - 1136 * 0.171875, 1136, 1136 * 0.171875}},
        {"HTML5 Ad", "960", "640", {lb.ox, 0, 1136, 640}},
        {"3d ad", "480", "320", {lb.ox, 0, 1136, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        AdLine a;
        a.type = c.type;
        a.width = c.w;
        a.height = c.h;
        serve(a);
        startServer();
        showAd();
        ASSERT_EQ(clouds->adViews().size(), 1u);
        const Page v = clouds->adViews().front();
        EXPECT_DOUBLE_EQ(v->frame().left, c.frame.left);
        EXPECT_DOUBLE_EQ(v->frame().top, c.frame.top);
        EXPECT_DOUBLE_EQ(v->frame().width, c.frame.width);
        EXPECT_DOUBLE_EQ(v->frame().height, c.frame.height);
        EXPECT_EQ(v->reported, std::vector<std::string>{server->baseUrl() + "ads/b1/"});
        EXPECT_EQ(v->picturesShown(), 2);  // the ad and its close button, fetched from the server
        // It came in out of sight, and slides to its place in one second.
        f.engine.advance(500);
        EXPECT_GT(v->node().y, c.frame.top + c.frame.height / 2 + 1);
        f.engine.advance(600);
        EXPECT_DOUBLE_EQ(v->node().y, c.frame.top + c.frame.height / 2);
        EXPECT_DOUBLE_EQ(v->node().yScale, 1);
        EXPECT_EQ(clouds->AdLink(), a.link);
        v->removeSelf();
    }
    // The page uses its one picture twice (the ad and its close button): fetched once.
    EXPECT_EQ(server->requests(),
              (std::vector<std::string>{"/addecision/3/", "/adcountrynetwork/3/", "/ads/b1/", "/ads/b1/pic.png"}));
}

TEST_F(CloudsTest, PushAdFiresAfterItsAspectInSecondsAndHoldsOffTheNextFor280Seconds) {
    AdLine a;
    a.type = "Push Ad";
    a.width = "2";
    a.height = "60";  // 30 times as high as wide: 30 s
    a.image = "Hen Hop is free today!";
    a.link = "{{base}}ads/b1/";
    serve(a);
    startServer();
    showAd();
    EXPECT_EQ(clouds->lastPush(), 1);
    EXPECT_TRUE(clouds->adViews().empty());
    f.engine.advance(29999);
    EXPECT_TRUE(notifications.onScreen().empty());
    f.engine.advance(1);
    ASSERT_EQ(notifications.onScreen().size(), 1u);
    EXPECT_EQ(notifications.onScreen()[0].alert, "Hen Hop is free today!");
    EXPECT_EQ(notifications.onScreen()[0].custom.at("url"), server->baseUrl() + "ads/b1/");

    // A second push ad well inside the 280 000 ms is dropped; once they are over, one goes again.
    f.engine.advance(200000);
    showAd();
    EXPECT_EQ(notifications.scheduled(), 0u);
    f.engine.advance(280000 - 230000 - 1);
    EXPECT_EQ(clouds->lastPush(), 1);
    f.engine.advance(1);
    EXPECT_EQ(clouds->lastPush(), -1);
    showAd();
    EXPECT_EQ(notifications.scheduled(), 1u);
}

TEST_F(CloudsTest, OpenedPushAdShowsItsPageOverTheContentAndLeavesThroughTheStore) {
    AdLine a;
    a.type = "Push Ad";
    a.width = "1";
    a.height = "5";
    a.link = "{{base}}ads/b1/";
    const std::string store = "market://details?id=com.example.game";
    serve(a, "", adPage(store, 960, 640, kClose));
    startServer();
    showAd();
    f.engine.advance(5000);
    ASSERT_EQ(notifications.onScreen().size(), 1u);
    // The player clicks the toast at the top of the screen.
    tap(480, notify::ToastNotifications::kHeight / 2 + 12);
    settle();
    const Page v = clouds->pushView();
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->frame().width, 960);
    EXPECT_DOUBLE_EQ(v->frame().height, 640);
    EXPECT_EQ(v->loaded, std::vector<std::string>{server->baseUrl() + "ads/b1/"});
    // While it is open another opened notification opens nothing more.
    clouds->onNotification(notify::Notification{9, "again", {{"url", server->baseUrl() + "ads/b1/"}}});
    EXPECT_EQ(clouds->pushView(), v);

    tapLink(*v, 0);  // the store link
    EXPECT_EQ(f.system.openedUrls, std::vector<std::string>{store});
    EXPECT_TRUE(clouds->marketloaded());
    f.engine.advance(500);
    EXPECT_FALSE(clouds->pushView());
    // The next push page's store link is held back, and 2000 ms later the hold is over.
    clouds->_getAd(nullptr);  // an ordinary house-ad request does not disturb it
    const ads::AdEvent launched{notify::Notification{10, "x", {{"url", "market://details?id=other"}}}};
    clouds->_getAd(&launched);
    EXPECT_EQ(f.system.openedUrls.size(), 1u);
    f.engine.advance(1999);
    EXPECT_TRUE(clouds->marketloaded());
    f.engine.advance(1);
    EXPECT_FALSE(clouds->marketloaded());
    settle();
}

TEST_F(CloudsTest, BlankTargetSendsEveryNavigationOutOtherwiseOnlyStoreLinks) {
    struct Case {
        const char* target;
        const char* link;
        bool opened;
    };
    const Case cases[] = {
        {"_blank", "http://127.0.0.1:9/elsewhere", true},
        {"_self", "http://127.0.0.1:9/elsewhere", false},
        {"_self", "market://details?id=x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.link);
        f.system.openedUrls.clear();
        AdLine a;
        a.target = c.target;
        a.link = c.link;
        serve(a);
        startServer();
        showAd();
        f.engine.advance(1000);
        ASSERT_EQ(clouds->adViews().size(), 1u);
        const Page v = clouds->adViews().front();
        tapLink(*v, 0);
        EXPECT_EQ(v->reported.back(), c.link);
        if (c.opened) {
            EXPECT_EQ(f.system.openedUrls, std::vector<std::string>{c.link});
            EXPECT_EQ(v->loaded.size(), 1u);  // not loaded in the view
            f.engine.advance(500);
            EXPECT_TRUE(v->removed());
        } else {
            // Any other address: the view hides and loads it.
            EXPECT_TRUE(f.system.openedUrls.empty());
            EXPECT_EQ(v->node().alpha, 0);
            EXPECT_EQ(v->loaded.back(), c.link);
            EXPECT_FALSE(v->removed());
            v->removeSelf();
        }
    }
}

TEST_F(CloudsTest, StoreLinkHoldsTheNextOneBackUntilItsTimerClearsIt) {
    serve(AdLine{});
    startServer();
    showAd();
    showAd();
    f.engine.advance(1000);
    ASSERT_EQ(clouds->adViews().size(), 2u);
    const Page first = clouds->adViews()[0], second = clouds->adViews()[1];
    tapLink(*first, 0);
    EXPECT_EQ(f.system.openedUrls.size(), 1u);
    EXPECT_TRUE(clouds->marketloaded());
    // Held back: nothing opens, the view stays, and a 5000 ms timer starts.
    tapLink(*second, 0);
    EXPECT_EQ(f.system.openedUrls.size(), 1u);
    EXPECT_FALSE(second->removed());
    f.engine.advance(4999);
    EXPECT_TRUE(clouds->marketloaded());
    f.engine.advance(1);
    EXPECT_FALSE(clouds->marketloaded());
    tapLink(*second, 0);
    EXPECT_EQ(f.system.openedUrls.size(), 2u);
    f.engine.advance(500);
    EXPECT_TRUE(second->removed());
    EXPECT_TRUE(clouds->adViews().empty());
}

TEST_F(CloudsTest, CloseAddressRemovesTheViewAtOnceAndDoesNothingElse) {
    serve(AdLine{});
    startServer();
    showAd();
    f.engine.advance(1000);
    ASSERT_EQ(clouds->adViews().size(), 1u);
    const Page v = clouds->adViews().front();
    const std::size_t overlay = static_cast<std::size_t>(f.engine.overlay().numChildren());
    const std::size_t requests = server->requests().size();
    tapLink(*v, 1);  // the close button
    EXPECT_TRUE(v->removed());
    EXPECT_EQ(v->reported.back(), kClose);
    EXPECT_EQ(v->loaded.size(), 1u);
    EXPECT_EQ(static_cast<std::size_t>(f.engine.overlay().numChildren()), overlay - 1);
    EXPECT_TRUE(f.system.openedUrls.empty());
    EXPECT_FALSE(clouds->marketloaded());
    EXPECT_EQ(server->requests().size(), requests);
    EXPECT_TRUE(clouds->adViews().empty());
}

// Escape closes the newest ad at once, one ad a press; while a whole-screen ad is up no key
// reaches the game under it (which may have been built after the ad), a banner leaves the
// other keys to the game.
TEST_F(CloudsTest, EscapeClosesTheNewestAdAndAWholeScreenAdKeepsTheKeysFromTheGame) {
    struct Case {
        const char* type;
        const char* w;
        const char* h;
        bool keepsKeys;
    };
    const Case cases[] = {{"HTML5 Ad", "960", "640", true}, {"3d ad", "480", "320", true}, {"Banner", "640", "110", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        AdLine a;
        a.type = c.type;
        a.width = c.w;
        a.height = c.h;
        serve(a);
        startServer();
        showAd();
        showAd();
        f.engine.advance(1100);
        ASSERT_EQ(clouds->adViews().size(), 2u);
        const Page older = clouds->adViews().front(), newer = clouds->adViews().back();
        // The game's own keys, as a scene built after the ads would listen.
        std::vector<std::string> game;
        const ListenerId below = f.engine.input.addKeyListener([&](const KeyEvent& e) {
            if (e.down) game.push_back(e.keyName);
            return true;
        });
        f.engine.key(KeyEvent{"enter", true});
        f.engine.key(KeyEvent{"enter", false});
        EXPECT_EQ(game, c.keepsKeys ? std::vector<std::string>{} : std::vector<std::string>{"enter"});
        game.clear();
        // One press (held: the key repeats) closes the newest ad only.
        for (int i = 0; i < 3; ++i) f.engine.key(KeyEvent{"back", true});
        EXPECT_TRUE(newer->removed());
        EXPECT_FALSE(older->removed());
        f.engine.key(KeyEvent{"back", false});
        f.engine.key(KeyEvent{"back", true});
        f.engine.key(KeyEvent{"back", false});
        EXPECT_TRUE(older->removed());
        EXPECT_TRUE(clouds->adViews().empty());
        EXPECT_TRUE(game.empty()) << ::testing::PrintToString(game);
        // With no ad up, the keys are the game's.
        f.engine.key(KeyEvent{"back", true});
        f.engine.key(KeyEvent{"back", false});
        EXPECT_EQ(game, std::vector<std::string>{"back"});
        f.engine.input.removeKeyListener(below);
        EXPECT_TRUE(f.system.openedUrls.empty());
    }

    // The page of an opened push ad covers the content area: Escape closes it too.
    AdLine push;
    push.type = "Push Ad";
    push.width = "1";
    push.height = "5";
    push.link = "{{base}}ads/b1/";
    serve(push);
    startServer();
    showAd();
    f.engine.advance(5000);
    ASSERT_EQ(notifications.onScreen().size(), 1u);
    tap(480, notify::ToastNotifications::kHeight / 2 + 12);
    settle();
    const Page v = clouds->pushView();
    ASSERT_TRUE(v);
    f.engine.key(KeyEvent{"back", true});
    f.engine.key(KeyEvent{"back", false});
    EXPECT_TRUE(v->removed());
    EXPECT_FALSE(clouds->pushView());
}

TEST_F(CloudsTest, DescriptionWithAnElementMissingShowsNothing) {
    struct Case {
        const char* drop;
        const char* width;
    };
    const Case cases[] = {{"img", "640"},   {"type", "640"},    {"width", "640"}, {"height", "640"},
                          {"ad_id", "640"}, {"country", "640"}, {"a", "640"},     {"", "wide"},
                          {"", "0"}};
    startServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drop) + " " + c.width);
        LogCapture logged;
        AdLine a;
        a.width = c.width;
        a.link = std::string("market://details?id=") + c.drop + c.width;
        serve(a, c.drop);
        showAd();
        EXPECT_TRUE(clouds->adViews().empty());
        EXPECT_NE(clouds->AdLink(), a.link);
        EXPECT_TRUE(logged.contains("lacks an element"));
        EXPECT_FALSE(logged.contains("Network error!"));
    }
    // Whole, but of a type we do not know: still nothing shown, the link kept all the same.
    AdLine a;
    a.type = "Hologram";
    serve(a);
    showAd();
    EXPECT_TRUE(clouds->adViews().empty());
    EXPECT_EQ(notifications.scheduled(), 0u);
    EXPECT_EQ(clouds->AdLink(), a.link);
}

TEST_F(CloudsTest, DecisionWordChoosesTheNetwork) {
    struct Case {
        const char* word;
        const char* platform;
        bool houseAd, partnerAd, videoAd;
        const char* partnerId;
    };
    const Case cases[] = {
        {"orrowick", "Android", true, false, false, ""},
        {"partner", "Android", false, true, false, "0123456789abcdef01234567"},
        {"partner", "iPhone OS", false, true, false, "fedcba9876543210fedcba98"},
        {"video", "Android", false, false, true, ""},
        {"Orrowick", "Android", false, false, false, ""},
        {"", "Android", false, false, false, ""},
    };
    serve(AdLine{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        f.system.platform = c.platform;
        adnets::PartnerNetwork freshPartner{f.engine, "https://partner.example/free-app"};
        adnets::VideoNetwork freshVideo{f.engine};
        server = std::make_unique<adserver::AdServer>(adserver::AdServerOptions{dir_, c.word, ""});
        ASSERT_NE(server->start(), 0);
        if (std::string(c.word).empty()) writeFile(dir_ / "decision", "\n");
        ads::CloudsSettings s;
        s.serverBase = server->baseUrl();
        s.partnerWord = "partner";
        s.videoWord = "video";
        s.partnerAndroidId = "0123456789abcdef01234567";
        s.partnerIosId = "fedcba9876543210fedcba98";
        s.videoAppId = "quillhaven-test";
        clouds = std::make_unique<ads::Clouds>(
            ads::CloudsPlatform{f.engine, http, nullptr, notifications, freshPartner, freshVideo}, s);
        showAd();
        EXPECT_EQ(clouds->adViews().size(), c.houseAd ? 1u : 0u);
        EXPECT_EQ(freshPartner.showing(), c.partnerAd);
        EXPECT_EQ(freshPartner.appId(), c.partnerId);
        EXPECT_EQ(freshVideo.showing(), c.videoAd);
        clouds.reset();
    }
}

TEST_F(CloudsTest, PartnerNetworkStartsOnceAndItsCloseButtonTakesTheAdAway) {
    startServer("partner");
    showAd();
    ASSERT_TRUE(partner.showing());
    const Bounds b = partner.closeButton();
    tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_FALSE(partner.showing());
    showAd();
    EXPECT_TRUE(partner.showing());
    EXPECT_EQ(partner.shownCount(), 2);
    EXPECT_EQ(partner.appId(), "0123456789abcdef01234567");
}

TEST_F(CloudsTest, VideoAdStatusFollowsTheNetworksEvents) {
    startServer("video");
    LogCapture logged;
    showAd();
    const auto status = clouds->videoStatus();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, "aaaaaaa");
    EXPECT_EQ(status->font, "system-bold");
    EXPECT_EQ(status->fontSize, 22);
    EXPECT_DOUBLE_EQ(status->x, 480);
    EXPECT_DOUBLE_EQ(status->y, 500);
    f.engine.advance(1);  // the network reports that the ad started: any other event
    EXPECT_EQ(status->text, "event");
    EXPECT_TRUE(logged.contains("Received event:"));
    ASSERT_TRUE(video.showing());
    // The device's back key may close it; that is its end.
    f.engine.key(KeyEvent{"back", true});
    f.engine.key(KeyEvent{"back", false});
    f.engine.advance(1);
    EXPECT_FALSE(video.showing());
    EXPECT_EQ(status->text, "");
}

TEST_F(CloudsTest, VideoAdThatFailsToStartSaysSoAndTriesAgainEveryFiveSeconds) {
    adnets::VideoNetwork failing{f.engine};
    ads::CloudsSettings s;
    s.videoAppId = "";  // the network cannot start without the game's id there
    ads::Clouds c{ads::CloudsPlatform{f.engine, http, nullptr, notifications, partner, failing}, s};
    const int64_t start = f.engine.now();
    c.getVideoAd();
    EXPECT_EQ(failing.showCalls(), 1);
    f.engine.advance(1);
    EXPECT_EQ(c.videoStatus()->text, "Downloading video ad ...");
    // Each retry fails again and schedules the next one: the tries themselves, read a millisecond
    // at a time, come one by one, each 5000 ms after the network reported the last one failed (it
    // reports on its next timer, 1 ms on), with one timer at a time.
    const std::size_t timers = f.engine.timers.count();
    std::vector<int64_t> tries;
    while (f.engine.now() < start + 3 * 5000 + 100) {
        const int before = failing.showCalls();
        f.engine.advance(1);
        if (failing.showCalls() == before) continue;
        EXPECT_EQ(failing.showCalls(), before + 1) << "at " << f.engine.now() - start;
        tries.push_back(f.engine.now() - start);
        EXPECT_EQ(c.videoStatus()->text, "Downloading video ad ...");
        EXPECT_EQ(f.engine.timers.count(), timers);
    }
    EXPECT_EQ(tries, (std::vector<int64_t>{5001, 10002, 15003}));
    EXPECT_FALSE(failing.showing());
}

TEST_F(CloudsTest, ServerThatIsDownOrAnswersBadlyShowsNothing) {
    struct Case {
        const char* name;
        int status;
        std::string decision, description;
        bool networkError;
        int requests;  // an error page ends it: no description is asked for
    };
    const Case cases[] = {
        {"error status", 500, "orrowick", description(AdLine{}), true, 1},
        {"garbage word", 200, std::string("\x00\xff<<<\x01", 7), "", false, 1},
        {"garbage description", 200, "orrowick", std::string("\x89PNG\r\n\x1a\n\x00\x00<div id=", 18), false, 2},
        {"tags but no ad", 200, "orrowick", "<div><div><p><li>", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> asked{0};
        http::LoopbackServer peer([&c, &asked](const http::ServerRequest& r) {
            ++asked;
            http::ServerResponse out;
            out.status = c.status;
            out.body = r.path.rfind("/addecision/", 0) == 0 ? c.decision : c.description;
            return out;
        });
        ASSERT_NE(peer.start(), 0);
        makeClient(peer.baseUrl() + "/");
        LogCapture logged;
        showAd();
        EXPECT_EQ(logged.contains("Network error!"), c.networkError);
        EXPECT_EQ(asked.load(), c.requests);
        EXPECT_TRUE(clouds->adViews().empty());
        EXPECT_EQ(f.engine.overlay().numChildren(), 0);
    }
    // Nobody listening at all.
    int port = 0;
    {
        http::LoopbackServer gone([](const http::ServerRequest&) { return http::ServerResponse{}; });
        port = gone.start();
    }
    makeClient("http://127.0.0.1:" + std::to_string(port) + "/");
    LogCapture logged;
    showAd();
    EXPECT_TRUE(logged.contains("Network error!"));
    EXPECT_EQ(f.engine.overlay().numChildren(), 0);
}

TEST_F(CloudsTest, ServerThatNeverAnswersNeverStallsAFrame) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    http::LoopbackServer silent([&](const http::ServerRequest&) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        return http::ServerResponse{};
    });
    ASSERT_NE(silent.start(), 0);
    makeClient(silent.baseUrl() + "/", 5000);
    const auto id = f.engine.enterFrame.add([this] { http.poll(); });
    LogCapture logged;
    clouds->initCloud(3);
    clouds->getAd();
    // Two seconds of game, frame by frame, while the request hangs: a frame that waited for it
    // would have waited out its timeout, and the request would be over by now.
    f.engine.advance(2000);
    EXPECT_EQ(http.pending(), 1u);
    // Its timeout ends it, and the next frame says so.
    ASSERT_TRUE(http.waitForAnswer(std::chrono::seconds(30)));
    f.engine.advance(34);
    EXPECT_TRUE(logged.contains("Network error!"));
    EXPECT_EQ(f.engine.overlay().numChildren(), 0);
    f.engine.enterFrame.remove(id);
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
}

TEST_F(CloudsTest, ExitPromptOffersTheFreeAppBeforeTheGameEnds) {
    makeClient("http://127.0.0.1:9/");
    clouds->setExitAd();
    const auto back = [this] {
        f.engine.key(KeyEvent{"back", true});
        f.engine.key(KeyEvent{"back", false});
    };
    struct Case {
        int answer;
        bool partnerStarted;
        int exiting;
        bool exited;
        bool linkOpened;
    };
    const Case cases[] = {
        {1, false, 0, true, false},  // "No"
        {2, false, 1, true, false},  // "Yes", but there is no partner to offer
        {2, true, 2, false, true},   // "Yes": the partner's ad link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        f.system.exited = false;
        f.system.openedUrls.clear();
        adnets::PartnerNetwork p{f.engine, "https://partner.example/free-app"};
        if (c.partnerStarted) p.start("0123456789abcdef01234567");
        ads::Clouds exitClouds{ads::CloudsPlatform{f.engine, http, nullptr, notifications, p, video}, {}};
        exitClouds.setExitAd();
        back();
        ASSERT_TRUE(f.engine.alerts.isOpen());
        EXPECT_EQ(f.engine.alerts.top()->title, "Free app APPears");
        EXPECT_EQ(f.engine.alerts.top()->message, "Would you mind downloading a free app?");
        EXPECT_EQ(f.engine.alerts.top()->buttons, (std::vector<std::string>{"No", "Yes"}));
        EXPECT_EQ(exitClouds.exiting(), 1);
        f.engine.alerts.answer(c.answer);
        EXPECT_EQ(f.system.exited, c.exited);
        EXPECT_EQ(exitClouds.exiting(), c.exiting);
        EXPECT_EQ(!f.system.openedUrls.empty(), c.linkOpened);
    }
    // Asked and waved away: the next back ends the game without asking again.
    f.system.exited = false;
    back();
    ASSERT_TRUE(f.engine.alerts.isOpen());
    f.engine.alerts.answer(0);
    EXPECT_FALSE(f.system.exited);
    back();
    EXPECT_TRUE(f.system.exited);
    EXPECT_FALSE(f.engine.alerts.isOpen());
}

TEST_F(CloudsTest, VolumeKeysStepTheMasterVolumeInsideItsRange) {
    makeClient("http://127.0.0.1:9/");
    clouds->setExitAd();
    f.audio.setMasterVolume(0.95);
    EXPECT_TRUE(f.engine.key(KeyEvent{"volumeUp", true}));
    EXPECT_NEAR(f.audio.getMasterVolume(), 1.0, 1e-9);
    f.engine.key(KeyEvent{"volumeUp", true});
    EXPECT_NEAR(f.audio.getMasterVolume(), 1.0, 1e-9);
    f.audio.setMasterVolume(0.15);
    f.engine.key(KeyEvent{"volumeDown", true});
    f.engine.key(KeyEvent{"volumeDown", false});  // only a press counts
    EXPECT_NEAR(f.audio.getMasterVolume(), 0.05, 1e-9);
    f.engine.key(KeyEvent{"volumeDown", true});
    EXPECT_NEAR(f.audio.getMasterVolume(), 0.0, 1e-9);
    // Every key is taken: nothing below it hears one.
    EXPECT_TRUE(f.engine.key(KeyEvent{"a", true}));
}

}  // namespace
}  // namespace qh::test
