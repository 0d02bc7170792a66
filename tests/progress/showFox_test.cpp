/*
 * Opens fox bubbles over a one-button scene and checks how they close, what they block and where
 * they stand. Type 1 just speaks and closes on a timer, a tap or Escape; type 2 asks, raises
 * gs.foxShowed and waits for OK, its close button or Escape. The flag drops as soon as a question
 * is answered, while the bubble still needs kSlideOutMs to leave the scene, so the tests check the
 * flag at once and the removal after advancing the engine. HostScene's press count shows which
 * taps got past the bubble.
 */
#include "progress/showFox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"
#include "game/game_fixture.h"
#include "tests/support/world.h"

namespace qh {
namespace {

// A scene whose whole screen is one button that, like every scene's, ignores taps while a
// question waits for its answer; it counts the taps that got through.
class HostScene : public Scene {
public:
    HostScene(GameState& gs, int& presses) : gs_(gs), presses_(presses) {}
    void create(Group& view) override {
        // Placed by its middle, so 480, 320 with a size of 960 by 640 covers the whole content
        // area.
        auto button = newRect(&view, 480, 320, 960, 640);
        button->onTap = [this](const TapEvent&) {
            // The count stays put either because the bubble took the tap or because the flag is
            // up. Under a type 1 bubble the flag is down, so there a missing press proves that the
            // bubble took it.
            if (!gs_.foxShowed) ++presses_;
            return true;
        };
    }

private:
    GameState& gs_;
    int& presses_;
};

struct FoxFixture : test::World {
    int presses = 0;

