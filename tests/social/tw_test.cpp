// tw, the Twitter reward, end to end: the real Twitter client against the fake Twitter on
// loopback that checks the signature of every request, the settings file read back, and a
// scene whose balance display notes what the file held at the moment it was refreshed.

#include <gtest/gtest.h>

#include <set>

#include "game/game_fixture.h"
#include "progress/cash.h"
#include "tests/support/printers.h"
#include "tests/support/scriptedWebPopup.h"
#include "social/fakeTwitter.h"
#include "social/tw.h"
#include "tests/support/world.h"

namespace qh::test {
namespace {

using namespace twfake;

// Plays the Twitter reward through TwFixture: postTo() starts a flow, allow() sends the
// authorization page to the callback, and settle() or runFor() pumps frames until the client's
// worker has answered. A test has to wait between these steps, since the next one needs the
// previous answer. Two flags are watched beside cash: twitted stops a further tap from posting,
// while tw stops a second payment. A first tweet takes cash from 100 to 200 and sets both.
const std::string kCallback = "http://127.0.0.1:9/twitter/callback";
const std::string kLink = "https://play.example/quillhaven";

struct WatchingScene : Scene, CashView {
    WatchingScene(GameState& gs, Save& save) : gs(gs), save(save) {}
    void create(Group& view) override { balance = newBalance(gs, view); }
    void updateCash() override {
        // Read before the text changes. If the payment were saved only after the refresh, this
        // copy would still hold 100 while the label went to 200. Each refresh overwrites it, so it
        // shows the last one.
        fileAtRefresh = *save.loadTable(settingsFile);
        balance.show(gs.cash);
    }
    GameState& gs;
    Save& save;
    BalanceDisplay balance;
    nlohmann::json fileAtRefresh;
};

struct TwFixture : World {
    FakeTwitter svc;
    http::HttpClient http;
    web::ScriptedWebPopup popup;
    // Pointers, so that both can be built in the constructor body once svc.callback is set, and
    // released in a chosen order.
    std::unique_ptr<TwitterFacade> client;
    std::unique_ptr<Tw> tw;

