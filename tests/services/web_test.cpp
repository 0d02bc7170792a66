// The web pop-up layer. The desktop one is driven the way a browser drives it: real HTTP to its
// loopback listener; its events must arrive on the main thread, from the engine's frames.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/core_fixture.h"
#include "services/http/httpClient.h"
#include "services/web/desktopWebPopup.h"
#include "tests/support/scriptedWebPopup.h"
#include "services/http/loopbackServer.h"
#include "tests/support/loadingWebPopup.h"

namespace qh::web {
namespace {

struct Seen {
    std::vector<UrlEvent> events;
    bool answer = true;
    UrlEventHandler handler() {
        return [this](const UrlEvent& e) {
            events.push_back(e);
            return answer;
        };
    }
};

class WebPopupDesktopTest : public ::testing::Test {
protected:
    http::Response browse(const std::string& url) {
        http::Request r;
        r.url = url;
        return client.perform(r);
    }

    test::EngineFixture f;
    http::HttpClient client;
    DesktopWebPopup popup{f.engine, "http://127.0.0.1:0/twitter/callback"};
};

TEST_F(WebPopupDesktopTest, OpensTheBrowserAndReportsItsReturnOnTheNextFrame) {
    Seen seen;
    const std::string page = "https://service.example/authorize?oauth_token=abc";
    popup.show(page, seen.handler());
    ASSERT_TRUE(popup.isOpen());
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_EQ(seen.events[0].type, UrlEvent::Type::Loading);
    EXPECT_EQ(seen.events[0].url, page);
    EXPECT_EQ(f.system.openedUrls, std::vector<std::string>{page});

    const std::string callback = popup.callbackUrl();
    ASSERT_EQ(callback.rfind("http://127.0.0.1:", 0), 0u);
    ASSERT_EQ(callback.find(":0/"), std::string::npos) << callback;  // the bound port, not 0

    // Not the callback path: no event.
    EXPECT_EQ(browse(callback.substr(0, callback.rfind('/')) + "/elsewhere").status, 404);
    const http::Response back = browse(callback + "?oauth_token=abc&oauth_verifier=v1");
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_NE(back.body.find("go back to Quillhaven"), std::string::npos);

    // Came in on the listener's thread; reported only when the main loop runs a frame.
    EXPECT_EQ(seen.events.size(), 1u);
    f.engine.advance(34);
    ASSERT_EQ(seen.events.size(), 2u);
    EXPECT_EQ(seen.events[1].type, UrlEvent::Type::Loading);
    EXPECT_EQ(seen.events[1].url, callback + "?oauth_token=abc&oauth_verifier=v1");

    popup.close();
    EXPECT_FALSE(popup.isOpen());
    // A late tab after close is told the sign-in has ended, and nobody hears of it.
    EXPECT_EQ(browse(callback + "?oauth_token=abc").status, 410);
    f.engine.advance(100);
    EXPECT_EQ(seen.events.size(), 2u);
}

TEST_F(WebPopupDesktopTest, HandlerCanRefuseThePageOrCloseFromAnEvent) {
    Seen refuse;
    refuse.answer = false;
    popup.show("https://elsewhere.example/", refuse.handler());
    EXPECT_TRUE(f.system.openedUrls.empty());  // refused before the browser ever saw it

    // Two returns queued in one frame; the handler closes on the first, so the second is dropped.
    int events = 0;
    popup.show("https://service.example/a", [&](const UrlEvent& e) {
        ++events;
        if (e.url.find("oauth_token") != std::string::npos) popup.close();
        return true;
    });
    ASSERT_TRUE(browse(popup.callbackUrl() + "?oauth_token=1").ok());
    ASSERT_TRUE(browse(popup.callbackUrl() + "?oauth_token=2").ok());
    f.engine.advance(34);
    EXPECT_EQ(events, 2);  // the page itself, then the first return only
    EXPECT_FALSE(popup.isOpen());
}

// Anyone on this machine can call the callback port. Only the return that carries the token
// (or state) of the page this sign-in opened ends the wait; a forged one gets 400 and nobody
// hears of it, and the genuine return still goes through after it.
TEST_F(WebPopupDesktopTest, OnlyTheGenuineReturnEndsTheWait) {
    struct Case {
        const char* what;
        std::string page;
        std::vector<std::string> forged;
        std::string genuine;
    };
    const Case cases[] = {
        {"twitter", "https://service.example/oauth/authorize?oauth_token=Tok%2Ben",
         {"?oauth_token=FORGED&oauth_verifier=v", "", "?oauth_verifier=v", "?denied=FORGED", "?oauth_token=Tok"},
         "?oauth_token=Tok%2Ben&oauth_verifier=v1"},
        {"twitter_denied", "https://service.example/oauth/authorize?oauth_token=abc", {"?denied=abd"}, "?denied=abc"},
        {"facebook", "https://dialog.example/dialog/oauth?client_id=1&redirect_uri=x&state=5eed&code_challenge=c",
         {"?code=c0de&state=wrong", "?code=c0de", "?error=access_denied"}, "?code=c0de&state=5eed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        popup.show(c.page, seen.handler());
        ASSERT_TRUE(popup.isOpen());
        for (const std::string& forged : c.forged) {
            SCOPED_TRACE(forged);
            EXPECT_EQ(browse(popup.callbackUrl() + forged).status, 400);
        }
        f.engine.advance(34);
        EXPECT_EQ(seen.events.size(), 1u) << "a forged return was reported";
        const http::Response back = browse(popup.callbackUrl() + c.genuine);
        EXPECT_EQ(back.status, 200);
        f.engine.advance(34);
        ASSERT_EQ(seen.events.size(), 2u);
        EXPECT_EQ(seen.events[1].url, popup.callbackUrl() + c.genuine);
        popup.close();
    }
}

// The genuine return ends the sign-in once: the same call again (a second tab, a replay) is told
// it has ended and nobody hears of it; a call naming the token twice counts only when both are
// this sign-in's.
TEST_F(WebPopupDesktopTest, TheGenuineReturnCountsOnce) {
    const std::string page = "https://service.example/oauth/authorize?oauth_token=abc";
    struct Case {
        const char* what;
        std::vector<std::string> calls;  // in one frame
        std::vector<int> statuses;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {"the same return twice", {"?oauth_token=abc&oauth_verifier=v1", "?oauth_token=abc&oauth_verifier=v1"},
         {200, 410}, {"?oauth_token=abc&oauth_verifier=v1"}},
        {"a second return after the first", {"?oauth_token=abc&oauth_verifier=v1", "?oauth_token=abc&oauth_verifier=v2"},
         {200, 410}, {"?oauth_token=abc&oauth_verifier=v1"}},
        {"the token twice in one call", {"?oauth_token=abc&oauth_token=abc&oauth_verifier=v1"}, {200},
         {"?oauth_token=abc&oauth_token=abc&oauth_verifier=v1"}},
        {"the token and another", {"?oauth_token=abc&oauth_token=evil&oauth_verifier=v1", "?oauth_token=evil&oauth_token=abc"},
         {400, 400}, {}},
        {"refused, then allowed", {"?denied=abc", "?oauth_token=abc&oauth_verifier=v1"}, {200, 410}, {"?denied=abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;  // a handler that never closes: the popup itself must stop at the first
        popup.show(page, seen.handler());
        std::vector<int> statuses;
        for (const std::string& call : c.calls) statuses.push_back(browse(popup.callbackUrl() + call).status);
        EXPECT_EQ(statuses, c.statuses);
        f.engine.advance(34);
        f.engine.advance(34);
        std::vector<std::string> reported;
        for (std::size_t i = 1; i < seen.events.size(); ++i)
            reported.push_back(seen.events[i].url.substr(popup.callbackUrl().size()));
        EXPECT_EQ(reported, c.reported);
        popup.close();
    }
}

TEST(WebPopupDesktop, CallbackOffThisMachineCannotBeCaught) {
    test::EngineFixture f;
    LogCapture logs;
    for (const char* address : {"https://maker.example/twitter/callback", "http://10.0.0.1:8765/cb",
                                "http://127.0.0.1/no-port", "not an address"}) {
        SCOPED_TRACE(address);
        DesktopWebPopup popup(f.engine, address);
        Seen seen;
        popup.show("https://service.example/authorize", seen.handler());
        ASSERT_EQ(seen.events.size(), 1u);
        EXPECT_EQ(seen.events[0].type, UrlEvent::Type::Closed);
        EXPECT_FALSE(popup.isOpen());
    }
    EXPECT_TRUE(f.system.openedUrls.empty());
    EXPECT_TRUE(logs.contains("ERROR: cannot wait for the browser on https://maker.example/twitter/callback"));
}

TEST(WebPopupScripted, ReportsEveryAddressAndTheClose) {
    ScriptedWebPopup popup;
    std::vector<std::string> urls;
    int closed = 0;
    popup.show("http://a/", [&](const UrlEvent& e) {
        if (e.type == UrlEvent::Type::Closed) {
            ++closed;
            return false;
        }
        urls.push_back(e.url);
        return e.url.find("stop") == std::string::npos;
    });
    EXPECT_TRUE(popup.navigate("http://a/next"));
    EXPECT_FALSE(popup.navigate("http://a/stop"));
    EXPECT_EQ(urls, (std::vector<std::string>{"http://a/", "http://a/next", "http://a/stop"}));
    EXPECT_EQ(popup.loaded, (std::vector<std::string>{"http://a/", "http://a/next"}));
    popup.dismiss();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(popup.isOpen());
    EXPECT_FALSE(popup.navigate("http://a/after"));  // a closed pop-up loads nothing
    EXPECT_EQ(urls.size(), 3u);
}

// The page-loading pop-up against a loopback server: each address, redirect targets too, is
// reported before it is asked for; refused or non-web addresses never go out.
TEST(WebPopupLoading, ReportsEveryAddressBeforeItGoesOutAndFollowsRedirects) {
    std::mutex m;
    std::vector<std::string> asked;
    http::LoopbackServer server([&](const http::ServerRequest& r) {
        {
            std::lock_guard<std::mutex> lock(m);
            asked.push_back(r.target);
        }
        if (r.path == "/a") return http::ServerResponse{302, {{"Location", "b?x=1"}}, ""};
        if (r.path == "/b") return http::ServerResponse{303, {{"Location", "javascript:alert(1)"}}, ""};
        if (r.path == "/loop") return http::ServerResponse{302, {{"Location", "/loop"}}, ""};
        return http::ServerResponse{200, {}, "<p>page " + r.path};
    });
    ASSERT_NE(server.start(), 0);
    const std::string base = server.baseUrl();
    const auto seenByServer = [&] {
        std::lock_guard<std::mutex> lock(m);
        return asked;
    };
    http::HttpClient client;
    LoadingWebPopup popup(client);
    Seen seen;

    popup.show(base + "/a", seen.handler());
    EXPECT_EQ(popup.reported, (std::vector<std::string>{base + "/a", base + "/b?x=1", "javascript:alert(1)"}));
    EXPECT_EQ(popup.loaded, (std::vector<std::string>{base + "/a", base + "/b?x=1"}));
    EXPECT_EQ(seenByServer(), (std::vector<std::string>{"/a", "/b?x=1"}));

    popup.follow("/page");
    EXPECT_EQ(popup.page, "<p>page /page");
    EXPECT_EQ(popup.status, 200);
    seen.answer = false;  // the handler stops the next one: nothing goes out
    popup.follow(base + "/held");
    EXPECT_EQ(popup.reported.back(), base + "/held");
    EXPECT_EQ(seenByServer().back(), "/page");

    seen.answer = true;
    popup.show(base + "/loop", seen.handler());
    EXPECT_EQ(seenByServer().size(), 3u + LoadingWebPopup::kMaxRedirects + 1);

    const std::size_t events = seen.events.size();
    popup.dismiss();
    ASSERT_EQ(seen.events.size(), events + 1);
    EXPECT_EQ(seen.events.back().type, UrlEvent::Type::Closed);
    EXPECT_FALSE(popup.isOpen());
    popup.follow(base + "/after");  // a closed pop-up loads nothing
    EXPECT_EQ(seen.events.size(), events + 1);
}

}  // namespace
}  // namespace qh::web