    explicit FoxFixture(double windowW = 960, double windowH = 640)
        : test::World(test::WorldOptions{.tag = "fox"}) {
        engine.setWindowSize(windowW, windowH);
        gs.changeGameStyle();
        engine.scenes.registerScene("host", [this] { return std::make_unique<HostScene>(gs, presses); });
        engine.scenes.gotoScene("host");
        engine.advance(1);
    }
    // The scene writes to presses by reference, so it has to go while the fixture's fields are
    // still alive.
    ~FoxFixture() { engine.scenes.removeAll(); }
    Group& view() { return *engine.scenes.view("host"); }
    // Returns once the slide-in is over, so parts can be tapped where they come to rest.
    GroupPtr open(int type, std::function<void()> onOk = {}) {
        auto g = showFox(gs, "host", 1, type, "Hello there", std::move(onOk));
        engine.advance(FoxBubbleLook::kSlideInMs + 100);  // fully in
        return g;
    }
    // Looks at direct children by name and gives null when there is none, which is how a test
    // learns that a bubble has no OK button.
    NodePtr part(const GroupPtr& g, const std::string& name) {
        for (const auto& c : g->children())
            if (c->name == name) return c;
        return nullptr;
    }
    // Where a part of the bubble is on screen, by its middle.
    void tapOn(const NodePtr& n) {
        ASSERT_TRUE(n);
        Bounds b = n->localBounds(engine.metrics());
        double x, y;
        n->localToContent((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, x, y);
        engine.input.tap(x, y);
    }
    // The group may still exist without being shown, so it must be alive, not marked as removed,
    // and still hang in the host's view.
    bool onScreen(const std::weak_ptr<Group>& g) {
        auto p = g.lock();
        return p && !p->removed() && p->parent() == &view();
    }
};

TEST(FoxMessengerTest, Type1LeftAloneClosesAfter10sAndNeverHoldsTheScenesButtons) {
    FoxFixture f;
    const int64_t opened = f.engine.now();
    // Held weakly on purpose: a strong pointer here would keep the bubble alive and spoil the
    // expired check at the end.
    std::weak_ptr<Group> g = showFox(f.gs, "host", 1, 1, "Welcome");
    EXPECT_FALSE(f.gs.foxShowed) << "a bubble that only speaks locks nothing";
    f.engine.advance(9990);
    EXPECT_TRUE(f.onScreen(g));
    EXPECT_DOUBLE_EQ(g.lock()->x, FoxBubbleLook::kShownX);
    // Advances to a moment counted from the opening, whatever has passed since: the self-close
    // time, the slide-out and 100 ms to spare.
    f.engine.advance(opened + FoxBubbleLook::kSelfCloseMs + FoxBubbleLook::kSlideOutMs + 100 - f.engine.now());
    EXPECT_FALSE(f.onScreen(g)) << "slid out and removed";
    EXPECT_TRUE(g.expired()) << "nothing keeps the bubble once it is gone";
    f.engine.input.tap(480, 100);
    EXPECT_EQ(f.presses, 1);
}

TEST(FoxMessengerTest, Type1ClosesAtOnceOnATapAnywhereAndOnlyATapBesideItActsToo) {
    // On its parts, on the scene beside it, and Escape: each closes it at once; only a tap on the
    // scene beside it also presses what it lands on. What lands on the bubble (its words, its
    // board, its head, its close button) is the bubble's, touches and taps alike.
    for (const char* where : {"bubble", "foxText", "foxhead", "cancel", "scene", "escape"}) {
        SCOPED_TRACE(where);
        FoxFixture f;
        auto g = f.open(1);
        const std::string w = where;
        if (w == "scene") {
            f.engine.input.tap(900, 50);
        } else if (w == "escape") {
            // key returns true when something has taken the key, which is how the test sees
            // whether the bubble or nobody handled Escape.
            EXPECT_TRUE(f.engine.key({"back", true})) << "Escape goes to the bubble first";
        } else {
            f.tapOn(f.part(g, where));
        }
        EXPECT_EQ(f.presses, w == "scene" ? 1 : 0) << "what reached the scene under the bubble";
        f.engine.advance(FoxBubbleLook::kSlideOutMs + 100);
        // This test holds the group itself, so the group outlives its removal and can be asked
        // whether it was emptied and detached.
        EXPECT_EQ(g->numChildren(), 0);
        EXPECT_EQ(g->parent(), nullptr);
        EXPECT_FALSE(f.engine.key({"back", true})) << "once it is gone Escape is the scene's again";
    }
}

TEST(FoxMessengerTest, Type2WaitsForOkWhichRunsTheActionOnce) {
    FoxFixture f;
    int paid = 0;
    auto g = f.open(2, [&] { ++paid; });
    f.tapOn(f.part(g, "bubble"));
    f.tapOn(f.part(g, "foxhead"));
    f.engine.input.tap(900, 50);
    // Twice the ten seconds after which a type 1 bubble would have closed itself.
    f.engine.advance(20000);
    EXPECT_TRUE(f.gs.foxShowed) << "a question neither closes by itself nor by a stray tap";
    EXPECT_EQ(g->parent(), &f.view());
    EXPECT_EQ(f.presses, 0);

    // Kept for the second tap, which has to hit the same button while the bubble is still moving
    // out. No time passes between the two taps.
    auto ok = f.part(g, "okbutton");
    f.tapOn(ok);
    EXPECT_FALSE(f.gs.foxShowed) << "answered, the scene's buttons work at once";
    f.tapOn(ok);  // still on screen while it slides out
    EXPECT_EQ(paid, 1);
}

TEST(FoxMessengerTest, Type2CloseButtonOrEscapeDismissesWithoutTheAction) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "close button");
        FoxFixture f;
        int paid = 0;
        auto g = f.open(2, [&] { ++paid; });
        if (escape)
            f.engine.key({"back", true});
        else
            f.tapOn(f.part(g, "cancel"));
        // Checked before any time passes: dismissing releases the scene at once, as OK does.
        EXPECT_FALSE(f.gs.foxShowed);
        f.engine.advance(FoxBubbleLook::kSlideOutMs + 100);
        EXPECT_EQ(paid, 0);
        EXPECT_EQ(g->parent(), nullptr);
    }
}

TEST(FoxMessengerTest, ABubbleGoesWithItsSceneAndItsActionNeverRuns) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        FoxFixture f;
        int paid = 0;
        // The returned pointer is held weakly, so the scene's view is what keeps the bubble alive
        // and removing the scene must free it.
        std::weak_ptr<Group> g = f.open(type, [&] { ++paid; });
        f.engine.scenes.removeScene("host");
        EXPECT_TRUE(g.expired());
        EXPECT_FALSE(f.gs.foxShowed) << "a question gone with its scene waits no more";
        f.engine.advance(FoxBubbleLook::kSelfCloseMs + 1000);  // the self-close finds nothing
        EXPECT_EQ(paid, 0);
        EXPECT_FALSE(f.engine.key({"back", true}));
    }
}

TEST(FoxMessengerTest, AnEarlyTapDoesNotLetTheTimerCloseTheNextBubble) {
    FoxFixture f;
    const int64_t opened = f.engine.now();
    auto first = showFox(f.gs, "host", 1, 1, "one");
    // Stops 200 ms before the first bubble would close itself. The 1000 ms after the second one
    // opens run 800 ms past that point, and since a question has no timer of its own, its closing
    // could come from the old timer alone.
    f.engine.advance(opened + FoxBubbleLook::kSelfCloseMs - 200 - f.engine.now());
    f.tapOn(f.part(first, "bubble"));
    auto second = showFox(f.gs, "host", 1, 2, "two", [] {});
    f.engine.advance(1000);
    EXPECT_TRUE(f.gs.foxShowed);
    EXPECT_EQ(second->parent(), &f.view());
}