    TwFixture()
        : World(WorldOptions{.tag = "tw"}) {
        static_cast<Settings&>(gs) = defaultSettings();
        gs.changeGameStyle();
        save.saveTable(gs.settingsRecord(), settingsFile);
        svc.callback = kCallback;
        // The last argument is the client's clock; it returns kNow at every call, so the requests
        // here don't depend on the real time.
        client = std::make_unique<TwitterFacade>(engine, popup, http,
                                                 TwitterService{svc.base(), svc.marker(), 2000, 5000, [] { return kNow; }});
        tw = std::make_unique<Tw>(gs, *client, TwConfig{kConsumerKey, kConsumerSecret, kCallback, kLink});
        engine.scenes.registerScene("balance", [this] { return std::make_unique<WatchingScene>(gs, save); });
        engine.scenes.gotoScene("balance");
        engine.advance(40);
    }
    // Scenes go first because they refer to gs and save. tw goes before client, as it was built on
    // *client.
    ~TwFixture() {
        engine.scenes.removeAll();
        tw.reset();
        client.reset();
    }
    WatchingScene& scene() { return *dynamic_cast<WatchingScene*>(engine.scenes.scene("balance")); }
    // Frames until the client's answers are in and handled (they come from its worker).
    void settle() { ASSERT_TRUE(twfake::settle(engine, *client)) << "no answer in time"; }
    // A failed ASSERT leaves only this helper; the calling test carries on with the failure
    // recorded.
    void runFor(int64_t ms) { ASSERT_TRUE(twfake::runFor(engine, *client, ms)) << "no answer in time"; }
    // The player presses "Authorize app" on the n-th authorization page.
    void allow(int n) {
        // Token and verifier must come from the same n, counted from 1.
        popup.navigate(kCallback + "?oauth_token=" + svc.requestToken(n) + "&oauth_verifier=" + svc.verifier(n));
    }
    // Keeps only the tweets; the token requests are seen by the service too and would spoil the
    // count.
    std::vector<std::string> statuses() {
        std::vector<std::string> out;
        for (const auto& s : svc.seen())
            if (s.path == "/1.1/statuses/update.json") out.push_back(get(s.params, "status"));
        return out;
    }
    nlohmann::json stored() { return *save.loadTable(settingsFile); }
};

TEST(TwitterReward, FirstTweetPaysOnceAndIsOnDiskBeforeTheCounterMoves) {
    TwFixture f;
    f.tw->postTo();
    f.settle();
    ASSERT_EQ(f.popup.shown.size(), 1u);  // a new player authorizes first
    f.allow(1);
    f.runFor(100);

    const auto posted = f.statuses();
    ASSERT_EQ(posted.size(), 1u);
    std::set<std::string> templates;
    // The message is drawn at random, so the tweet may be any one of the six but has to match one
    // exactly.
    for (int n = 1; n <= 6; ++n) templates.insert(f.tw->message(n));
    EXPECT_EQ(templates.count(posted[0]), 1u) << posted[0];
    for (const auto& s : f.svc.seen()) EXPECT_TRUE(s.signatureOk) << s.path;

    EXPECT_EQ(f.gs.cash, 200);
    // Compared as an optional, so an absent value and a stored false both fail.
    EXPECT_EQ(f.gs.twitted, std::optional<bool>(true));
    EXPECT_TRUE(f.gs.tw);
    EXPECT_EQ(f.scene().balance.text->text, "200");
    const nlohmann::json& atRefresh = f.scene().fileAtRefresh;
    // These three look at the copy taken during the refresh, not at the file as it is now, which
    // is what proves the order: save first, then counter.
    EXPECT_EQ(atRefresh["cash"], 200);
    EXPECT_EQ(atRefresh["twitted"], true);
    EXPECT_EQ(atRefresh["tw"], true);
    EXPECT_FALSE(f.engine.alerts.isOpen());

    // The next tap posts nothing and says so.
    f.svc.clearSeen();
    f.tw->postTo();
    f.engine.advance(100);
    ASSERT_NE(f.engine.alerts.top(), nullptr);
    EXPECT_EQ(f.engine.alerts.top()->title, "Ooops!");
    EXPECT_EQ(f.engine.alerts.top()->message, "It looks like you are already logged in.");
    EXPECT_EQ(f.engine.alerts.top()->buttons, std::vector<std::string>{"OK"});
    // No request at all and still one page shown: the tap is stopped before the client is used.
    EXPECT_TRUE(f.svc.seen().empty());
    EXPECT_EQ(f.popup.shown.size(), 1u);
    EXPECT_EQ(f.gs.cash, 200);
}

TEST(TwitterReward, WhatPaysNothing) {
    enum Case { PaidBefore, Declined, Refused };
    const struct {
        const char* name;
        Case what;
        size_t tweets;  // reaching the service
    } cases[] = {
        {"tw already paid, twitted missing from an older record", PaidBefore, 1},
        {"the player declines the authorization", Declined, 0},
        {"the service refuses the tweet", Refused, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwFixture f;
        if (c.what == PaidBefore) {
            f.gs.tw = true;
            // Memory and file both get the flag, while twitted stays absent from each.
            f.gs.store([](nlohmann::json& rec) { rec["tw"] = true; });
        }
        if (c.what == Refused) f.svc.set("/1.1/statuses/update.json", {403, {}, R"({"error":"Status is a duplicate."})"});
        // Taken after the record above is changed, so the later comparison shows that the flow
        // itself wrote nothing.
        const nlohmann::json before = f.stored();
        f.tw->postTo();
        f.settle();
        if (c.what == Declined)
            f.popup.dismiss();
        else
            f.allow(1);
        f.runFor(100);
        // With tw already true the tweet still goes out, 1 sent, yet cash stays at 100.
        EXPECT_EQ(f.statuses().size(), c.tweets);
        EXPECT_EQ(f.gs.cash, 100);
        EXPECT_FALSE(f.gs.twitted.has_value());
        EXPECT_EQ(f.stored(), before);
        EXPECT_EQ(f.scene().balance.text->text, "100");
        // A refusal is told; the player's own no and a reward paid before are not.
        if (c.what == Refused) {
            ASSERT_TRUE(f.engine.alerts.isOpen());
            EXPECT_EQ(f.engine.alerts.top()->title, "Twitter");
            EXPECT_EQ(f.engine.alerts.top()->message, kTwFailed);
            // Closes the one expected alert, so the check below holds for all three cases and
            // would catch a second one.
            f.engine.alerts.answer(1);
        }
        EXPECT_FALSE(f.engine.alerts.isOpen());
        // twitted is still absent, so the next tap tries again (authorized or not).
        f.svc.clearSeen();
        f.tw->postTo();
        EXPECT_FALSE(f.engine.alerts.isOpen());
        f.settle();
        // Requests after clearSeen() prove that the second tap started a new attempt instead of
        // being turned away.
        EXPECT_FALSE(f.svc.seen().empty());
    }
}

TEST(TwitterReward, LosujDrawsEveryMessageEachEndingWithTheLink) {
    TwFixture f;
    std::map<std::string, int> drawn;
    // 600 draws over six messages give about 100 each. The floor of 60 leaves room for chance but
    // catches a message that is hardly ever drawn.
    for (int i = 0; i < 600; ++i) ++drawn[f.tw->losuj()];
    ASSERT_EQ(drawn.size(), 6u);
    for (const auto& [text, times] : drawn) {
        // rfind with position 0 is a prefix test. The message found this way has a space after the
        // link, so the plain ending would not match it.
        const bool third = text.rfind("#crazy", 0) == 0;
        EXPECT_TRUE(text.ends_with(third ? kLink + " " : kLink)) << text;
        EXPECT_GT(times, 60) << text;  // about 100 each
    }
}

}  // namespace
}  // namespace qh::test
