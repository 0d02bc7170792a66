// The free-grains screen driven through its controls, its fox bubble and its carousel, with
// the settings file read back; the Twitter card goes through the real client to the fake
// Twitter on loopback.

#include <gtest/gtest.h>

#include "app/sceneFlow.h"
#include "game/game_fixture.h"
#include "state/achiev.h"
#include "progress/sliderScene.h"
#include "progress/storeScene.h"
#include "services/facebook/facebookConnector.h"
#include "services/gamenet/gameNetwork.h"
#include "tests/support/printers.h"
#include "tests/support/sceneDriver.h"
#include "tests/support/scriptedWebPopup.h"
#include "tests/support/world.h"
#include "social/fakeTwitter.h"
#include "social/fb.h"
#include "social/tw.h"

namespace qh::test {
namespace {

const std::string kTwCallback = "http://127.0.0.1:9/twitter/callback";

// World stands first in the base list, so `engine` exists when SceneDriver takes it. The
// constructor sets up settings, save file, scenes and back key, then stops in the shop; a test
// calls enter() to reach the free-grains screen and start its clock.
struct Slider : World, SceneDriver {
    SocialHooks hooks;

    explicit Slider(bool firstVisit = false, int world = 1)
        : World(WorldOptions{.tag = "slider", .stateUsesNetwork = true, .answerDelayMs = 0}),
          SceneDriver(engine) {
        // The cast assigns the Settings part of GameState alone and leaves the rest of `gs` as
        // World built it. The flags have to be set after it, or the defaults would overwrite them.
        static_cast<Settings&>(gs) = defaultSettings();
        gs.isFirstShop = firstVisit;
        gs.isFirstStore = false;
        gs.gamestyle = world;
        // stored() dereferences what loadTable returns, so a record has to exist before a test
        // reads one. It also gives the file known values, such as cash 100, against which a later
        // write shows.
        save.saveTable(gs.settingsRecord(), settingsFile);
        gs.changeGameStyle();
        loadAchiev(gs, net, [] { return std::string("06/15/2013"); });
        registerScenes(gs);
        // Comes after registerScenes so that this factory takes the place of the registered one
        // and hands the fixture's hooks to the screen.
        engine.scenes.replaceScene(scenes::sliderScene, [this] { return makeSliderScene(gs, hooks); });
        engine.input.addKeyListener([this](const KeyEvent& e) { return onBackKey(gs, e); });
        // Passing through the shop gives the free-grains screen an opener, and that is the scene
        // its back button returns to.
        engine.scenes.gotoScene(scenes::storeScene);
        engine.advance(100);
    }
    // The body runs before members and bases are destroyed, so the scenes go while both the hooks
    // and the engine are still there.
    ~Slider() { engine.scenes.removeAll(); }  // the scenes hold `hooks`
    // Straight in, without the cross-fade, so that the time of entering is known exactly.
    void enter() {
        engine.scenes.gotoScene(scenes::sliderScene);
        // This millisecond counts in the tests' sums: advance(998) after enter() stands at 999 ms.
        engine.advance(1);
        // A failed ASSERT ends this function and not the test that called it, which goes on with
        // its own checks.
        ASSERT_EQ(engine.scenes.current(), scenes::sliderScene);
    }