TEST(FoxMessengerTest, TheHeadStandsInTheCornerAndTheWordsBesideItOnABoard) {
    for (int type : {1, 2}) {
        // One short line, and a longer text with a line break, so the board has to grow with its
        // words.
        for (const char* words : {"Hello there", "Welcome to Quillhaven ! Good luck ... \nYou will need it ;)"}) {
            SCOPED_TRACE(std::to_string(type) + " " + words);
            FoxFixture f;
            auto g = showFox(f.gs, "host", 1, type, words, [] {});
            f.engine.advance(FoxBubbleLook::kSlideInMs + 100);
            // The last child is drawn on top of the others.
            EXPECT_EQ(f.view().child(f.view().numChildren() - 1), g) << "above the whole scene";
            auto box = [&](const char* name) {
                auto n = f.part(g, name);
                EXPECT_TRUE(n) << name;
                const Bounds b = n->localBounds(f.engine.metrics());
                double x0, y0, x1, y1;
                n->localToContent(b.xMin, b.yMin, x0, y0);
                n->localToContent(b.xMax, b.yMax, x1, y1);
                // The fox's head is mirrored, which swaps its left and right corners on screen, so
                // the corners are sorted before they are compared.
                return Bounds{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
            };
            const Bounds head = box("foxhead"), bubble = box("bubble"), text = box("foxText");
            EXPECT_DOUBLE_EQ(f.part(g, "foxhead")->xScale, -1) << "looking into the screen";
            EXPECT_GE(head.xMin, 0);
            EXPECT_LE(head.yMax, 640);
            EXPECT_GE(bubble.xMin, head.xMax) << "beside the fox, not under it";
            EXPECT_GE(text.xMin, bubble.xMin + 10);
            EXPECT_LE(text.xMax, bubble.xMax - 10);
            EXPECT_GE(text.yMin, bubble.yMin + 10);
            double tw = 0, th = 0;
            // Measured with the text's own wrap width, so lines that wrap count too; yMin + th is
            // then the bottom of the last line.
            f.engine.metrics().measure(f.gs.font2, FoxBubbleLook::kFontSize, words,
                                       std::static_pointer_cast<Text>(f.part(g, "foxText"))->boxWidth, tw, th);
            EXPECT_LE(text.yMin + th, bubble.yMax - 10) << "every line on the board";
            auto ok = f.part(g, "okbutton");
            EXPECT_EQ(ok != nullptr, type == 2);
            if (ok) {
                EXPECT_GE(box("okbutton").yMin, text.yMin + th) << "the OK button under the words";
            }
        }
    }
}

TEST(FoxMessengerTest, OnAWideScreenItComesFromBeyondTheRealEdge) {
    FoxFixture f(1136, 640);
    const double ox = f.engine.letterbox().ox;
    // The window is 176 wider than the content at the same height, so the real left edge lies left
    // of 0. The margin makes sure that a bubble starting just outside the content would still be
    // caught.
    ASSERT_LT(ox, -50);
    auto g = showFox(f.gs, "host", 1, 1, "wide");
    // Read before any time passes, while the bubble is at its starting place. Its right edge is
    // the group's x plus the board's x and xMax.
    const Bounds b = f.part(g, "bubble")->localBounds(f.engine.metrics());
    EXPECT_LT(g->x + f.part(g, "bubble")->x + b.xMax, ox) << "starts wholly off the screen";
    f.engine.advance(FoxBubbleLook::kSlideInMs + 100);
    double hx, hy;
    f.part(g, "foxhead")->localToContent(0, 0, hx, hy);
    EXPECT_DOUBLE_EQ(hx, ox + FoxBubbleLook::kHeadX) << "the head keeps to the real left edge";
}

TEST(FoxMessengerTest, NoSceneNoBubbleAndNoFlag) {
    FoxFixture f;
    EXPECT_EQ(showFox(f.gs, "nowhere", 1, 1, "lost"), nullptr);
    // Both types are tried, since the question is the one that would raise the flag.
    EXPECT_EQ(showFox(f.gs, "nowhere", 1, 2, "lost"), nullptr);
    EXPECT_FALSE(f.gs.foxShowed) << "a flag with no bubble would lock the buttons for good";
}

}  // namespace
}  // namespace qh
