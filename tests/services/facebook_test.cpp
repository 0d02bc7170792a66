// Our Facebook connector against a fake Facebook on 127.0.0.1 that speaks real HTTP and
// verifies every request (fakeFacebook.h). The dialog page is fetched from the fake as a
// browser would and its redirect handed to the scripted pop-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/core_fixture.h"
#include "services/facebook/facebookConnector.h"
#include "services/http/httpClient.h"
#include "tests/support/scriptedWebPopup.h"
#include "social/fakeFacebook.h"

namespace qh {
namespace {

using facebook::Event;
using fbfake::FakeFacebook;

constexpr const char* kApp = "100000000000001";
// Nothing has to listen at this address: the connector recognises it when the pop-up goes there
// and keeps it from loading. The fake and the connector are given the same string.
const std::string kRedirect = "http://127.0.0.1:9/facebook/callback";

// The order of the members matters: the connector is built from the engine, the pop-up, the HTTP
// client and the fake's address, so these come first and are destroyed after it.
struct FacebookTest : ::testing::Test {
    test::EngineFixture f;
    FakeFacebook fake{kApp, kRedirect};
    http::HttpClient http;
    web::ScriptedWebPopup popup;
    std::unique_ptr<facebook::Connector> fb = std::make_unique<facebook::Connector>(
        f.engine, popup, http, facebook::Service{fake.base(), fake.base(), kRedirect, 2000, 5000});
    std::vector<Event> events;
    std::string image = (std::filesystem::temp_directory_path() / ("qh-fb-" + std::to_string(::getpid()) + ".png")).string();

    void SetUp() override {
        // The length of 24 is given because the data holds two zero bytes. It also contains line
        // breaks and dashes like those that separate the parts of a form, which an upload must
        // carry through unharmed.
        std::ofstream(image, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0--boundary\r\n--", 24);
    }
    void TearDown() override { std::filesystem::remove(image); }

    // Each login hands over a listener that appends to events, so a test can count exactly what
    // was delivered.
    void login() {
        fb->login(kApp, {"publish_stream"}, [this](const Event& e) { events.push_back(e); });
    }
    void settle() { fbfake::settle(f.engine, *fb); }
    // The dialog's own address carries one parameter of that name.
    std::string dialogParam(const std::string& name) {
        // Reads the address shown last, so after several logins it is the current one. A login
        // must have been started first.
        return facebook::formValue(facebook::splitForm(popup.shown.back()), name);
    }
};

TEST_F(FacebookTest, LoginThenPhotoUploadWithTheTokenOnlyInAHeader) {
    LogCapture logged;
    login();
    ASSERT_EQ(popup.shown.size(), 1u);
    // rfind with position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(popup.shown[0].rfind(fake.base() + "/dialog/oauth?", 0), 0u);
    EXPECT_EQ(dialogParam("scope"), "publish_stream");
    EXPECT_EQ(dialogParam("client_id"), kApp);
    EXPECT_TRUE(events.empty());

    ASSERT_FALSE(fake.answerDialog(popup, http));  // the redirect is caught, not loaded
    EXPECT_FALSE(popup.isOpen());
    EXPECT_TRUE(events.empty()) << "events come on a later frame, never from inside the call";
    settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::Type::Session);
    EXPECT_EQ(events[0].phase, "login");
    EXPECT_FALSE(events[0].isError);
    EXPECT_TRUE(fb->isLoggedIn());

    // The message has quotes, an ampersand, a line break and leading dashes, all of which could
    // break a form that is put together carelessly. The third value of source marks it as a file:
    // its content is sent, not its path.
    fb->request("me/photos", "POST", {{"message", "Beat me & my \"hens\"\r\n--x"}, {"source", image, true, "image/png"}});
    EXPECT_EQ(events.size(), 1u);
    settle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, Event::Type::Request);
    EXPECT_FALSE(events[1].isError) << events[1].response;
    EXPECT_EQ(events[1].response, R"({"id":"101","post_id":"7_1"})");