    void tapOn(const std::string& name) {
        tap(name);
        engine.advance(50);
    }
    // A missing node gives -99999, far from any card position, so the comparison fails with a
    // telling number instead of reading through null.
    double xOf(const std::string& name) {
        Node* n = find(name);
        return n ? n->x : -99999;
    }
    void backKey() {
        engine.key(KeyEvent{"back", true});
        engine.key(KeyEvent{"back", false});
    }
    nlohmann::json stored() { return *save.loadTable(settingsFile); }
    // Moves the clock on by five seconds, so whatever is timed in the calling test has to be
    // checked before this.
    bool windowshoper() {
        engine.advance(5000);  // the banner runs out and the game network answers
        return gs.achiev->find("Windowshoper")->showed;
    }
};

// The gift is due 1000 ms after entering: 1 + 998 = 999 shows nothing, two more make 1001 and the
// bubble is up. The first-visit flag is already cleared on entering, before the gift appears. The
// starting 100 grains plus 200 make 300.
TEST(FreeGrains, FirstVisitGiftComesAfterASecondAndOkPaysAtOnce) {
    Slider s(true);
    s.enter();
    EXPECT_FALSE(s.gs.isFirstShop);
    s.engine.advance(998);
    EXPECT_EQ(s.find("foxBubble"), nullptr);
    s.engine.advance(2);
    ASSERT_NE(s.find("foxBubble"), nullptr);
    EXPECT_EQ(s.text("foxText"),
              "Thank you for visiting my store. I have a gift for you: \n\t\t\t  200 grains! ");
    EXPECT_TRUE(s.gs.foxShowed);
    s.engine.advance(700);  // slid in
    s.tapOn("okbutton");
    EXPECT_EQ(s.gs.cash, 300);
    EXPECT_EQ(s.text("cashText"), "300");
    EXPECT_EQ(s.stored()["cash"], 100) << "the balance is written when the screen is left";
    EXPECT_TRUE(s.windowshoper());

    s.tapOn("backBtn");
    s.engine.advance(1000);
    EXPECT_EQ(s.engine.scenes.current(), scenes::storeScene);
    EXPECT_EQ(s.stored()["cash"], 300);
    EXPECT_EQ(s.stored()["isFirstShop"], false);

    // The second visit has nothing for the player.
    s.enter();
    // Three times the gift's delay, so a bubble that was merely late would be seen too.
    s.engine.advance(3000);
    EXPECT_EQ(s.find("foxBubble"), nullptr);
    EXPECT_EQ(s.gs.cash, 300);
}

// Each case starts a fresh first visit and gives the gift up at a different moment. All three must
// end alike: back in the shop, 100 grains in memory and in the file, the flag stored as false, and
// no bubble on the next visit.
TEST(FreeGrains, AGiftNotTakenIsGoneForGood) {
    enum Way { CloseButton, BackKeyWhileUp, BackKeyBeforeIt };
    const struct {
        const char* name;
        Way way;
    } cases[] = {
        {"the bubble's close button", CloseButton},
        {"the back key while the bubble is up", BackKeyWhileUp},
        {"the back key before the bubble came", BackKeyBeforeIt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Slider s(true);
        s.enter();
        if (c.way == BackKeyBeforeIt) {
            s.engine.advance(500);
            s.backKey();
            // The key came at 501 ms and this reaches 1051, past the bubble's 1000, while the
            // screen is still being left. A timer that outlived the back key would raise the
            // bubble here.
            s.engine.advance(550);  // the bubble's time passes behind the curtain
            EXPECT_EQ(s.find("foxBubble"), nullptr);
            EXPECT_FALSE(s.gs.foxShowed);
        } else {
            // The bubble is due at 1000 ms and takes up to 700 more to slide in, so its buttons
            // are in place by now.
            s.engine.advance(1700);
            ASSERT_NE(s.find("foxBubble"), nullptr);
            // The back button waits for the question's answer: the question's veil lies over it.
            const auto backStrip = [&s] {
                s.engine.input.tap(60, 617);
                s.engine.advance(50);
            };
            backStrip();
            s.engine.advance(1000);
            EXPECT_EQ(s.engine.scenes.current(), scenes::sliderScene);
            if (c.way == CloseButton) {
                s.tapOn("cancel");
                s.engine.advance(600);
                EXPECT_FALSE(s.gs.foxShowed);
                backStrip();  // the same spot now leaves
            } else {
                s.backKey();  // the topmost thing first: the question goes, the gift with it
                s.engine.advance(600);
                EXPECT_EQ(s.find("foxBubble"), nullptr);
                EXPECT_EQ(s.engine.scenes.current(), scenes::sliderScene);
                // The first press was used up by the bubble, so leaving takes a second one.
                s.backKey();
            }
        }
        s.engine.advance(1000);
        EXPECT_EQ(s.engine.scenes.current(), scenes::storeScene) << "back where it was opened";
        EXPECT_EQ(s.engine.scenes.view(scenes::sliderScene), nullptr);
        EXPECT_FALSE(s.gs.foxShowed);
        EXPECT_EQ(s.gs.cash, 100);
        EXPECT_EQ(s.stored()["cash"], 100);
        // The flag reaches the file although the gift was refused, so settings loaded from it
        // would not offer the gift again.
        EXPECT_EQ(s.stored()["isFirstShop"], false);
        s.enter();
        s.engine.advance(2000);
        EXPECT_EQ(s.find("foxBubble"), nullptr) << "offered once only";
    }
}

TEST(FreeGrains, BackReturnsToWhicheverScreenOpenedIt) {
    for (const char* opener : {scenes::worldScene, scenes::storeScene}) {
        SCOPED_TRACE(opener);
        Slider s;
        s.engine.scenes.gotoScene(opener);
        s.engine.advance(100);
        // A level bought in the shop and not yet saved: it lives in GameState only.
        s.gs.powers[powerups::Nuke].level = 7;
        s.enter();
        s.tapOn("backBtn");
        s.engine.advance(1000);
        EXPECT_EQ(s.engine.scenes.current(), opener);
        EXPECT_EQ(s.engine.scenes.view(scenes::sliderScene), nullptr);
        EXPECT_EQ(s.gs.powers[powerups::Nuke].level, 7);
        EXPECT_EQ(s.stored()["powers"][powerups::Nuke]["level"], 1) << "the shop saves its own batch";
    }
}

TEST(FreeGrains, TwoCardsOnOnePageInEveryWorld) {
    for (int world = 1; world <= 4; ++world) {
        SCOPED_TRACE(world);
        Slider s(false, world);
        s.enter();
        for (const char* card : {"Facebook", "Twitter"}) {
            const std::string c = card;
            EXPECT_EQ(s.text("title:" + c), c);
            EXPECT_EQ(s.text("amount:" + c), "x 100");
            EXPECT_EQ(s.text("price:" + c), "  FREE");
            EXPECT_EQ(s.text("ribbon:" + c), "Free!");
            auto* t = dynamic_cast<Text*>(s.find("title:" + c));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->font, s.gs.font2);
            EXPECT_EQ(t->fontSize, 35);
            EXPECT_EQ(s.find("card:" + c)->y, 320);
        }
        auto* fb = dynamic_cast<Image*>(s.find("Connect to facebook"));
        auto* tw = dynamic_cast<Image*>(s.find("Connect to twitter"));
        ASSERT_NE(fb, nullptr) << "the picture comes from the world's second sheet";
        ASSERT_NE(tw, nullptr);
        // The size on screen is width times scale: 93 * 1.2 = 111.6 here and 95 * 1.2 = 114 for
        // the other picture.
        EXPECT_EQ(fb->width * fb->xScale, 93 * 1.2);
        EXPECT_EQ(tw->width * tw->xScale, 95 * 1.2);
        // Two cards stand in the middle of the screen, not in the first two of three places.
        EXPECT_EQ(s.xOf("card:Facebook"), 336);
        EXPECT_EQ(s.xOf("card:Twitter"), 624);
        EXPECT_FALSE(s.shown("leftArrow"));
        EXPECT_FALSE(s.shown("rightArrow"));
        EXPECT_EQ(s.text("cashText"), "100");
    }
}

// The finger goes from 700 to 200, so it travels 500 to the left and the cards follow by 100: to
// 236 and 524. With two cards there is a single page, so the release sends them home whatever the
// distance.
TEST(FreeGrains, ASwipeDragsTheCardsAFifthAndTheySpringBack) {
    Slider s;
    s.enter();
    Engine& e = s.engine;
    e.touch(TouchPhase::Began, 1, 700, 600);
    for (int x = 650; x >= 200; x -= 50) e.touch(TouchPhase::Moved, 1, x, 600);
    EXPECT_DOUBLE_EQ(s.xOf("card:Facebook"), 336 - 500 * 0.2);
    EXPECT_DOUBLE_EQ(s.xOf("card:Twitter"), 624 - 500 * 0.2);
    e.touch(TouchPhase::Ended, 1, 200, 600);  // far past the threshold, but there is no next page
    // The way back takes 400 ms: at 200 the right card is still short of its place, and at 450
    // both have arrived.
    e.advance(200);
    EXPECT_LT(s.xOf("card:Twitter"), 624);
    e.advance(250);
    EXPECT_DOUBLE_EQ(s.xOf("card:Facebook"), 336);
    EXPECT_DOUBLE_EQ(s.xOf("card:Twitter"), 624);
    EXPECT_EQ(s.engine.scenes.current(), scenes::sliderScene);
    EXPECT_EQ(dynamic_cast<SliderScene*>(e.scenes.scene(scenes::sliderScene))->carousel()->page(), 1);
}

TEST(FreeGrains, FacebookCardAfterTheRewardSaysOoopsAndStartsNoLogin) {
    Slider s;
    http::HttpClient http;
    web::ScriptedWebPopup popup;
    facebook::Connector connector(s.engine, popup, http,
                                  facebook::Service{"http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9/cb"});
    Fb fb(s.gs, connector, FbConfig{"100000000000001", "https://play.example/q", {}});
    // The hook is set before enter(), so it is in place when the screen is built, and it runs when
    // the card is tapped.
    s.hooks.postScreen = [&fb] { fb.postScreen(); };
    s.enter();

    s.tapOn("card:Facebook");
    ASSERT_EQ(popup.shown.size(), 1u) << "not yet paid: the login starts";
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with".
    // The query behind the question mark is left unchecked.
    EXPECT_EQ(popup.shown[0].rfind("http://127.0.0.1:9/dialog/oauth?", 0), 0u);
    popup.dismiss();
    s.engine.advance(100);
    EXPECT_FALSE(s.engine.alerts.isOpen()) << "a cancelled login shows nothing";

    // Stands in for a login that was completed and paid. From here the tap raises the alert, and
    // the pop-up count staying at 1 shows that no second login began.
    s.gs.fblogged = true;
    s.tapOn("card:Facebook");
    ASSERT_NE(s.engine.alerts.top(), nullptr);
    EXPECT_EQ(s.engine.alerts.top()->title, "Ooops!");
    EXPECT_EQ(s.engine.alerts.top()->message, "It looks like you are already logged in.");
    EXPECT_EQ(popup.shown.size(), 1u);
}

TEST(FreeGrains, ATwitterRewardShowsOnTheBalanceAtOnce) {
    Slider s;
    twfake::FakeTwitter svc;
    svc.callback = kTwCallback;
    http::HttpClient http;
    web::ScriptedWebPopup popup;
    // The client gets the fake service's own fixed time as its clock, so its requests do not
    // depend on the machine's date.
    TwitterFacade client(s.engine, popup, http,
                         TwitterService{svc.base(), svc.marker(), 2000, 5000, [] { return twfake::kNow; }});
    Tw tw(s.gs, client, TwConfig{twfake::kConsumerKey, twfake::kConsumerSecret, kTwCallback, "https://play.example/q"});
    s.hooks.postTo = [&tw] { tw.postTo(); };
    s.enter();

    s.tapOn("card:Twitter");
    ASSERT_TRUE(twfake::settle(s.engine, client));  // the request token comes from the client's worker
    ASSERT_EQ(popup.shown.size(), 1u);
    // Plays the player's consent: the pop-up arrives at the callback with the first request token
    // and its verifier, which the client needs to finish the OAuth login. The reward then lifts
    // the balance from 100 to 200 and the label with it, without leaving the screen.
    popup.navigate(kTwCallback + "?oauth_token=" + svc.requestToken(1) + "&oauth_verifier=" + svc.verifier(1));
    ASSERT_TRUE(twfake::runFor(s.engine, client, 100));
    EXPECT_EQ(s.gs.cash, 200);
    EXPECT_EQ(s.text("cashText"), "200");
    for (const auto& seen : svc.seen()) EXPECT_TRUE(seen.signatureOk) << seen.path;

    s.tapOn("card:Twitter");
    ASSERT_NE(s.engine.alerts.top(), nullptr);
    EXPECT_EQ(s.engine.alerts.top()->title, "Ooops!");
    // Locals are destroyed in reverse order, so `s`, declared first, goes last. Left to ~Slider,
    // the scenes would outlive the objects their hook leads to.
    s.engine.scenes.removeAll();  // before the client and the pop-up go
}

// --- the carousel with more cards than one page --------------------------------------------

struct Carousel {
    // Declared first and so destroyed last: the groups, the cards and the view all go while the
    // engine and its stage still exist.
    Slider s;
    GroupPtr parent = newGroup(&s.engine.stage());
    std::vector<GroupPtr> cards;
    std::unique_ptr<SlideViewStore> view;
    std::shared_ptr<Shape> background;

