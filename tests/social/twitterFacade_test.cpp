// The Twitter client against a fake Twitter on 127.0.0.1 that speaks real HTTP and checks the
// signature of every request it gets (fakeTwitter.h). The fake's checker is written out from the
// rules of RFC 5849, sharing nothing with the client's signing code, so a signing fault cannot
// hide behind its own mirror image. Engine time is moved by hand: the client's requests run on a
// worker, each answer is handled by the first frame after it came (settle), and every callback
// must then wait for callbackDelay more of engine time.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/core_fixture.h"
#include "services/http/httpClient.h"
#include "services/http/loopbackServer.h"
#include "tests/support/scriptedWebPopup.h"
#include "tests/support/loadingWebPopup.h"
#include "social/fakeTwitter.h"
#include "social/twitterFacade.h"
#include "tests/support/tempDir.h"

namespace qh {
namespace {

namespace fs = std::filesystem;
using namespace twfake;
using http::ServerRequest;
using http::ServerResponse;

// --- the fixture ------------------------------------------------------------------------------

struct Calls {
    int success = 0, fail = 0, cancel = 0, busy = 0;
    std::vector<int64_t> at;  // engine time of each callback
    int total() const { return success + fail + cancel + busy; }
};

class TwitterFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"docs", "res", "tmp"}) fs::create_directories(root / d);
        f.system.documents = (root / "docs").string();
        f.system.resources = (root / "res").string();
        f.system.temporary = (root / "tmp").string();
        svc.callback = callback;
        make();
    }
    void TearDown() override { tf.reset(); }

    TwitterService service(int64_t timeoutMs = 5000) {
        return TwitterService{svc.base(), svc.marker(), 2000, timeoutMs, [] { return kNow; }};
    }
    void make(int64_t timeoutMs = 5000, bool multi = false) {
        tf.reset();
        tf = std::make_unique<TwitterFacade>(f.engine, popup, http, service(timeoutMs));
        tf->init(kConsumerKey, kConsumerSecret, callback, multi);
    }

    TwitterRequest record(Calls& c) {
        TwitterRequest r;
        auto& engine = f.engine;
        r.onSuccess = [&c, &engine] { ++c.success, c.at.push_back(engine.now()); };
        r.onFail = [&c, &engine] { ++c.fail, c.at.push_back(engine.now()); };
        r.onUserCancel = [&c, &engine] { ++c.cancel, c.at.push_back(engine.now()); };
        r.onBusy = [&c, &engine] { ++c.busy, c.at.push_back(engine.now()); };
        return r;
    }
    TwitterRequest tweetOf(Calls& c, const std::string& message) {
        TwitterRequest r = record(c);
        r.message = message;
        return r;
    }
    // The player presses "Authorize app" on the n-th authorization page.
    bool allow(int n) {
        return popup.navigate(callback + "?oauth_token=" + svc.requestToken(n) + "&oauth_verifier=" + svc.verifier(n));
    }
    // Frames until every answer the client waits for is in and handled.
    void settle() { ASSERT_TRUE(twfake::settle(f.engine, *tf)) << "no answer in time"; }
    void runFor(int64_t ms) { ASSERT_TRUE(twfake::runFor(f.engine, *tf, ms)) << "no answer in time"; }
    // A new player's first tweet, taken through the whole authorization.
    void authorize(int n = 1) {
        Calls c;
        tf->tweet(tweetOf(c, "first"));
        settle();
        ASSERT_TRUE(popup.isOpen());
        allow(n);
        runFor(100);
        ASSERT_EQ(c.success, 1);
        svc.clearSeen();
    }
    void expectAllSigned() {
        for (const auto& s : svc.seen()) EXPECT_TRUE(s.signatureOk) << s.method << " " << s.path;
    }

    test::TempDir tmp{"twitter"};  // first, so it goes after everything that writes into it
    fs::path root = tmp.path;
    test::EngineFixture f;
    FakeTwitter svc;
    http::HttpClient http;
    web::ScriptedWebPopup popup;
    std::unique_ptr<TwitterFacade> tf;
    const std::string callback = "http://127.0.0.1:9/twitter/callback";
};

// --- authorization ----------------------------------------------------------------------------