    ASSERT_EQ(fake.uploads().size(), 1u);
    const auto u = fake.uploads()[0];
    EXPECT_EQ(u.message, "Beat me & my \"hens\"\r\n--x");
    EXPECT_EQ(u.data, std::string("\x89PNG\r\n\x1a\n\0\0--boundary\r\n--", 24));
    EXPECT_EQ(u.contentType, "image/png");
    // Only the last part of the path is sent, so the player's folders stay private.
    EXPECT_EQ(u.filename, std::filesystem::path(image).filename().string());
    EXPECT_TRUE(fake.allVerified());
    EXPECT_EQ(fake.count("/v19.0/oauth/access_token"), 1);

    // The token went nowhere but the Authorization header: not into an address, not into a log.
    for (const auto& s : fake.seen()) EXPECT_EQ(s.target.find("tok-"), std::string::npos) << s.target;
    for (const auto& line : logged.lines()) EXPECT_EQ(line.find("tok-"), std::string::npos) << line;
    for (const auto& shown : popup.shown) EXPECT_EQ(shown.find("tok-"), std::string::npos);
}

TEST_F(FacebookTest, LoginOutcomes) {
    // One step for each way a login can end without a session. Only ExchangeRefused gets as far as
    // asking for a token, and only it is an error event; the others are cancelled or failed with
    // isError false.
    enum Step { Decline, Dismiss, OtherState, LeaveFacebook, ExchangeRefused, StrayCode };
    const struct {
        const char* name;
        Step step;
        const char* phase;
        bool isError;
        int exchanges;  // requests the fake saw at the token path
    } cases[] = {
        {"the player says no", Decline, "loginCancelled", false, 0},
        {"the pop-up is closed", Dismiss, "loginCancelled", false, 0},
        {"an answer for another login", OtherState, "loginFailed", false, 0},
        {"a page off Facebook", LeaveFacebook, "loginCancelled", false, 0},
        {"the code is refused", ExchangeRefused, "loginFailed", true, 1},
        {"a redirect without a code", StrayCode, "loginFailed", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake counts over all cases, so each one compares with the number before it.
        const int before = fake.count("/v19.0/oauth/access_token");
        events.clear();
        // Both switches are set anew in each round, since the fake is shared and would otherwise
        // keep the behaviour of the case before.
        fake.decline = c.step == Decline;
        fake.failExchange(c.step == ExchangeRefused);
        login();
        switch (c.step) {
            case Decline:
            case ExchangeRefused:
                fake.answerDialog(popup, http);
                break;
            case Dismiss:
                popup.dismiss();
                break;
            case OtherState:
                // The state has a plausible form but is not the one this dialog was given, so the
                // code must not be exchanged.
                popup.navigate(kRedirect + "?code=code-1&state=0123456789abcdef0123456789abcdef");
                break;
            case LeaveFacebook:
                // The redirect address appears here only inside the query of another host. Looking
                // for it anywhere in the address would take this for an answer; it has to be
                // matched from the start.
                EXPECT_FALSE(popup.navigate("https://evil.example/?next=" + kRedirect));
                break;
            case StrayCode:
                // The state is right but the code is missing, so there is nothing to exchange and
                // the fake sees no request.
                popup.navigate(kRedirect + "?state=" + dialogParam("state"));
                break;
        }
        settle();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, Event::Type::Session);
        EXPECT_EQ(events[0].phase, c.phase);
        EXPECT_EQ(events[0].isError, c.isError);
        if (c.isError) {
            EXPECT_EQ(events[0].response, "Invalid verification code format.");
        }
        EXPECT_FALSE(popup.isOpen());
        // No session and no login under way: this is also what lets the next round start a login
        // on the same connector.
        EXPECT_FALSE(fb->isLoggedIn());
        EXPECT_FALSE(fb->loginUnderWay());
        EXPECT_EQ(fake.count("/v19.0/oauth/access_token") - before, c.exchanges);
        // Gives a late or doubled event the time to turn up.
        f.engine.advance(1000);
        EXPECT_EQ(events.size(), 1u) << "one event per login";
    }
    EXPECT_TRUE(fake.uploads().empty());
}

TEST_F(FacebookTest, RequestFailuresAreErrorEventsAndARejectedTokenIsDropped) {
    LogCapture logged;
    // Before any login there is no one to tell: the answer goes nowhere, and to no later login.
    fb->request("me/photos", "POST", {{"message", "x"}});
    login();
    // One login is open but unanswered, so an event now could only be the failure of the request
    // made before it.
    f.engine.advance(40);
    EXPECT_TRUE(events.empty());
    fake.answerDialog(popup, http);
    settle();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].phase, "login");

    // The first and the last case both have status 400, so it is code 190 in the body that costs
    // the token. A body without a readable message gets a text made from the status. The expired
    // token has to come last, as it ends the session the other cases need.
    const struct {
        const char* name;
        int status;
        std::string body;
        std::string response;
        bool keepsToken;
    } cases[] = {
        {"a Graph error", 400, R"({"error":{"message":"(#200) Permissions error","code":200}})", "(#200) Permissions error", true},
        {"a server fault without words", 503, "<html>busy</html>", "Facebook answered HTTP 503.", true},
        {"an expired token", 400, R"({"error":{"message":"Error validating access token","code":190}})",
         "Error validating access token", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        fake.failUpload(c.status, c.body);
        fb->request("me/photos", "POST", {{"message", "m"}, {"source", image, true, "image/png"}});
        settle();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, Event::Type::Request);
        EXPECT_TRUE(events[0].isError);
        EXPECT_EQ(events[0].response, c.response);
        EXPECT_EQ(fb->isLoggedIn(), c.keepsToken);
    }
    // Without a session a request is an error too, said on a later frame.
    events.clear();
    // The last case above dropped the token, so this request finds no session. Its error still
    // waits for a frame, as all events do.
    fb->request("me/photos", "POST", {{"message", "m"}});
    EXPECT_TRUE(events.empty());
    f.engine.advance(40);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].isError);
    EXPECT_EQ(events[0].response, "You are not logged in to Facebook.");
    EXPECT_TRUE(logged.contains("Facebook request me/photos: HTTP 503"));
}

