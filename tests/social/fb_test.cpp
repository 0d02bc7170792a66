// fb, the Facebook reward, end to end: the real connector against the fake Facebook on
// loopback, the settings file read back after every step, and a scene that shows the balance.

#include <gtest/gtest.h>

#include "app/sceneFlow.h"
#include "game/game_fixture.h"
#include "state/achiev.h"
#include "progress/cash.h"
#include "services/gamenet/gameNetwork.h"
#include "social/fakeFacebook.h"
#include "social/fb.h"
#include "tests/support/printers.h"
#include "tests/support/world.h"

namespace qh::test {
namespace {

using fbfake::FakeFacebook;

// Drives one tap on the Facebook card from dialog to upload and checks that the reward is paid at
// most once. FbFixture writes default settings to disk, go() picks the scene, and post() runs the
// whole flow until the connector has settled. The tests then compare what has to agree: gs in
// memory, the stored record and, where a balance is on screen, its text. Cash starts at 100 and
// the first accepted upload makes it 200, with fblogged turning true alongside; a failed flow
// leaves 100 and false in all of them.
constexpr const char* kApp = "100000000000001";
// The fake and the connector's Service get this same string, so both sides agree on the return
// address.
const std::string kRedirect = "http://127.0.0.1:9/facebook/callback";
const std::string kLink = "https://play.example/quillhaven";

// A scene with a balance on screen, as the free-grains screen and the shop have.
struct BalanceScene : Scene, CashView {
    explicit BalanceScene(GameState& gs) : gs(gs) {}
    void create(Group& view) override { balance = newBalance(gs, view); }
    // The text changes only when this is called. If cash moved without a call here, cashText()
    // would still give the old number and the tests would notice.
    void updateCash() override { balance.show(gs.cash); }
    GameState& gs;
    BalanceDisplay balance;
};

// Member order matters: the connector is built from fake.base(), popup and http, and fb from the
// connector. Destruction runs the other way round, so fb goes before what it was given.
struct FbFixture : World {
    FakeFacebook fake{kApp, kRedirect};
    http::HttpClient http;
    web::ScriptedWebPopup popup;
    facebook::Connector connector{engine, popup, http, facebook::Service{fake.base(), fake.base(), kRedirect, 2000, 5000}};
    Fb fb{gs, connector, FbConfig{kApp, kLink, std::string(QH_SOURCE_DIR) + "/Icon-72@2x.png"}};

