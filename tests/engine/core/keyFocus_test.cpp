#include "engine/core/keyFocus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"

namespace qh {
namespace {

// A screen of buttons on the scene layer, each logging its taps, and the focus over them.
struct FocusFixture : test::EngineFixture {
    // The base class is built before this member and destroyed after it, so the engine exists for
    // the whole life of the focus.
    KeyFocus focus{engine};
    std::vector<std::string> log;

    std::shared_ptr<Shape> button(const std::string& name, double x, double y, double w = 100, double h = 50,
                                  Group* parent = nullptr) {
        auto r = newRect(parent ? parent : &engine.sceneLayer(), x, y, w, h);
        r->name = name;
        r->onTap = [this, name](const TapEvent&) {
            log.push_back(name);
            return true;
        };
        return r;
    }
    // Frames are at most 34 ms apart, so a step of 40 is sure to contain one. The result is taken
    // before the step and tells whether the key was handled, not what the frame did afterwards.
    bool key(const std::string& name, bool shift = false) {
        KeyEvent e{name};
        e.shift = shift;
        const bool handled = engine.key(e);
        engine.advance(40);  // a frame: the ring follows the screen
        return handled;
    }
    // An empty name stands for no focus, which lets the tests compare without a null check.
    std::string focused() const { return focus.focused() ? focus.focused()->name : ""; }
};

// A keypad of three rows:      top
//                         left  mid  right
//                              bottom
struct Keypad : FocusFixture {
    // The middle button sits at the centre of the 960 x 640 content, which is where the focus is
    // expected to start.
    Keypad() {
        button("top", 480, 180);
        button("left", 280, 320);
        button("mid", 480, 320);
        button("right", 680, 320);
        button("bottom", 480, 460);
    }
};

// The first Enter counts as handled although it presses nothing, so it does not travel on to other
// listeners. The second one presses the focused button.
TEST(KeyFocus, FirstKeyShowsTheRingOnTheMiddleAndPressesNothing) {
    Keypad f;
    EXPECT_FALSE(f.focus.ringShown()) << "a mouse player never sees it";
    EXPECT_TRUE(f.key("enter"));
    EXPECT_TRUE(f.log.empty()) << "the first key only shows where the focus is";
    EXPECT_EQ(f.focused(), "mid");
    ASSERT_TRUE(f.focus.ringShown());
    EXPECT_TRUE(f.key("enter"));
    EXPECT_EQ(f.log, (std::vector<std::string>{"mid"}));
}

TEST(KeyFocus, ArrowsGoToTheNearestControlThatWayAndStopAtTheEdge) {
    Keypad f;
    f.key("down");  // shows it on "mid"
    struct Step {
        const char* key;
        const char* to;
    };
    // An arrow with nothing further that way is still taken and leaves the focus where it is. From
    // "right" nothing lies straight below, so "down" goes across to "bottom", the one control that
    // is lower. From there "up" must choose "mid" at 320 over "top" at 180 because it is nearer.
    const Step steps[] = {{"up", "top"},   {"up", "top"},       {"down", "mid"},  {"left", "left"},
                          {"left", "left"}, {"right", "mid"},   {"right", "right"}, {"down", "bottom"},
                          {"pad:dpup", "mid"}, {"pad:dpleft", "left"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        EXPECT_TRUE(f.key(s.key));
        EXPECT_EQ(f.focused(), s.to);
    }
    // The ring is drawn around the focused control, above everything.
    const Node* ring = f.engine.stage().children().back().get();
    EXPECT_EQ(ring->name, "keyFocus");
    EXPECT_NEAR(ring->x, 280, 1e-9);
    EXPECT_NEAR(ring->y, 320, 1e-9);
    // Space presses the focused control just as Enter does.
    f.key("space");
    EXPECT_EQ(f.log, (std::vector<std::string>{"left"}));
}

TEST(KeyFocus, TheScreensOwnDefaultComesFirstAndTheTopmostOneWins) {
    Keypad f;
    f.engine.sceneLayer().children()[1]->focusDefault = true;  // "left"
    EXPECT_TRUE(f.key("down"));
    EXPECT_EQ(f.focused(), "left") << "the first key shows the default and moves nothing";
    f.key("right");
    EXPECT_EQ(f.focused(), "mid");
    // A menu over the screen names its own default; under its veil the screen's is out of play.
    auto veil = newRect(&f.engine.overlay(), 480, 320, 960, 640);
    veil->setFillColor(0, 0, 0, 150);
    f.button("stay", 480, 250, 100, 50, &f.engine.overlay())->focusDefault = true;
    f.button("leave", 480, 400, 100, 50, &f.engine.overlay());
    f.engine.advance(40);
    EXPECT_EQ(f.focused(), "stay");
}

// A grid of two switches a row, and two buttons under it a little to the right of the left
// switch: Right goes to the switch beside, never to the button that is nearer along but lower.
TEST(KeyFocus, AnArrowKeepsToTheRowThenToItsQuarterOfTheScreen) {
    FocusFixture f;
    f.button("hints", 323, 372, 300, 50);
    f.button("symbols", 637, 372, 300, 50);
    f.button("shake", 323, 432, 300, 50);
    f.button("network", 350, 510, 200, 60);
    f.button("far", 610, 515, 60, 60);
    f.engine.sceneLayer().children()[0]->focusDefault = true;
    f.key("right");
    ASSERT_EQ(f.focused(), "hints");
    const struct {
        const char* key;
        const char* to;
    } steps[] = {{"right", "symbols"}, {"left", "hints"}, {"down", "shake"}, {"down", "network"},
                 {"right", "far"},     {"up", "symbols"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        f.key(s.key);
        EXPECT_EQ(f.focused(), s.to);
    }
}

TEST(KeyFocus, AControlHearsWhenTheRingComesOntoIt) {
    Keypad f;
    std::vector<std::string> heard;
    for (const auto& c : f.engine.sceneLayer().children()) c->onFocus = [&heard, n = c->name] { heard.push_back(n); };
    f.key("down");  // shown on "mid", which hears of it as the ring comes
    f.key("left");
    f.key("left");  // nothing further: nothing new is heard
    f.key("tab");
    EXPECT_EQ(heard, (std::vector<std::string>{"mid", "left", "mid"}));
    EXPECT_TRUE(f.log.empty()) << "hearing is not pressing";
}

// Reading order runs row by row: top, left, mid, right, bottom. Starting from "mid", five steps go
// over the end back to "top" and return to "mid", and Shift walks the other way to "left".
TEST(KeyFocus, TabWalksInReadingOrderAndWraps) {
    Keypad f;
    f.key("tab");
    ASSERT_EQ(f.focused(), "mid");
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        f.key("tab");
        seen.push_back(f.focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"right", "bottom", "top", "left", "mid"}));
    f.key("tab", true);
    EXPECT_EQ(f.focused(), "left");
}

TEST(KeyFocus, OnlyWhatAFingerCouldPressTakesIt) {
    FocusFixture f;
    f.button("reachable", 480, 320);
    f.button("hidden", 200, 320)->visible = false;
    f.button("faded", 760, 320)->alpha = 0;
    // The content is 960 wide, so a button centred at 1200 lies wholly outside it.
    f.button("offScreen", 1200, 320);
    f.button("covered", 480, 120);
    // A board over the covered one's middle that takes its taps.
    auto board = f.button("board", 480, 120, 160, 80);
    board->name = "board";
    // A plain picture (no listener) over a control does not hide it from a finger.
    f.button("underArt", 480, 520);
    newRect(&f.engine.sceneLayer(), 480, 520, 20, 20);
    std::vector<std::string> names;
    for (const auto& c : f.focus.controls()) names.push_back(c.node->name);
    // The order is that of drawing and not of reading: "reachable" at 320 comes before "board" at
    // 120 because it was added first.
    EXPECT_EQ(names, (std::vector<std::string>{"reachable", "board", "underArt"}));
}

TEST(KeyFocus, AVeilPutsWhatIsUnderItOutOfReachUntilItGoes) {
    FocusFixture f;
    f.button("under", 480, 320);
    f.key("down");
    ASSERT_EQ(f.focused(), "under");
    // A dark veil over the whole screen, and a dialog's button on it.
    auto veil = newRect(&f.engine.overlay(), 480, 320, 960, 640);
    // The veil has no listener, yet it takes what lies under it out of play, unlike the small
    // picture in the test above.
    veil->setFillColor(0, 0, 0, 150);
    f.button("ok", 480, 400, 100, 50, &f.engine.overlay());
    // No key is pressed here. A frame alone has to move the focus off a control that went out of
    // reach.
    f.engine.advance(40);
    EXPECT_EQ(f.focused(), "ok") << "the focus goes to what the veil leaves in play";
    f.key("up");
    EXPECT_EQ(f.focused(), "ok") << "nothing under the veil can take it";
    f.key("enter");
    EXPECT_EQ(f.log, (std::vector<std::string>{"ok"}));
    veil->removeSelf();
    // The "ok" button is still there at 400, so "up" goes from it to "under" at 320, which can be
    // reached again.
    f.key("up");
    EXPECT_EQ(f.focused(), "under");
    // A listening group is one control, however many listeners it holds.
    auto card = newGroup(&f.engine.sceneLayer());
    card->name = "card";
    card->onTap = [&f](const TapEvent&) {
        f.log.push_back("card");
        return true;
    };
    f.button("cardPicture", 480, 560, 100, 50, card.get());
    std::vector<std::string> names;
    for (const auto& c : f.focus.controls()) names.push_back(c.node->name);
    // The picture inside the card has a listener of its own but is not listed. "ok" comes last
    // although it is older than the card, as the overlay is drawn above the scene layer.
    EXPECT_EQ(names, (std::vector<std::string>{"under", "card", "ok"}));
}

TEST(KeyFocus, AnAlertMarksItsOwnChoiceAndTheRingWaits) {
    Keypad f;
    f.key("up");
    ASSERT_EQ(f.focused(), "mid");
    int answer = -1;
    // The last argument marks button 2 at the start, so "left" moves the alert's own choice to 1
    // and Enter answers with it. The focus underneath must not react to either key.
    f.engine.alerts.show("Title", "Message", {"Yes", "No"}, [&answer](int b) { answer = b; }, 2);
    f.engine.advance(40);
    EXPECT_FALSE(f.focus.ringShown());
    f.key("left");
    f.key("enter");
    EXPECT_EQ(answer, 1) << "the alert had the keys";
    EXPECT_TRUE(f.log.empty());
    f.engine.advance(40);
    EXPECT_EQ(f.focused(), "mid") << "back where it was";
}

TEST(KeyFocus, TheMouseHidesTheRingAndARunningGameKeepsItsKeys) {
    Keypad f;
    // This first key just shows the ring on "mid". The click below lands on the button at 680, so
    // the logged "right" comes from the mouse and not from the focus.
    f.key("right");
    ASSERT_TRUE(f.focus.ringShown());
    f.engine.input.tap(680, 320);  // the player's own click
    EXPECT_EQ(f.log, (std::vector<std::string>{"right"}));
    EXPECT_FALSE(f.focus.ringShown());
    f.key("enter");
    EXPECT_EQ(f.log.size(), 1u) << "back to keys: the first one shows the ring again";
    EXPECT_TRUE(f.focus.ringShown());

    bool playing = true;
    // The predicate reads the local flag by reference, so changing the flag takes effect without
    // setting the function again. While it returns false the ring is hidden and keys pass on
    // unhandled.
    f.focus.active = [&playing] { return !playing; };
    EXPECT_FALSE(f.key("enter")) << "the game's keys go on to the game";
    EXPECT_FALSE(f.focus.ringShown());
    EXPECT_EQ(f.log.size(), 1u);
    playing = false;
    EXPECT_TRUE(f.key("enter"));
    // Keys the focus has no use for are never taken.
    EXPECT_FALSE(f.key("q"));
    EXPECT_FALSE(f.key("back"));
}

TEST(KeyFocus, AnotherListenerThatTakesTheKeyComesFirst) {
    Keypad f;
    int own = 0;
    // Key listeners run latest first, and this one is added after the fixture has built its focus.
    // It returns false for other keys, so the two "right" presses still bring the focus to the
    // right button.
    f.engine.input.addKeyListener([&own](const KeyEvent& e) {
        if (e.keyName != "left") return false;
        ++own;
        return true;
    });
    f.key("right");
    f.key("right");
    ASSERT_EQ(f.focused(), "right");
    f.key("left");
    EXPECT_EQ(own, 1);
    EXPECT_EQ(f.focused(), "right");
}

}  // namespace
}  // namespace qh