TEST(FacebookConnector, NoAnswerAtAllIsAnErrorEvent) {
    test::EngineFixture f;
    http::HttpClient http;
    web::ScriptedWebPopup popup;
    // A port that nobody listens on: the exchange cannot be made.
    facebook::Connector fb(f.engine, popup, http, facebook::Service{"http://127.0.0.1:9", "http://127.0.0.1:9", kRedirect, 2000, 3000});
    std::vector<Event> events;
    fb.login(kApp, {"publish_stream"}, [&events](const Event& e) { events.push_back(e); });
    // Takes the state from the dialog's own address, so that the answer passes the check and the
    // connector really tries the exchange.
    const std::string state = facebook::formValue(facebook::splitForm(popup.shown.at(0)), "state");
    popup.navigate(kRedirect + "?code=abc&state=" + state);
    fbfake::settle(f.engine, fb);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].isError);
    // Only the beginning is fixed; what follows comes from the failed connection and may differ
    // between systems.
    EXPECT_EQ(events[0].response.rfind("Could not reach Facebook: ", 0), 0u) << events[0].response;
}

TEST(FacebookConnector, AnAbandonedDialogEndsAsACancellation) {
    test::EngineFixture f;
    http::HttpClient http;
    web::ScriptedWebPopup popup;
    facebook::Connector fb(f.engine, popup, http, facebook::Service{"http://127.0.0.1:9", "http://127.0.0.1:9", kRedirect, 2000, 3000});
    // Set before the login that it is to limit.
    fb.loginTimeout = 5000;
    std::vector<Event> events;
    fb.login(kApp, {"publish_stream"}, [&events](const Event& e) { events.push_back(e); });
    // 4990 is just short of the limit of 5000, so nothing may have happened yet. The next step
    // reaches 5090, and the dialog must close by itself with a single event.
    f.engine.advance(4990);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(popup.isOpen());
    f.engine.advance(100);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, "loginCancelled");
    EXPECT_FALSE(popup.isOpen());
}

}  // namespace
}  // namespace qh
