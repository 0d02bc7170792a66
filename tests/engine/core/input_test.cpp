/*
 * Sends taps, touches and keys into a whole engine and checks who receives them and in what order.
 * A listener's return value steers the flow: true ends the search, false lets the event go on to
 * the next candidate. Taps go to the topmost object first and keys to the latest listener first,
 * while a touch with focus stays with its object. The alert test joins these paths, as an open
 * alert takes taps and keys before the scene does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"

namespace qh {
namespace {

// The boxes write to the log through the captured fixture pointer, so the fixture must stay in
// place for as long as its boxes can be tapped.
struct InputFixture : test::EngineFixture {
    std::vector<std::string> log;
    // The position is the centre of the box: one at (100, 100) of size 100 covers 50 to 150 on
    // both axes. The handles flag becomes the listener's return value and so decides whether a tap
    // goes further down.
    std::shared_ptr<Shape> box(const std::string& name, double x, double y, double w, double h, bool handles) {
        auto r = newRect(&engine.stage(), x, y, w, h);
        r->name = name;
        r->onTap = [this, name, handles](const TapEvent&) {
            log.push_back("tap " + name);
            return handles;
        };
        return r;
    }
};

// Three boxes share one place, and the last created lies on top. The tap passes through the two
// that return false and ends at the bottom one, whose true becomes the result of tap(). A tap that
// meets no listener returns false.
TEST(InputTest, TapPassesDownUntilHandled) {
    InputFixture f;
    f.box("bottom", 100, 100, 100, 100, true);
    f.box("middle", 100, 100, 100, 100, false);
    f.box("top", 100, 100, 100, 100, false);
    f.box("elsewhere", 400, 400, 50, 50, true);
    EXPECT_TRUE(f.engine.input.tap(110, 90));
    EXPECT_EQ(f.log, (std::vector<std::string>{"tap top", "tap middle", "tap bottom"}));
    f.log.clear();
    EXPECT_FALSE(f.engine.input.tap(700, 100));
    EXPECT_TRUE(f.log.empty());
}

// The hidden box is created last and so lies above the other. It is skipped when it is not visible
// and again when its alpha is 0. With isHitTestable set it takes the tap although its alpha is
// still 0.
TEST(InputTest, InvisibleObjectsTakeNoTapsUnlessHitTestable) {
    InputFixture f;
    auto under = f.box("under", 100, 100, 100, 100, true);
    auto hidden = f.box("hidden", 100, 100, 100, 100, true);
    hidden->visible = false;
    f.engine.input.tap(100, 100);
    hidden->visible = true;
    hidden->alpha = 0;
    f.engine.input.tap(100, 100);
    hidden->isHitTestable = true;
    f.engine.input.tap(100, 100);
    EXPECT_EQ(f.log, (std::vector<std::string>{"tap under", "tap under", "tap hidden"}));
}

// The child's (50, 0) is first scaled to (100, 0), then turned by 90 degrees to (0, 100), then
// moved by the group's (300, 200) to (300, 300). Its 40 x 10 area turns as well, so on screen it
// covers 295 to 305 across and 280 to 320 down.
TEST(InputTest, GroupListenerHitThroughItsChildrenAndTransforms) {
    InputFixture f;
    auto g = newGroup(&f.engine.stage());
    g->x = 300;
    g->y = 200;
    g->rotation = 90;
    g->xScale = 2;
    auto child = newRect(g.get(), 50, 0, 20, 10);  // lands at (300, 300) after the turn, 40 x 10 tall
    int taps = 0;
    // The comma expression counts the tap and then returns true, so the tap is handled.
    g->onTap = [&](const TapEvent&) { return ++taps, true; };
    EXPECT_TRUE(f.engine.input.tap(300, 300));
    EXPECT_TRUE(f.engine.input.tap(303, 318));   // inside: 10 wide, 40 high on screen after the turn
    EXPECT_FALSE(f.engine.input.tap(318, 300));  // outside
    EXPECT_FALSE(f.engine.input.tap(300, 200));  // the group's own origin holds nothing
    EXPECT_EQ(taps, 2);
}

TEST(InputTest, FocusedTouchFollowsTheFingerAndDragIsNoTap) {
    InputFixture f;
    auto button = f.box("button", 100, 100, 80, 80, true);
    auto other = f.box("other", 400, 100, 80, 80, true);
    std::vector<std::string> phases;
    // The phase serves as an index into the names, so their order has to match the enum. A
    // question mark is added if the event's target is not the button, which would make the
    // comparison below fail.
    button->onTouch = [&](const TouchEvent& e) {
        static const char* names[] = {"began", "moved", "ended", "cancelled"};
        phases.push_back(std::string(names[static_cast<int>(e.phase)]) + (e.target == button.get() ? "" : "?"));
        // Focus is tied to this touch's id, so later phases with id 5 go to the button wherever
        // the finger is. The other box covers 360 to 440 and lies right under the move to 400.
        if (e.phase == TouchPhase::Began) f.engine.input.setFocus(button.get(), e.id);
        return true;
    };
    other->onTouch = [&](const TouchEvent&) {
        phases.push_back("other");
        return true;
    };
    f.engine.touch(TouchPhase::Began, 5, 100, 100);
    f.engine.touch(TouchPhase::Moved, 5, 400, 100);  // over the other object: still ours
    f.engine.touch(TouchPhase::Ended, 5, 400, 100);
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_TRUE(f.log.empty()) << "a drag of 300 units is not a tap";
    // The end of the touch releases the focus without any call from the listener.
    EXPECT_EQ(f.engine.input.focus(5), nullptr);
}

TEST(InputTest, TwoFingersAreIndependent) {
    InputFixture f;
    int aBegan = 0, bBegan = 0, aEnded = 0, bEnded = 0;
    auto a = newRect(&f.engine.stage(), 100, 100, 50, 50);
    auto b = newRect(&f.engine.stage(), 800, 100, 50, 50);
    // The condition is added as 0 or 1, so a phase other than Began or Ended would change neither
    // counter.
    a->onTouch = [&](const TouchEvent& e) {
        (e.phase == TouchPhase::Began ? aBegan : aEnded) += e.phase == TouchPhase::Began || e.phase == TouchPhase::Ended;
        return true;
    };
    b->onTouch = [&](const TouchEvent& e) {
        (e.phase == TouchPhase::Began ? bBegan : bEnded) += e.phase == TouchPhase::Began || e.phase == TouchPhase::Ended;
        return true;
    };
    f.engine.touch(TouchPhase::Began, 1, 100, 100);
    f.engine.touch(TouchPhase::Began, 2, 800, 100);
    // The second finger lifts first, so an end matched to the wrong finger would show up in the
    // separate counters below.
    f.engine.touch(TouchPhase::Ended, 2, 800, 100);
    f.engine.touch(TouchPhase::Ended, 1, 100, 100);
    EXPECT_EQ(aBegan + aEnded + bBegan + bEnded, 4);
    EXPECT_EQ(aEnded, 1);
    EXPECT_EQ(bEnded, 1);
}

// The newer listener sees a key first and takes just "back", so the older one does not hear of it.
// It lets "a" through to both, and once it is removed "b" reaches the old one alone.
TEST(InputTest, KeyListenersLatestFirstUntilHandled) {
    test::EngineFixture f;
    std::vector<std::string> seen;
    f.engine.input.addKeyListener([&](const KeyEvent& e) { return seen.push_back("old " + e.keyName), true; });
    const auto id = f.engine.input.addKeyListener([&](const KeyEvent& e) {
        seen.push_back("new " + e.keyName);
        return e.keyName == "back";
    });
    EXPECT_TRUE(f.engine.key({"back", true}));
    EXPECT_TRUE(f.engine.key({"a", true}));
    f.engine.input.removeKeyListener(id);
    f.engine.key({"b", true});
    EXPECT_EQ(seen, (std::vector<std::string>{"new back", "new a", "old a", "old b"}));
}

TEST(AlertsTest, ModalAnswerByTapKeyAndAutoAnswer) {
    test::EngineFixture f;
    int under = 0;
    // The rectangle fills the whole 960 x 640 scene, so any tap that gets past an alert is
    // counted.
    auto r = newRect(&f.engine.sceneLayer(), 480, 320, 960, 640);
    r->onTap = [&](const TapEvent&) { return ++under, true; };
    std::vector<int> answers;
    f.engine.alerts.show("Quillhaven", "Play sounds?", {"Yes", "No"}, [&](int b) { answers.push_back(b); });
    ASSERT_TRUE(f.engine.alerts.isOpen());
    EXPECT_EQ(f.engine.alerts.top()->message, "Play sounds?");
    f.engine.input.tap(10, 10);  // on the dimmed screen: swallowed
    EXPECT_EQ(under, 0);
    // Tap the second button wherever the alert drew it.
    Node* second = nullptr;
    // The alert's view is the first child of the overlay, and the cast to Group relies on that. It
    // holds only while the alert is open.
    auto& alertView = static_cast<Group&>(*f.engine.overlay().child(0));
    for (auto& c : alertView.children())
        if (c->name == "alertButton2") second = c.get();
    ASSERT_NE(second, nullptr);
    f.engine.input.tap(second->x, second->y);
    EXPECT_FALSE(f.engine.alerts.isOpen());

    // Buttons are numbered from 1. Two steps to the right and Enter give 3 here, and the "back"
    // key on the next alert gives 0, which is no button at all.
    f.engine.alerts.show("T", "M", {"A", "B", "C"}, [&](int b) { answers.push_back(b); });
    f.engine.key({"right", true});
    f.engine.key({"right", true});
    f.engine.key({"enter", true});
    f.engine.alerts.show("T", "M", {"A"}, [&](int b) { answers.push_back(b); });
    f.engine.key({"back", true});

    // The automatic answer comes 500 ms after the alert is shown, so it is still open at 499 and
    // closed at 500 with button 2 as the answer.
    f.engine.alerts.setAutoAnswer(2);
    f.engine.alerts.show("T", "M", {"A", "B"}, [&](int b) { answers.push_back(b); });
    f.engine.advance(499);
    EXPECT_TRUE(f.engine.alerts.isOpen());
    f.engine.advance(1);
    EXPECT_FALSE(f.engine.alerts.isOpen());
    EXPECT_EQ(answers, (std::vector<int>{2, 3, 0, 2}));
    // With no alert left the same tap reaches the rectangle, which shows that its zero count
    // earlier was the alert's doing.
    f.engine.input.tap(10, 10);
    EXPECT_EQ(under, 1);
}

}  // namespace
}  // namespace qh