    FbFixture()
        : World(WorldOptions{.tag = "fb", .stateUsesNetwork = true, .answerDelayMs = 0}) {
        // Assigns only the Settings part of gs; the rest of the GameState stays as World built it.
        static_cast<Settings&>(gs) = defaultSettings();
        gs.changeGameStyle();
        // stored() dereferences what loadTable returns, so a record has to be on disk before the
        // first test step.
        save.saveTable(gs.settingsRecord(), settingsFile);
        loadAchiev(gs, net, [] { return std::string("06/15/2013"); });
        engine.scenes.registerScene("balance", [this] { return std::make_unique<BalanceScene>(gs); });
        engine.scenes.registerScene("plain", [] { return std::make_unique<Scene>(); });
    }
    // Runs before the members and World are destroyed, so scenes that hold a reference to gs go
    // while gs still exists.
    ~FbFixture() { engine.scenes.removeAll(); }
    void go(const std::string& scene) {
        engine.scenes.gotoScene(scene);
        engine.advance(40);
    }
    // One tap on the card: the player logs in and says yes (or no).
    void post(bool yes = true) {
        // Set on every call and before the dialog is answered, so a "no" from an earlier post()
        // doesn't carry over.
        fake.decline = !yes;
        fb.postScreen();
        fake.answerDialog(popup, http);
        fbfake::settle(engine, connector);
    }
    nlohmann::json stored() { return *save.loadTable(settingsFile); }
    std::string cashText() {
        // The cast gives null when the scene isn't there or is of another type; the placeholder
        // then fails the comparison instead of crashing the test.
        auto* s = dynamic_cast<BalanceScene*>(engine.scenes.scene("balance"));
        return s ? s->balance.text->text : "<no balance>";
    }
    // Not a plain getter: it moves the engine on by five seconds, so whatever is checked after it
    // sees that later state.
    bool socializer() {
        engine.advance(5000);  // its banner runs out and the game network answers
        return gs.achiev->find("Socializer")->showed;
    }
};

// A pop-up that cannot be shown at all: no browser to send the player to.
struct NoBrowser : web::WebPopup {
    // Reports Closed from inside show(), before it returns, so the handler runs while the call
    // that opened the page is still under way.
    void show(const std::string&, web::UrlEventHandler onUrlEvent) override {
        if (onUrlEvent) onUrlEvent(web::UrlEvent{web::UrlEvent::Type::Closed, {}, true});
    }
    void close() override {}
    bool isOpen() const override { return false; }
};

TEST(FacebookReward, ABrowserThatCannotBeReachedIsToldAndPaysNothing) {
    FbFixture f;
    f.go("balance");
    NoBrowser none;
    // This connector and Fb share the fixture's engine, gs and http but use the pop-up that fails;
    // the fixture's own fb stays idle. Being locals declared after f, they are destroyed before
    // it.
    facebook::Connector connector{f.engine, none, f.http,
                                  facebook::Service{f.fake.base(), f.fake.base(), kRedirect, 2000, 5000}};
    Fb fb{f.gs, connector, FbConfig{kApp, kLink, std::string(QH_SOURCE_DIR) + "/Icon-72@2x.png"}};
    fb.postScreen();
    f.engine.advance(100);
    ASSERT_TRUE(f.engine.alerts.isOpen()) << "the tap does not end in silence";
    EXPECT_EQ(f.engine.alerts.top()->title, "ERROR");
    EXPECT_EQ(f.engine.alerts.top()->message, facebook::kNoBrowser);
    f.engine.alerts.answer(1);
    EXPECT_EQ(f.gs.cash, 100);
    EXPECT_FALSE(f.gs.fblogged);
}

TEST(FacebookReward, FirstUploadPaysOnceAndTheNextPaysNothing) {
    FbFixture f;
    f.go("balance");
    EXPECT_EQ(f.cashText(), "100");
    f.post();

    // ASSERT, because the next line indexes the first upload.
    ASSERT_EQ(f.fake.uploads().size(), 1u);
    const auto u = f.fake.uploads()[0];
    EXPECT_EQ(u.message, "Quillhaven : Yardwatch ! Can you beat my high score? " + kLink);
    EXPECT_EQ(u.filename, "Icon-72@2x.png");
    EXPECT_EQ(u.contentType, "image/png");
    // Binary mode keeps the bytes as they are on disk, so the upload is compared with the icon
    // byte for byte.
    std::ifstream in(std::string(QH_SOURCE_DIR) + "/Icon-72@2x.png", std::ios::binary);
    EXPECT_EQ(u.data, std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_TRUE(f.fake.allVerified());

    ASSERT_NE(f.engine.alerts.top(), nullptr);
    EXPECT_EQ(f.engine.alerts.top()->title, "Success");
    EXPECT_EQ(f.engine.alerts.top()->message, "The photo has been uploaded.");
    EXPECT_EQ(f.engine.alerts.top()->buttons, std::vector<std::string>{"OK"});
    // Closes the first alert, so the "Success" checked after the second post() has to be a new
    // one.
    f.engine.alerts.answer(1);
    EXPECT_EQ(f.gs.cash, 200);
    EXPECT_TRUE(f.gs.fblogged);
    EXPECT_EQ(f.cashText(), "200");
    EXPECT_EQ(f.stored()["cash"], 200);
    EXPECT_EQ(f.stored()["fblogged"], true);
    EXPECT_TRUE(f.socializer());

    // The flow started again before anyone looked at fblogged: "Success" again, no grains.
    f.post();
    // The second flow does upload again, 1 + 1 = 2; only the payment is held back, and cash stays
    // at 200.
    EXPECT_EQ(f.fake.uploads().size(), 2u);
    ASSERT_NE(f.engine.alerts.top(), nullptr);
    EXPECT_EQ(f.engine.alerts.top()->title, "Success");
    f.engine.alerts.answer(1);
    EXPECT_EQ(f.gs.cash, 200);
    EXPECT_EQ(f.stored()["cash"], 200);
}

TEST(FacebookReward, AnUploadFinishingElsewhereIsStillPaidAndSaved) {
    FbFixture f;
    f.go("plain");  // a scene without a balance
    f.post();
    // No alert has been answered at this point, so neither the payment nor the save may wait for
    // the OK button.
    EXPECT_EQ(f.gs.cash, 200);
    EXPECT_EQ(f.stored()["cash"], 200);
    EXPECT_EQ(f.stored()["fblogged"], true);
}

TEST(FacebookReward, FailuresPayNothing) {
    enum Fault { UploadRefused, ExchangeRefused, Declined };
    const struct {
        const char* name;
        Fault fault;
        const char* alert;  // nullptr: nothing is shown
        const char* message;
        bool socializer;  // handed out at the sending, whatever then comes back
    } cases[] = {
        {"Graph refuses the photo", UploadRefused, "ERROR", "(#200) The user hasn't authorized the application", true},
        {"the login's code is refused", ExchangeRefused, "ERROR", "Invalid verification code format.", false},
        {"the player says no", Declined, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so each starts from 100 grains, fblogged false and no alert
        // left open.
        FbFixture f;
        f.go("balance");
        if (c.fault == UploadRefused)
            f.fake.failUpload(403, R"({"error":{"message":"(#200) The user hasn't authorized the application","code":200}})");
        f.fake.failExchange(c.fault == ExchangeRefused);
        f.post(c.fault != Declined);
        if (c.alert) {
            ASSERT_NE(f.engine.alerts.top(), nullptr);
            EXPECT_EQ(f.engine.alerts.top()->title, c.alert);
            EXPECT_EQ(f.engine.alerts.top()->message, c.message);
            EXPECT_EQ(f.engine.alerts.openCount(), 1u);
            f.engine.alerts.answer(1);
        } else {
            EXPECT_FALSE(f.engine.alerts.isOpen());
        }
        EXPECT_EQ(f.gs.cash, 100);
        EXPECT_FALSE(f.gs.fblogged);
        EXPECT_EQ(f.cashText(), "100");
        EXPECT_EQ(f.stored()["cash"], 100);
        EXPECT_EQ(f.stored()["fblogged"], false);
        // Comes last because socializer() lets five seconds pass. With the photo refused the
        // achievement is there although cash is still 100: the two don't depend on each other.
        EXPECT_EQ(f.socializer(), c.socializer);
    }
}

}  // namespace
}  // namespace qh::test