TEST_F(TwitterFacadeTest, FirstTweetAuthorizesThenPostsTheSameTweetUnasked) {
    Calls c;
    const std::string message = "Hens + foxes & ~friends: 100% \xC3\xA9gg-cellent!";
    tf->tweet(tweetOf(c, message));
    // The request token is on its way; the authorization counts as under way from now on.
    EXPECT_EQ(tf->pendingRequests(), 1u);
    EXPECT_TRUE(tf->isBusy());
    EXPECT_TRUE(popup.shown.empty());

    // Its answer opens the service's page on it.
    settle();
    ASSERT_EQ(svc.paths(), std::vector<std::string>{"/oauth/request_token"});
    ASSERT_EQ(popup.shown, std::vector<std::string>{svc.base() + "/oauth/authorize?oauth_token=rt-1"});
    EXPECT_TRUE(popup.isOpen());
    EXPECT_TRUE(tf->isBusy());
    EXPECT_EQ(popup.loaded.size(), 1u);  // the authorization page itself may load

    EXPECT_FALSE(allow(1));  // caught, not loaded
    EXPECT_FALSE(popup.isOpen());
    EXPECT_EQ(tf->pendingRequests(), 1u);
    settle();
    EXPECT_EQ(svc.paths(), (std::vector<std::string>{"/oauth/request_token", "/oauth/access_token"}));
    EXPECT_TRUE(tf->isBusy());

    // The same tweet goes out by itself, callbackDelay after the access token came, and its
    // answer is handed on another delay after it came.
    f.engine.advance(19);
    EXPECT_EQ(tf->pendingRequests(), 0u);
    f.engine.advance(1);
    EXPECT_EQ(tf->pendingRequests(), 1u);
    settle();
    ASSERT_EQ(svc.seen().size(), 3u);
    const auto posted = svc.seen()[2];
    EXPECT_EQ(posted.method, "POST");
    EXPECT_EQ(posted.path, "/1.1/statuses/update.json");
    EXPECT_EQ(posted.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(get(posted.params, "status"), message);
    EXPECT_EQ(get(posted.params, "oauth_token"), FakeTwitter::accessToken(1));
    EXPECT_EQ(c.total(), 0);
    f.engine.advance(19);
    EXPECT_EQ(c.total(), 0);
    f.engine.advance(1);
    EXPECT_EQ(c.success, 1);
    EXPECT_EQ(c.total(), 1);
    EXPECT_FALSE(tf->isBusy());
    EXPECT_EQ(tf->getLastResponse(), R"({"id_str":"777"})");
    expectAllSigned();
    EXPECT_EQ(get(svc.seen()[1].params, "oauth_verifier"), "ver-1");
    EXPECT_FALSE(has(svc.seen()[0].params, "oauth_token"));

    f.engine.advance(1000);
    EXPECT_EQ(c.total(), 1);  // exactly one callback
}

TEST_F(TwitterFacadeTest, AuthorizationLastsAcrossRunsAndAnAuthorizedUserIsNeverBusy) {
    authorize();
    make();  // the next run of the game
    Calls c;
    TwitterRequest r = tweetOf(c, "second run");
    r.inAppUserId = "someoneElse";  // single-account mode: still defaultUser's authorization
    tf->tweet(r);
    EXPECT_FALSE(tf->isBusy());  // not even while its request is out
    EXPECT_EQ(tf->pendingRequests(), 1u);
    settle();
    EXPECT_EQ(popup.shown.size(), 1u);  // no new authorization page
    EXPECT_EQ(svc.paths(), std::vector<std::string>{"/1.1/statuses/update.json"});
    f.engine.advance(20);
    EXPECT_EQ(c.success, 1);
    expectAllSigned();
}

TEST_F(TwitterFacadeTest, PopupAddressRules) {
    enum Outcome { Load, Cancel, Fail };
    const std::string b = svc.base();
    const struct {
        const char* name;
        std::string address;
        Outcome outcome;
    } cases[] = {
        {"a page of the service loads", b + "/login?redirect_after_login=%2Foauth%2Fauthorize", Load},
        {"callback without a token: declined", callback + "?denied=rt-1", Cancel},
        {"a page off the service", "https://www.example.com/help", Cancel},
        {"callback named inside another page's address", "https://evil.example/?next=" + callback + "&oauth_token=rt-1",
         Cancel},
        {"callback with someone else's token", callback + "?oauth_token=rt-999&oauth_verifier=ver-1", Fail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        Calls calls;
        const std::size_t shownBefore = popup.shown.size();
        tf->tweet(tweetOf(calls, "x"));
        settle();
        ASSERT_EQ(popup.shown.size(), shownBefore + 1);
        svc.clearSeen();
        const bool loaded = popup.navigate(c.address);
        f.engine.advance(19);
        EXPECT_EQ(calls.total(), 0);
        f.engine.advance(1);
        EXPECT_EQ(loaded, c.outcome == Load);
        EXPECT_EQ(popup.isOpen(), c.outcome == Load);
        EXPECT_EQ(tf->isBusy(), c.outcome == Load);
        EXPECT_EQ(calls.cancel, c.outcome == Cancel ? 1 : 0);
        EXPECT_EQ(calls.fail, c.outcome == Fail ? 1 : 0);
        EXPECT_EQ(tf->pendingRequests(), 0u);  // no access-token call for any of these
        EXPECT_TRUE(svc.seen().empty());
        EXPECT_EQ(svc.grants(), 0);
        if (c.outcome == Load) popup.dismiss();  // ends it as a cancellation
        f.engine.advance(20);
    }
}

// The same authorization with a pop-up that loads the service's pages for real: the
// authorization page redirects through the sign-in page to wherever the player's choice leads,
// and the client must catch that last address before the pop-up asks for it.
TEST_F(TwitterFacadeTest, RealPagesAndTheirRedirectsDecideTheAuthorization) {
    using Choice = FakeTwitter::Choice;
    const struct {
        const char* name;
        Choice choice;
        std::string lastAddress;  // with n standing for the request token's number
        bool posted;
    } cases[] = {
        // Nothing is stored by the first two, so each asks for a fresh request token.
        {"off the service", Choice::LeaveService, svc.outsidePage, false},
        {"declined", Choice::Decline, callback + "?denied=rt-n", false},
        {"allowed", Choice::Allow, callback + "?oauth_token=rt-n&oauth_verifier=ver-n", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        web::LoadingWebPopup pages(http);
        tf = std::make_unique<TwitterFacade>(f.engine, pages, http, service());
        tf->init(kConsumerKey, kConsumerSecret, callback);
        svc.choice = c.choice;
        svc.clearSeen();
        Calls calls;
        tf->tweet(tweetOf(calls, "from a real page"));
        settle();  // the request token, the pages it opens and, if allowed, the access token

        std::string last = c.lastAddress;
        for (std::size_t at; (at = last.find("-n")) != std::string::npos;) last.replace(at, 2, "-" + std::to_string(n));
        const std::string token = "rt-" + std::to_string(n);
        const std::string authorize = svc.base() + "/oauth/authorize?oauth_token=" + token;
        const std::string login = svc.base() + "/login?oauth_token=" + token;
        EXPECT_EQ(pages.reported, (std::vector<std::string>{authorize, login, last}));
        EXPECT_EQ(pages.loaded, (std::vector<std::string>{authorize, login}));  // the last one was caught
        EXPECT_EQ(svc.pages(), (std::vector<std::string>{"/oauth/authorize?oauth_token=" + token,
                                                         "/login?oauth_token=" + token}));
        EXPECT_FALSE(pages.isOpen());

        runFor(100);
        EXPECT_EQ(calls.success, c.posted ? 1 : 0);
        EXPECT_EQ(calls.cancel, c.posted ? 0 : 1);
        EXPECT_EQ(calls.total(), 1);
        EXPECT_FALSE(tf->isBusy());
        expectAllSigned();
        if (c.posted) {
            EXPECT_EQ(svc.paths(), (std::vector<std::string>{"/oauth/request_token", "/oauth/access_token",
                                                             "/1.1/statuses/update.json"}));
            EXPECT_EQ(get(svc.seen()[1].params, "oauth_verifier"), "ver-" + std::to_string(n));
        } else {
            EXPECT_EQ(svc.paths(), std::vector<std::string>{"/oauth/request_token"});
        }
        tf.reset();  // it holds the pop-up, which goes now
    }
    EXPECT_EQ(svc.grants(), 1);
}

TEST_F(TwitterFacadeTest, ClosingThePopupOrWalkingAwayCancelsAndTheNextCallAsksAgain) {
    Calls c;
    tf->tweet(tweetOf(c, "x"));
    settle();
    popup.dismiss();
    f.engine.advance(20);
    EXPECT_EQ(c.cancel, 1);
    EXPECT_FALSE(tf->isBusy());

    tf->tweet(tweetOf(c, "x"));
    settle();  // the watch on the player starts with the page
    ASSERT_EQ(popup.shown.size(), 2u);  // nothing was stored: a fresh authorization
    EXPECT_EQ(popup.shown[1], svc.base() + "/oauth/authorize?oauth_token=rt-2");
    f.engine.advance(tf->authorizationTimeout - 1);
    EXPECT_EQ(c.cancel, 1);
    EXPECT_TRUE(popup.isOpen());
    f.engine.advance(1 + tf->callbackDelay);
    EXPECT_EQ(c.cancel, 2);
    EXPECT_FALSE(popup.isOpen());
    EXPECT_FALSE(tf->isBusy());
    EXPECT_FALSE(allow(2));  // a return after that changes nothing
    EXPECT_EQ(tf->pendingRequests(), 0u);
    f.engine.advance(100);
    EXPECT_EQ(c.total(), 2);
    EXPECT_EQ(svc.grants(), 0);
}

TEST_F(TwitterFacadeTest, CallWhileAuthorizingIsBusyAndTheFirstStillCompletes) {
    LogCapture logs;
    Calls first, second, third, fourth;
    tf->tweet(tweetOf(first, "first"));
    // Turned away while the request token is still on its way: otherwise it would start a
    // second authorization beside the first.
    const int64_t asked = f.engine.now();
    tf->tweet(tweetOf(second, "second"));
    EXPECT_TRUE(logs.contains("ERROR: a request has been sent already, please wait until it ends"));
    f.engine.advance(19);
    EXPECT_EQ(second.busy, 0);
    f.engine.advance(1);
    ASSERT_EQ(second.busy, 1);
    EXPECT_EQ(second.at[0] - asked, 20);
    settle();
    EXPECT_EQ(svc.paths(), std::vector<std::string>{"/oauth/request_token"});

    // And while the pop-up is open.
    ASSERT_TRUE(popup.isOpen());
    const int64_t shown = f.engine.now();
    tf->tweet(tweetOf(third, "third"));
    f.engine.advance(20);
    ASSERT_EQ(third.busy, 1);
    EXPECT_EQ(third.at[0] - shown, 20);

    allow(1);
    // While the access token is on its way and the waiting tweet is about to be re-run, others
    // are still turned away.
    ASSERT_EQ(tf->pendingRequests(), 1u);
    tf->tweet(tweetOf(fourth, "fourth"));
    runFor(100);
    EXPECT_EQ(first.success, 1);
    EXPECT_EQ(first.total(), 1);
    EXPECT_EQ(third.total(), 1);
    EXPECT_EQ(fourth.busy, 1);
    EXPECT_EQ(fourth.total(), 1);
    EXPECT_EQ(second.total(), 1);
    EXPECT_EQ(svc.paths(), (std::vector<std::string>{"/oauth/request_token", "/oauth/access_token",
                                                     "/1.1/statuses/update.json"}));
    EXPECT_EQ(get(svc.seen()[2].params, "status"), "first");
}

TEST_F(TwitterFacadeTest, EveryCallbackWaitsForCallbackDelay) {
    authorize();
    tf->callbackDelay = 55;
    Calls uninitialized, ok, refused;
    // Not initialized: a failure without any request, still not at once.
    TwitterFacade fresh(f.engine, popup, http, service());
    const int64_t start = f.engine.now();
    fresh.tweet(tweetOf(uninitialized, "x"));
    EXPECT_EQ(fresh.pendingRequests(), 0u);
    // An authorized success and an error answer, each callbackDelay after its answer came in.
    tf->tweet(tweetOf(ok, "ok"));
    settle();
    const int64_t okIn = f.engine.now();
    svc.set("/1.1/friendships/create.json", {200, {}, R"({"error":"nope"})"});
    TwitterRequest follow = record(refused);
    follow.user_id = "7";
    tf->follow(follow);
    settle();
    const int64_t refusedIn = f.engine.now();
    f.engine.advance(refusedIn + 54 - f.engine.now());
    EXPECT_EQ(refused.total(), 0);
    f.engine.advance(1);
    ASSERT_EQ(uninitialized.at.size(), 1u);
    ASSERT_EQ(ok.at.size(), 1u);
    ASSERT_EQ(refused.at.size(), 1u);
    EXPECT_EQ(uninitialized.fail, 1);
    EXPECT_EQ(uninitialized.at[0] - start, 20);  // its own client's delay
    EXPECT_EQ(ok.success, 1);
    EXPECT_EQ(ok.at[0] - okIn, 55);
    EXPECT_EQ(refused.fail, 1);
    EXPECT_EQ(refused.at[0] - refusedIn, 55);
}

// --- answers that go wrong --------------------------------------------------------------------

TEST_F(TwitterFacadeTest, BadApiAnswersFailWithTheAnswerKept) {
    authorize();
    const std::string path = "/1.1/statuses/update.json";
    const struct {
        const char* name;
        ServerResponse answer;
        bool success;
        std::string logLine;
    } cases[] = {
        {"error field", {200, {}, R"({"request":"/1.1/statuses/update.json","error":"Not authorized."})"}, false,
         R"(Twitter error:{"request":"/1.1/statuses/update.json","error":"Not authorized."})"},
        {"server error", {500, {}, "Internal Server Error"}, false, "Twitter error: HTTP 500 Internal Server Error"},
        {"refusal in the errors shape", {403, {}, R"({"errors":[{"code":187,"message":"Status is a duplicate."}]})"},
         false, "Twitter error: HTTP 403"},
        {"garbage with 200 counts as posted", {200, {}, "\x01\x02<html>garbage"}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        svc.set(path, c.answer);
        Calls calls;
        tf->tweet(tweetOf(calls, "x"));
        settle();
        f.engine.advance(20);
        EXPECT_EQ(calls.success, c.success ? 1 : 0);
        EXPECT_EQ(calls.fail, c.success ? 0 : 1);
        EXPECT_EQ(tf->getLastResponse(), c.answer.body);
        if (!c.success) {
            EXPECT_EQ(tf->getLastError(), c.answer.body);
            EXPECT_TRUE(logs.contains(c.logLine)) << c.logLine;
        }
        EXPECT_FALSE(tf->isBusy());
    }
}

// An answer of megabytes is quoted in the log by its first few hundred bytes at most, so it
// cannot blow one line past the log file's rotation.
TEST_F(TwitterFacadeTest, HugeRefusalsAreClippedInTheLog) {
    authorize();
    const std::string path = "/1.1/statuses/update.json";
    const std::string eightMiB(8u << 20, 'x');
    for (const std::string& body : {"{\"error\":\"" + eightMiB + "\"}", eightMiB}) {
        LogCapture logs;
        svc.set(path, {403, {}, body});
        Calls calls;
        tf->tweet(tweetOf(calls, "x"));
        settle();
        f.engine.advance(20);
        EXPECT_EQ(calls.fail, 1);
        ASSERT_TRUE(logs.contains("Twitter error:"));
        for (const auto& line : logs.lines())
            EXPECT_LE(line.size(), kMaxQuotedBytes + 100) << line.substr(0, 80) << "...";
    }
}

// A service that takes the request and never answers holds no frame: the game's frames go on
// while the request waits on the worker, and the timeout then ends it as a failure.
TEST_F(TwitterFacadeTest, AServiceThatNeverAnswersHoldsNoFrameAndTimesOut) {
    authorize();
    make(1500);  // the same player; a timeout far longer than the frames below take to run
    svc.hangOn("/1.1/statuses/update.json");
    LogCapture logs;
    Calls c;
    int frames = 0;
    const ListenerId counting = f.engine.enterFrame.add([&frames] { ++frames; });
    tf->tweet(tweetOf(c, "x"));
    for (int i = 0; i < 100; ++i) f.engine.advanceToNextFrame();
    EXPECT_EQ(frames, 100);
    // The service has it (a wait of real time for its arrival, no frame) and holds it.
    for (int i = 0; svc.seen().empty() && i < 6000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(svc.paths(), std::vector<std::string>{"/1.1/statuses/update.json"});
    EXPECT_EQ(tf->pendingRequests(), 1u);  // still out after more than three seconds of game
    EXPECT_EQ(c.total(), 0);

    settle();
    f.engine.advance(20);
    f.engine.enterFrame.remove(counting);
    EXPECT_GT(frames, 100);
    EXPECT_EQ(c.fail, 1);
    EXPECT_EQ(c.total(), 1);
    EXPECT_EQ(tf->getLastResponse(), "");
    EXPECT_EQ(tf->getLastError().rfind("no answer: ", 0), 0u) << tf->getLastError();
    EXPECT_TRUE(logs.contains("ERROR: no answer from Twitter: "));
    EXPECT_FALSE(tf->isBusy());
}

// The client may go (the game closing, a scene dropping it) while a request of any of its steps
// is out, or its answer is in but not yet handled: none of its callbacks, nor its own handling
// of the answer, may run after that.
TEST_F(TwitterFacadeTest, AClientThatGoesWhileARequestIsOutIsNeverCalledBack) {
    enum Step { RequestToken, AccessToken, ApiHeld, ApiAnswered };
    const struct {
        const char* name;
        Step step;
    } cases[] = {
        {"request token on its way", RequestToken},
        {"access token on its way", AccessToken},
        {"tweet held by the service", ApiHeld},
        {"tweet answered, answer not yet handled", ApiAnswered},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        tf.reset();
        fs::remove_all(root / "docs");  // a new player each time
        fs::create_directories(root / "docs");
        make(1500);
        svc.clearSeen();
        // Each page shown stands for one request token the service gave out.
        if (k.step == ApiHeld || k.step == ApiAnswered) authorize(static_cast<int>(popup.shown.size()) + 1);
        if (k.step == RequestToken) svc.hangOn("/oauth/request_token");
        if (k.step == ApiHeld) svc.hangOn("/1.1/statuses/update.json");
        Calls c;
        tf->tweet(tweetOf(c, "x"));
        if (k.step == AccessToken) {
            settle();
            ASSERT_TRUE(popup.isOpen());
            allow(static_cast<int>(popup.shown.size()));
        }
        ASSERT_EQ(tf->pendingRequests(), 1u);
        if (k.step == ApiAnswered) {
            ASSERT_TRUE(tf->waitForAnswer(std::chrono::seconds(10)));
        }
        if (k.step == ApiHeld || k.step == RequestToken) {
            for (int i = 0; svc.seen().empty() && i < 6000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        tf.reset();
        f.engine.advance(2000);
        EXPECT_EQ(c.total(), 0);
        svc.clearHang();
    }
}

TEST_F(TwitterFacadeTest, TokenCallsThatGiveNothingFailAndStoreNothing) {
    const struct {
        const char* name;
        const char* path;
        ServerResponse answer;
        std::string logLine;
    } cases[] = {
        {"request token refused", "/oauth/request_token", {500, {}, "oauth_token=leak&oauth_token_secret=leak"},
         "ERROR: Twitter gave no request token (HTTP 500)"},
        {"request token garbage", "/oauth/request_token", {200, {}, "<html>maintenance</html>"},
         "ERROR: Twitter gave no request token (HTTP 200)"},
        {"access token garbage", "/oauth/access_token", {200, {}, "oauth_token=&user_id=1"},
         "ERROR: Twitter gave no access token (HTTP 200)"},
        {"access token refused", "/oauth/access_token", {401, {}, "Invalid request token"},
         "ERROR: Twitter gave no access token (HTTP 401)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        LogCapture logs;
        svc.set(c.path, c.answer);
        Calls calls;
        const std::size_t shown = popup.shown.size();
        tf->tweet(tweetOf(calls, "x"));
        settle();
        if (popup.shown.size() > shown) allow(static_cast<int>(popup.shown.size()));
        settle();
        f.engine.advance(19);
        EXPECT_EQ(calls.total(), 0);
        f.engine.advance(1);
        EXPECT_EQ(calls.fail, 1);
        EXPECT_EQ(calls.total(), 1);
        EXPECT_FALSE(tf->isBusy());
        EXPECT_FALSE(popup.isOpen());
        EXPECT_TRUE(logs.contains(c.logLine)) << c.logLine;
        EXPECT_FALSE(logs.contains("leak"));
        svc.clearScripted();
    }
    // Nothing was kept: the next tweet asks for authorization again.
    Calls calls;
    tf->tweet(tweetOf(calls, "x"));
    settle();
    EXPECT_TRUE(popup.isOpen());
    EXPECT_TRUE(tf->isBusy());
}

TEST_F(TwitterFacadeTest, RequestTokenTimeoutFailsWithoutOpeningThePopup) {
    make(150);
    svc.hangOn("/oauth/request_token");
    Calls c;
    tf->tweet(tweetOf(c, "x"));
    EXPECT_TRUE(tf->isBusy());
    settle();
    f.engine.advance(20);
    EXPECT_EQ(c.fail, 1);
    EXPECT_TRUE(popup.shown.empty());
    EXPECT_FALSE(tf->isBusy());
}

// --- arguments --------------------------------------------------------------------------------

TEST_F(TwitterFacadeTest, WrongArgumentsOnlyLogTheirLine) {
    LogCapture logs;
    Calls c;
    TwitterRequest noMessage = record(c);
    TwitterRequest emptyMessage = tweetOf(c, "");
    TwitterRequest missingImage = tweetOf(c, "x");
    missingImage.imageFullPath = "/no/such/dir/hen.png";
    TwitterRequest nobody = record(c);
    nobody.user_id = "";
    nobody.screen_name = "";
    const struct {
        const char* name;
        std::function<void()> call;
        std::string line;
    } cases[] = {
        {"no arguments", [&] { tf->tweet(std::vector<TwitterArg>{}); },
         "ERROR: wrong number of arguments provided to function 'tweet()'"},
        {"three arguments",
         [&] { tf->tweet(std::vector<TwitterArg>{std::string("a"), std::string("b"), std::string("c")}); },
         "ERROR: wrong number of arguments provided to function 'tweet()'"},
        {"a number", [&] { tf->tweet(std::vector<TwitterArg>{1.0}); },
         "ERROR: wrong argument provided to function 'tweet()', expected table or string, got number"},
        {"a boolean", [&] { tf->tweet(std::vector<TwitterArg>{true}); },
         "ERROR: wrong argument provided to function 'tweet()', expected table or string, got boolean"},
        {"nil", [&] { tf->tweet(std::vector<TwitterArg>{std::monostate{}}); },
         "ERROR: wrong argument provided to function 'tweet()', expected table or string, got nil"},
        {"number and string", [&] { tf->tweet(std::vector<TwitterArg>{2.0, std::string("x")}); },
         "ERROR: wrong arguments provided to function 'tweet()', expected two strings, got number and string"},
        {"string and table", [&] { tf->tweet(std::vector<TwitterArg>{std::string("x"), record(c)}); },
         "ERROR: wrong arguments provided to function 'tweet()', expected two strings, got string and table"},
        {"image found nowhere", [&] { tf->tweet("look", "nowhere.png"); }, "ERROR: cannot find the file nowhere.png"},
        {"record with a missing image", [&] { tf->tweet(missingImage); },
         "ERROR: cannot find the file /no/such/dir/hen.png"},
        {"record without message", [&] { tf->tweet(noMessage); },
         "ERROR: you must provide a 'message' argument to function 'tweet()'"},
        {"empty message", [&] { tf->tweet(emptyMessage); },
         "ERROR: you must provide a 'message' argument to function 'tweet()'"},
        {"empty text", [&] { tf->tweet(std::string()); },
         "ERROR: you must provide a 'message' argument to function 'tweet()'"},
        {"follow nobody", [&] { tf->follow(nobody); },
         "ERROR: you must provide either a 'user_id' or a 'screen_name' argument to this function"},
        {"followers of nobody", [&] { tf->getFollowersOf(record(c)); },
         "ERROR: you must provide either a 'user_id' or a 'screen_name' argument to this function"},
        {"friends of nobody", [&] { tf->getFriendsOf(nobody); },
         "ERROR: you must provide either a 'user_id' or a 'screen_name' argument to this function"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        logs.clear();
        k.call();
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.lines()[0], k.line);
    }
    EXPECT_EQ(tf->pendingRequests(), 0u);
    f.engine.advance(1000);
    EXPECT_EQ(c.total(), 0);
    EXPECT_TRUE(svc.seen().empty());
    EXPECT_TRUE(popup.shown.empty());
}

TEST_F(TwitterFacadeTest, BeforeInitEveryOperationFails) {
    TwitterFacade fresh(f.engine, popup, http, service());
    LogCapture logs;
    Calls c;
    TwitterRequest who = record(c);
    who.screen_name = "fox";
    fresh.tweet(tweetOf(c, "x"));
    fresh.follow(who);
    fresh.getOwnFriends(record(c));
    EXPECT_EQ(fresh.pendingRequests(), 0u);
    f.engine.advance(20);
    EXPECT_EQ(c.fail, 3);
    EXPECT_TRUE(logs.contains("ERROR: twitterFacade has not been initialized. Please call init()"));
    EXPECT_TRUE(svc.seen().empty());
}

// --- the other operations ---------------------------------------------------------------------

TEST_F(TwitterFacadeTest, FollowAndTheIdListsAskForTheRightAccount) {
    authorize();
    Calls c;
    TwitterRequest both = record(c);
    both.user_id = "7";
    both.screen_name = "ignored";
    tf->follow(both);
    settle();
    TwitterRequest byName = record(c);
    byName.screen_name = "fox&friends";
    tf->getFollowersOf(byName);
    settle();
    EXPECT_EQ(tf->getLastResponse(), R"({"ids":[1,2,3]})");
    tf->getFriendsOf(byName);
    settle();
    EXPECT_EQ(tf->getLastResponse(), R"({"ids":[9]})");
    TwitterRequest other = record(c);
    other.inAppUserId = "someoneElse";  // single-account mode: ignored
    other.screen_name = "dropped";
    // Two at once: they go out one after the other, in the order they were asked for.
    tf->getOwnFollowers(other);
    tf->getOwnFriends();
    settle();
    f.engine.advance(20);
    EXPECT_EQ(c.success, 4);  // getOwnFriends() had no record, so no callbacks

    const auto seen = svc.seen();
    ASSERT_EQ(seen.size(), 5u);
    expectAllSigned();
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/1.1/friendships/create.json");
    EXPECT_EQ(get(seen[0].params, "user_id"), "7");
    EXPECT_FALSE(has(seen[0].params, "screen_name"));
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(seen[i].method, "GET");
        EXPECT_EQ(get(seen[i].params, "screen_name"), "fox&friends");
        EXPECT_TRUE(seen[i].body.empty());  // signed in the query
    }
    EXPECT_EQ(seen[1].path, "/1.1/followers/ids.json");
    EXPECT_EQ(seen[2].path, "/1.1/friends/ids.json");
    for (std::size_t i : {3u, 4u}) {
        EXPECT_EQ(get(seen[i].params, "user_id"), "42");  // the stored account of defaultUser
        EXPECT_FALSE(has(seen[i].params, "screen_name"));
    }
    EXPECT_EQ(seen[3].path, "/1.1/followers/ids.json");
    EXPECT_EQ(seen[4].path, "/1.1/friends/ids.json");
    EXPECT_EQ(popup.shown.size(), 1u);
}

TEST_F(TwitterFacadeTest, OwnListsOfANewPlayerAuthorizeFirst) {
    Calls c;
    tf->getOwnFollowers(record(c));
    settle();
    ASSERT_TRUE(popup.isOpen());
    allow(1);
    runFor(100);
    EXPECT_EQ(c.success, 1);
    const auto seen = svc.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].path, "/1.1/followers/ids.json");
    EXPECT_EQ(get(seen[2].params, "user_id"), "42");
}

TEST_F(TwitterFacadeTest, MultiAccountKeepsEachPlayersOwnAuthorization) {
    make(5000, true);
    EXPECT_FALSE(tf->isSingleAccount());
    Calls c;
    for (const char* who : {"anna", "bert"}) {
        TwitterRequest r = tweetOf(c, std::string("hi from ") + who);
        r.inAppUserId = who;
        tf->tweet(r);
        settle();
        allow(static_cast<int>(popup.shown.size()));
        runFor(100);
    }
    EXPECT_EQ(c.success, 2);
    EXPECT_EQ(popup.shown.size(), 2u);
    svc.clearSeen();
    TwitterRequest bert = record(c);
    bert.inAppUserId = "bert";
    tf->getOwnFriends(bert);
    settle();
    f.engine.advance(20);
    ASSERT_EQ(svc.seen().size(), 1u);
    EXPECT_EQ(get(svc.seen()[0].params, "user_id"), "43");
    EXPECT_EQ(get(svc.seen()[0].params, "oauth_token"), FakeTwitter::accessToken(2));
    // init again without the flag only overwrites the texts; it does not switch the mode back.
    tf->init(kConsumerKey, kConsumerSecret, callback);
    EXPECT_FALSE(tf->isSingleAccount());
}

TEST_F(TwitterFacadeTest, TweetWithImageUploadsTheExactMultipartBody) {
    authorize();
    std::string image;
    for (int i = 0; i < 60; ++i) image += static_cast<char>(i);
    std::ofstream(root / "res" / "qh-test-hen.png", std::ios::binary) << image;
    std::ofstream(root / "tmp" / "shot.png", std::ios::binary) << image;

    Calls c;
    tf->tweet("Look at my hens\nscore 100", "qh-test-hen.png");  // found in the resource folder
    TwitterRequest full = tweetOf(c, "full path");
    full.imageFullPath = (root / "tmp" / "shot.png").string();
    tf->tweet(full);
    settle();
    f.engine.advance(20);
    EXPECT_EQ(c.success, 1);

    const auto seen = svc.seen();
    ASSERT_EQ(seen.size(), 2u);
    expectAllSigned();
    for (const auto& s : seen) {
        EXPECT_EQ(s.path, "/1.1/statuses/update_with_media.json");
        // Only the OAuth set is signed, and it travels in the header.
        EXPECT_EQ(s.authorization.rfind("OAuth ", 0), 0u);
        for (const auto& [k, v] : s.params) EXPECT_EQ(k.rfind("oauth_", 0), 0u) << k;
    }
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(seen[0].contentType.rfind(prefix, 0), 0u);
    const std::string boundary = seen[0].contentType.substr(prefix.size());
    EXPECT_EQ(boundary.size(), 45u);
    EXPECT_EQ(boundary.rfind("MPFD-", 0), 0u);
    const std::string expected =
        "--" + boundary + "\r\n" +
        "content-disposition: form-data; name=\"media_data[]\"; filename=\"./qh-test-hen.png\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\r\n"
        "OTo7\r\n"
        "--" + boundary + "\r\n" +
        "content-disposition: form-data; name=\"status\"\r\n"
        "\r\n"
        "Look at my hens\r\nscore 100"
        "\r\n--" + boundary + "--";
    EXPECT_EQ(seen[0].body, expected);
    EXPECT_NE(seen[1].body.find("filename=\"./shot.png\""), std::string::npos);

    // And the service reads the same image and message back out of both bodies.
    const auto uploads = svc.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].filename, "./qh-test-hen.png");
    EXPECT_EQ(uploads[0].contentType, "application/octet-stream");
    EXPECT_EQ(uploads[0].media, image);
    EXPECT_EQ(uploads[0].status, "Look at my hens\r\nscore 100");
    EXPECT_EQ(uploads[1].filename, "./shot.png");
    EXPECT_EQ(uploads[1].media, image);
    EXPECT_EQ(uploads[1].status, "full path");
}

TEST_F(TwitterFacadeTest, AStoredSignInThatCannotBeReadAsksAgain) {
    authorize();
    fs::remove(root / "docs" / "twitterFacade.key");  // a lost key: the stored tokens no longer open
    make();
    LogCapture logs;
    Calls c;
    tf->tweet(tweetOf(c, "again"));
    settle();
    ASSERT_TRUE(popup.isOpen());
    EXPECT_TRUE(logs.contains("cannot be read on this machine"));
    allow(2);
    runFor(100);
    EXPECT_EQ(c.success, 1);
    EXPECT_EQ(get(svc.seen().back().params, "oauth_token"), FakeTwitter::accessToken(2));
}

// --- what must never leak ---------------------------------------------------------------------

TEST_F(TwitterFacadeTest, SecretsNeverReachTheLog) {
    LogCapture logs;
    authorize();
    svc.set("/1.1/statuses/update.json", {500, {}, "oops"});
    Calls c;
    tf->tweet(tweetOf(c, "x"));
    settle();
    make(150);
    svc.hangOn("/1.1/friends/ids.json");
    tf->getOwnFriends();
    runFor(100);
    ASSERT_FALSE(logs.lines().empty());
    for (const auto& line : logs.lines()) {
        for (const std::string& secret : {kConsumerSecret, FakeTwitter::accessSecret(1), FakeTwitter::accessToken(1),
                                          std::string("rts-1"), std::string("rt-1")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace qh
