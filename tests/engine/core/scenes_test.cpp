/*
 * Drives scenes through an engine whose clock the tests advance by hand, and checks the order of
 * scene callbacks, how long a view lives and which factory builds a scene. The tracing scenes
 * write into one shared list of events, so the sequence across two scenes can be compared as a
 * whole. A change asked for with gotoScene needs the engine to run on before the new scene is
 * expected. The display tests then check child order, ownership through weak handles and the
 * teardown of a very deep tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/core/log.h"

namespace qh {
namespace {

struct Recorder {
    std::vector<std::string> events;
};

// Each scene removes the one it came from when it is entered, as the game's scenes do.
class TracingScene : public Scene {
public:
    TracingScene(std::string name, Recorder& r, SceneManager& m) : name_(std::move(name)), r_(r), m_(m) {}
    void create(Group& view) override {
        r_.events.push_back(name_ + ".create");
        // Gives the view one child, so a test can follow child(0) and see that it is freed along
        // with its view.
        newRect(&view, 480, 320, 100, 100);
    }
    void enter() override {
        r_.events.push_back(name_ + ".enter");
        // On the first visit previous() is empty and nothing is removed. Going from "menu" to
        // "scene", it names "menu", so "menu.destroy" is recorded after "scene.enter".
        if (!m_.previous().empty()) m_.removeScene(m_.previous());
    }
    void exit() override { r_.events.push_back(name_ + ".exit"); }
    void destroy() override { r_.events.push_back(name_ + ".destroy"); }

private:
    std::string name_;
    Recorder& r_;
    SceneManager& m_;
};

struct ScenesFixture : test::EngineFixture {
    Recorder rec;
    ScenesFixture() {
        // Each factory captures n by value, a pointer to a string literal that outlives the loop.
        // It also captures this, so the fixture must stay at its address while the factories can
        // run.
        for (const char* n : {"menu", "scene", "gameOver"})
            engine.scenes.registerScene(n, [this, n] { return std::make_unique<TracingScene>(n, rec, engine.scenes); });
    }
};

TEST(ScenesTest, OneSceneAliveAndRebuiltOnEveryVisit) {
    ScenesFixture f;
    auto& s = f.engine.scenes;
    s.gotoScene("menu");
    f.engine.advance(1);
    s.gotoScene("scene");
    f.engine.advance(1);
    EXPECT_EQ(s.current(), "scene");
    EXPECT_EQ(s.previous(), "menu");
    EXPECT_EQ(s.view("menu"), nullptr) << "entering a scene removes the one it came from";
    s.gotoScene("menu");
    f.engine.advance(1);
    // A first visit gives create and enter. Each later change gives four events: the new scene's
    // create, the old one's exit, the new one's enter, the old one's destroy. The second
    // "menu.create" shows that the removed view was built afresh.
    EXPECT_EQ(f.rec.events,
              (std::vector<std::string>{"menu.create", "menu.enter", "scene.create", "menu.exit", "scene.enter",
                                        "menu.destroy", "menu.create", "scene.exit", "menu.enter", "scene.destroy"}));
    // The layer holds the view of "menu" alone, as entering it took the view of "scene" away.
    EXPECT_EQ(f.engine.sceneLayer().numChildren(), 1);
}

TEST(ScenesTest, ChangeAskedInsideACallbackWaitsForItToReturn) {
    ScenesFixture f;
    auto& s = f.engine.scenes;
    s.gotoScene("menu");
    f.engine.advance(1);
    bool menuStillThereDuringCallback = false;
    f.engine.timers.performWithDelay(10, [&](const TimerEvent&) {
        s.gotoScene("scene");
        // Read right after the request, while the callback still runs: a change made on the spot
        // would leave the flag false. The checks after advance(10) show that the change is carried
        // out within that same call.
        menuStillThereDuringCallback = s.view("menu") != nullptr && s.current() == "menu";
    });
    f.engine.advance(10);
    EXPECT_TRUE(menuStillThereDuringCallback);
    EXPECT_EQ(s.current(), "scene");
}

TEST(ScenesTest, CrossFadeTakesHalfASecondAndBlocksTouches) {
    ScenesFixture f;
    auto& s = f.engine.scenes;
    s.gotoScene("menu");
    f.engine.advance(1);
    int taps = 0;
    // Placed in the outgoing view, at the very point tapped later, so a tap let through during the
    // fade would be counted.
    auto target = newRect(s.view("menu"), 100, 100, 50, 50);
    target->onTap = [&](const TapEvent&) { return ++taps, true; };
    s.gotoScene("scene", SceneEffect::CrossFade);
    f.engine.advance(1);
    EXPECT_TRUE(s.transitioning());
    f.engine.input.tap(100, 100);
    EXPECT_EQ(taps, 0);
    // Now 251 ms of the 500 have passed, so alpha is somewhere about the middle; the bounds of 0.3
    // and 0.7 don't depend on the exact frame that last set it.
    f.engine.advance(250);
    EXPECT_GT(s.view("scene")->alpha, 0.3);
    EXPECT_LT(s.view("scene")->alpha, 0.7);
    // The old scene exits when the fade begins, but the new one isn't entered until it ends.
    // Because enter is what removes "menu", the old view stays in place through the whole fade.
    EXPECT_EQ(f.rec.events.back(), "menu.exit");
    f.engine.advance(300);  // the fade ends on the first frame after its 500 ms
    EXPECT_FALSE(s.transitioning());
    EXPECT_EQ(f.rec.events.back(), "menu.destroy");
    EXPECT_DOUBLE_EQ(s.view("scene")->alpha, 1);
}

TEST(ScenesTest, RemovingFreesTheViewAndUnknownSceneIsRefused) {
    ScenesFixture f;
    auto& s = f.engine.scenes;
    s.gotoScene("menu");
    f.engine.advance(1);
    // Weak handles don't keep the nodes alive, so their expiry shows that nothing else owned the
    // view or its child after the removal.
    std::weak_ptr<Node> view = s.view("menu")->shared_from_this();
    std::weak_ptr<Node> child = s.view("menu")->child(0);
    // Takes effect at once, with no advance in between, and leaves no current scene.
    s.removeScene("menu");
    EXPECT_TRUE(view.expired());
    EXPECT_TRUE(child.expired());
    EXPECT_EQ(s.current(), "");
    EXPECT_EQ(s.previous(), "");
    LogCapture cap;
    // The name was never registered: the request is logged with that name, and current() stays
    // empty.
    s.gotoScene("nowhere");
    f.engine.advance(1);
    EXPECT_TRUE(cap.contains("nowhere"));
    EXPECT_EQ(s.current(), "");
}

// A second registration under a taken name would silently swap the scene a part of the game
// counts on: it is refused and said, and the first factory still builds the scene. Only an
// explicit replacement swaps it, and only under a name that is there.
TEST(ScenesTest, SecondRegistrationIsRefusedAndOnlyAReplacementSwapsTheFactory) {
    ScenesFixture f;
    auto& s = f.engine.scenes;
    // Shared by the refused factory and the replacement, so it must read 0 after "menu" is built
    // and 1 after "scene".
    int built = 0;
    {
        LogCapture cap;
        EXPECT_FALSE(s.registerScene("menu", [&built] {
            ++built;
            return std::make_unique<Scene>();
        }));
        EXPECT_TRUE(cap.contains("\"menu\" is registered already"));
    }
    s.gotoScene("menu");
    f.engine.advance(1);
    EXPECT_EQ(built, 0) << "the refused factory must never run";
    EXPECT_EQ(f.rec.events, (std::vector<std::string>{"menu.create", "menu.enter"}));

    EXPECT_TRUE(s.replaceScene("scene", [&built] {
        ++built;
        return std::make_unique<Scene>();
    }));
    s.gotoScene("scene");
    f.engine.advance(1);
    EXPECT_EQ(built, 1) << "the replacement builds the scene from now on";
    // "menu.exit" comes last because the plain Scene that took over doesn't remove the one before
    // it, so no "menu.destroy" follows.
    EXPECT_EQ(f.rec.events, (std::vector<std::string>{"menu.create", "menu.enter", "menu.exit"}))
        << "the traced scene it replaced is not built";

    LogCapture cap;
    // A refused replacement adds nothing under the name, which is why registering "nowhere"
    // succeeds afterwards.
    EXPECT_FALSE(s.replaceScene("nowhere", [] { return std::make_unique<Scene>(); }));
    EXPECT_TRUE(cap.contains("nowhere"));
    EXPECT_FALSE(s.hasScene("nowhere"));
    EXPECT_TRUE(s.registerScene("nowhere", [] { return std::make_unique<Scene>(); }));
    EXPECT_TRUE(s.hasScene("nowhere"));
}

TEST(DisplayTest, OrderingAndRemovalWithWeakHandles) {
    test::EngineFixture f;
    auto g = newGroup(&f.engine.stage());
    auto a = newRect(g.get(), 0, 0, 1, 1);
    auto b = newRect(g.get(), 0, 0, 1, 1);
    auto c = newRect(g.get(), 0, 0, 1, 1);
    // The order starts as a, b, c. To the front gives b, c, a, with a at 2; to the back gives a,
    // b, c again; inserting d at 1 gives a, d, b, c. Index 0 is the back.
    a->toFront();
    EXPECT_EQ(g->indexOf(a.get()), 2);
    a->toBack();
    EXPECT_EQ(g->indexOf(a.get()), 0);
    auto d = std::make_shared<Shape>(NodeType::Rect);
    g->insert(1, d);
    EXPECT_EQ(g->indexOf(d.get()), 1);
    std::weak_ptr<Node> wc = c;
    // Drops the test's own handle, so the group is the last owner of c, now at index 3, and
    // removeSelf frees it.
    c.reset();
    g->child(3)->removeSelf();
    EXPECT_TRUE(wc.expired());
    EXPECT_EQ(g->numChildren(), 3);
    g->removeSelf();
    EXPECT_TRUE(a->removed());
    EXPECT_EQ(a->parent(), g.get());  // still in its group, which is off the stage
    EXPECT_EQ(g->parent(), nullptr);
}

TEST(DisplayTest, DeepTreesTearDownWithoutRecursion) {
    // Built from the bottom up, so each insert has no ancestors to check.
    GroupPtr root = newGroup(nullptr);
    std::weak_ptr<Node> deepest = root;
    // Each round wraps the tree in a new group and keeps a handle to the outermost one alone, so
    // every inner group is owned by its parent and the chain hangs on root.
    for (int i = 0; i < 200000; ++i) {
        auto parent = newGroup(nullptr);
        parent->insert(root);
        root = parent;
    }
    EXPECT_FALSE(deepest.expired());
    root.reset();  // must not overflow the stack
    EXPECT_TRUE(deepest.expired());
}

}  // namespace
}  // namespace qh