    explicit Carousel(int n) {
        for (int i = 0; i < n; ++i) {
            auto c = newGroup(nullptr);
            c->name = "c" + std::to_string(i + 1);
            newRect(c.get(), 0, 0, 200, 300);
            cards.push_back(c);
        }
        // Centred on 480, 320, it covers the whole 960 by 640 screen, so a swipe may start beside
        // or below the cards.
        background = newRect(nullptr, 480, 320, 960, 640);
        view = std::make_unique<SlideViewStore>(s.gs, cards, background, 0, 0, *parent);
        // Nothing of the scene below takes part.
        s.engine.scenes.removeAll();
    }
    // No time passes in here. The page is decided on release, but the cards still have to slide,
    // so callers advance the clock before checking where they stand.
    void drag(double d) {
        Engine& e = s.engine;
        e.touch(TouchPhase::Began, 1, 480, 600);
        e.touch(TouchPhase::Moved, 1, 480 + d / 2, 600);
        e.touch(TouchPhase::Ended, 1, 480 + d, 600);
    }
    // Where every card stands, to a thousandth of a unit.
    void expectXs(const std::vector<double>& want) {
        ASSERT_EQ(cards.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(cards[i]->x, want[i], 1e-3) << "card " << i + 1;
    }
    // False means hidden or not there at all. The clean-up test counts the children to tell the
    // two apart.
    bool arrow(const char* name) {
        for (const auto& c : view->group()->children())
            if (c->name == name) return c->visible;
        return false;
    }
    // Does not look at `visible`, and taps nothing when the arrow is no longer in the group.
    void tapArrow(const char* name) {
        for (const auto& c : view->group()->children())
            if (c->name == name) s.engine.input.tap(c->x, c->y);
    }
};

constexpr double W = SlideViewStore::kWidth;

TEST(FreeGrainsCarousel, APageThatIsNotFullStandsInTheMiddle) {
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        Carousel c(n);
        if (n == 1) c.expectXs({0.5 * W});
        if (n == 2) c.expectXs({0.35 * W, 0.65 * W});
        c.drag(-60);  // not far enough: they spring back to the same places
        c.s.engine.advance(450);
        if (n == 2) c.expectXs({0.35 * W, 0.65 * W});
    }
}

// Seven cards make pages of 3, 3 and 1. The places are 0.2, 0.5 and 0.8 of the width; cards not
// yet reached wait at 0.9 W + 0.2 W * index, so the fourth, index 3, stands at 1.5 W. Cards passed
// by go to -0.3 W.
TEST(FreeGrainsCarousel, PagesOfThreeWithTheThresholdAndBothEnds) {
    Carousel c(7);
    EXPECT_EQ(c.view->pages(), 3);
    c.expectXs({0.2 * W, 0.5 * W, 0.8 * W, 0.9 * W + 0.6 * W, 0.9 * W + 0.8 * W,
                                           0.9 * W + 1.0 * W, 0.9 * W + 1.2 * W});
    EXPECT_TRUE(c.arrow("rightArrow"));
    EXPECT_FALSE(c.arrow("leftArrow"));

    c.drag(-120);  // exactly the threshold: back
    c.s.engine.advance(450);
    EXPECT_EQ(c.view->page(), 1);
    EXPECT_DOUBLE_EQ(c.cards[0]->x, 0.2 * W);

    c.drag(-121);
    // The page number changes on release, before the cards have moved.
    EXPECT_EQ(c.view->page(), 2);
    c.s.engine.advance(450);
    c.expectXs({-0.3 * W, -0.3 * W, -0.3 * W, 0.2 * W, 0.5 * W, 0.8 * W, 0.9 * W + 1.2 * W});
    EXPECT_TRUE(c.arrow("rightArrow"));
    EXPECT_TRUE(c.arrow("leftArrow"));

    c.tapArrow("rightArrow");
    c.s.engine.advance(450);
    EXPECT_EQ(c.view->page(), 3);
    EXPECT_DOUBLE_EQ(c.cards[6]->x, 0.5 * W) << "a lone card on the last page stands in the middle";
    EXPECT_DOUBLE_EQ(c.cards[3]->x, -0.3 * W);
    EXPECT_FALSE(c.arrow("rightArrow"));

    c.drag(-400);  // no page after the last: back
    c.s.engine.advance(450);
    EXPECT_EQ(c.view->page(), 3);
    EXPECT_DOUBLE_EQ(c.cards[6]->x, 0.5 * W);

    c.drag(121);
    c.s.engine.advance(450);
    EXPECT_EQ(c.view->page(), 2);
    // Cards sent back to the right gather at 1.4 W instead of their first waiting places: the
    // seventh began at 2.1 W.
    c.expectXs({-0.3 * W, -0.3 * W, -0.3 * W, 0.2 * W, 0.5 * W, 0.8 * W, 1.4 * W});
    c.tapArrow("leftArrow");
    c.s.engine.advance(450);
    EXPECT_EQ(c.view->page(), 1);
    c.expectXs({0.2 * W, 0.5 * W, 0.8 * W, 1.4 * W, 1.4 * W, 1.4 * W, 1.4 * W});
    EXPECT_FALSE(c.arrow("leftArrow"));
}

TEST(FreeGrainsCarousel, TheRightCardSpringsBackFirstAndAFingerMidSlideStrandsNoCard) {
    Carousel c(6);
    // Below the threshold of 120, so no page turns. The cards were pulled 20 units to the left and
    // each slides home.
    c.drag(-100);
    c.s.engine.advance(230);  // the right card's 200 ms are over; the others' 400 are not
    EXPECT_DOUBLE_EQ(c.cards[2]->x, 0.8 * W);
    EXPECT_LT(c.cards[1]->x, 0.5 * W);
    EXPECT_LT(c.cards[0]->x, 0.2 * W);
    c.s.engine.advance(200);
    EXPECT_DOUBLE_EQ(c.cards[1]->x, 0.5 * W);

    // A page turn half-way when the next finger comes down: every card ends where the turn was
    // taking it, none stays in the middle of the screen.
    c.tapArrow("rightArrow");
    c.s.engine.advance(100);
    // Ten units are too few to turn a page, so the touch itself is what is tried: it comes 100 ms
    // into the slide, and the turn to page two must still be finished.
    c.drag(10);
    c.s.engine.advance(450);
    c.expectXs({-0.3 * W, -0.3 * W, -0.3 * W, 0.2 * W, 0.5 * W, 0.8 * W});
}

TEST(FreeGrainsCarousel, CleanUpTakesTheSwipesAndTheArrowsAway) {
    Carousel c(6);
    c.view->cleanUp();
    EXPECT_TRUE(c.background->removed());
    // Far over the threshold: with the swipe listeners still in place this would turn to page two.
    c.drag(-300);
    c.tapArrow("rightArrow");
    c.s.engine.advance(450);
    EXPECT_EQ(c.view->page(), 1);
    EXPECT_DOUBLE_EQ(c.cards[0]->x, 0.2 * W);
    EXPECT_EQ(c.view->group()->numChildren(), 6) << "only the cards are left";
    c.view->cleanUp();  // twice is harmless
}

}  // namespace
}  // namespace qh::test
