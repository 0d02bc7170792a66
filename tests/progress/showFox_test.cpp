#include "progress/showFox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "app/save.h"
#include "engine/core/Engine.h"
#include "engine/core/NullAudio.h"
#include "game/game_fixture.h"

namespace qh {
namespace {

// A scene whose whole screen is one button that, like every scene's, ignores taps while a
// bubble is up; it counts the taps that got through.
class HostScene : public Scene {
public:
    HostScene(GameState& gs, int& presses) : gs_(gs), presses_(presses) {}
    void create(Group& view) override {
        auto button = newRect(&view, 480, 320, 960, 640);
        button->onTap = [this](const TapEvent&) {
            if (!gs_.foxShowed) ++presses_;
            return true;
        };
    }

private:
    GameState& gs_;
    int& presses_;
};

struct FoxFixture {
    std::filesystem::path docs = test::freshDir("fox");
    NullAudio audio;
    FakeSystem system;
    Engine engine{audio, system, 7};
    test::AtlasSheets sheets;
    Save save{docs};
    GameState gs{GameServices{engine, sheets, save}};
    int presses = 0;

    explicit FoxFixture(double windowW = 960, double windowH = 640) {
        system.documents = docs.string();
        engine.setWindowSize(windowW, windowH);
        gs.changeGameStyle();
        engine.scenes.registerScene("host", [this] { return std::make_unique<HostScene>(gs, presses); });
        engine.scenes.gotoScene("host");
        engine.advance(1);
    }
    ~FoxFixture() {
        engine.scenes.removeAll();
        std::filesystem::remove_all(docs);
    }
    Group& view() { return *engine.scenes.view("host"); }
    GroupPtr open(int type, std::function<void()> onOk = {}) {
        auto g = showFox(gs, "host", 1, type, "Hello there", std::move(onOk));
        engine.advance(FoxBubbleLook::kSlideInMs + 100);  // fully in
        return g;
    }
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
    bool onScreen(const std::weak_ptr<Group>& g) {
        auto p = g.lock();
        return p && !p->removed() && p->parent() == &view();
    }
};

TEST(FoxMessengerTest, Type1LeftAloneClosesAfter10sAndButtonsAnswer510msLater) {
    FoxFixture f;
    const int64_t opened = f.engine.now();
    std::weak_ptr<Group> g = showFox(f.gs, "host", 1, 1, "Welcome");
    EXPECT_TRUE(f.gs.foxShowed);
    f.engine.advance(9990);
    EXPECT_TRUE(f.onScreen(g));
    EXPECT_DOUBLE_EQ(g.lock()->x, FoxBubbleLook::kShownX);
    f.engine.advance(opened + FoxBubbleLook::kSelfCloseMs + 500 - f.engine.now());
    EXPECT_TRUE(f.gs.foxShowed) << "the tail after the close";
    f.engine.input.tap(480, 100);
    EXPECT_EQ(f.presses, 0);
    f.engine.advance(opened + FoxBubbleLook::kSelfCloseMs + 520 - f.engine.now());
    EXPECT_FALSE(f.gs.foxShowed);
    f.engine.advance(FoxBubbleLook::kSlideOutMs + 100);
    EXPECT_FALSE(f.onScreen(g)) << "slid out and removed";
    EXPECT_TRUE(g.expired()) << "nothing keeps the bubble once it is gone";
    f.engine.input.tap(480, 100);
    EXPECT_EQ(f.presses, 1);
}

TEST(FoxMessengerTest, Type1ClosesOnAnyOfItsPartsWithoutPressingTheButtonUnder) {
    for (const char* partName : {"bubble", "foxhead", "cancel"}) {
        SCOPED_TRACE(partName);
        FoxFixture f;
        auto g = f.open(1);
        f.tapOn(f.part(g, partName));
        EXPECT_EQ(f.presses, 0);
        const int64_t closed = f.engine.now();
        f.engine.advance(500);
        EXPECT_TRUE(f.gs.foxShowed);
        f.engine.input.tap(900, 50);  // off the bubble, but within the tail
        EXPECT_EQ(f.presses, 0);
        f.engine.advance(closed + FoxBubbleLook::kFlagTailMs + 1 - f.engine.now());
        EXPECT_FALSE(f.gs.foxShowed);
        f.engine.advance(FoxBubbleLook::kSlideOutMs + 100);
        EXPECT_EQ(g->numChildren(), 0);
        EXPECT_EQ(g->parent(), nullptr);
    }
}

TEST(FoxMessengerTest, Type2WaitsForOkWhichRunsTheActionOnce) {
    FoxFixture f;
    int paid = 0;
    auto g = f.open(2, [&] { ++paid; });
    f.tapOn(f.part(g, "bubble"));
    f.tapOn(f.part(g, "foxhead"));
    f.engine.advance(20000);
    EXPECT_TRUE(f.gs.foxShowed) << "a type 2 bubble neither closes by itself nor by its body";
    EXPECT_EQ(g->parent(), &f.view());
    EXPECT_EQ(f.presses, 0);

    auto ok = f.part(g, "okbutton");
    f.tapOn(ok);
    f.tapOn(ok);  // still on screen while it slides out
    EXPECT_EQ(paid, 1);
    f.engine.advance(FoxBubbleLook::kFlagTailMs + 20);
    EXPECT_FALSE(f.gs.foxShowed);
}

TEST(FoxMessengerTest, Type2CloseButtonDismissesWithoutTheAction) {
    FoxFixture f;
    int paid = 0;
    auto g = f.open(2, [&] { ++paid; });
    f.tapOn(f.part(g, "cancel"));
    f.engine.advance(FoxBubbleLook::kSlideOutMs + FoxBubbleLook::kFlagTailMs + 100);
    EXPECT_EQ(paid, 0);
    EXPECT_FALSE(f.gs.foxShowed);
    EXPECT_EQ(g->parent(), nullptr);
}

TEST(FoxMessengerTest, ABubbleGoesWithItsSceneAndItsActionNeverRuns) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        FoxFixture f;
        int paid = 0;
        std::weak_ptr<Group> g = f.open(type, [&] { ++paid; });
        f.engine.scenes.removeScene("host");
        EXPECT_TRUE(g.expired());
        f.engine.advance(FoxBubbleLook::kSelfCloseMs + 1000);  // the self-close finds nothing
        EXPECT_EQ(paid, 0);
    }
}

TEST(FoxMessengerTest, AnEarlyTapDoesNotLetTheTimerCloseTheBubbleAgain) {
    // Closed by a tap just before its ten seconds; a second bubble opens after the tail. The
    // first one's timer must not start another close whose tail would drop the second's flag.
    FoxFixture f;
    const int64_t opened = f.engine.now();
    auto first = showFox(f.gs, "host", 1, 1, "one");
    f.engine.advance(opened + FoxBubbleLook::kSelfCloseMs - 200 - f.engine.now());
    f.tapOn(f.part(first, "bubble"));
    f.engine.advance(FoxBubbleLook::kFlagTailMs + 60);
    ASSERT_FALSE(f.gs.foxShowed);
    auto second = showFox(f.gs, "host", 1, 2, "two", [] {});
    f.engine.advance(1000);
    EXPECT_TRUE(f.gs.foxShowed);
    EXPECT_EQ(second->parent(), &f.view());
}

TEST(FoxMessengerTest, LayoutOfBothTypes) {
    struct Case {
        int type;
        double w, h, textW, textH;
    };
    for (const Case& c : {Case{1, 420, 180, 410, 155}, Case{2, 420, 240, 400, 215}}) {
        SCOPED_TRACE(c.type);
        FoxFixture f;
        auto g = f.open(c.type, [] {});
        EXPECT_EQ(g->parent(), &f.view());
        EXPECT_EQ(f.view().child(f.view().numChildren() - 1), g) << "above the whole scene";
        auto head = std::static_pointer_cast<Image>(f.part(g, "foxhead"));
        ASSERT_TRUE(head);
        EXPECT_EQ(g->child(g->numChildren() - 1), head) << "the head in front of its bubble";
        EXPECT_DOUBLE_EQ(head->xScale, -1);
        double hx, hy;
        head->localToContent(0, 0, hx, hy);
        EXPECT_DOUBLE_EQ(hx, 50);
        EXPECT_DOUBLE_EQ(hy, 540);

        auto rect = std::static_pointer_cast<Shape>(f.part(g, "bubble"));
        ASSERT_TRUE(rect);
        const Bounds b = rect->localBounds(f.engine.metrics());
        EXPECT_DOUBLE_EQ(rect->x + b.xMin, -100) << "left edge at the head's centre";
        EXPECT_DOUBLE_EQ(rect->y + b.yMax, 530) << "bottom 10 above the head's centre";
        EXPECT_DOUBLE_EQ(b.xMax - b.xMin, c.w);
        EXPECT_DOUBLE_EQ(b.yMax - b.yMin, c.h);
        EXPECT_EQ(rect->fill, (Color{255, 255, 255, 255}));
        EXPECT_DOUBLE_EQ(rect->strokeWidth, 4);

        auto text = std::static_pointer_cast<Text>(f.part(g, "foxText"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, "Hello there");
        EXPECT_EQ(text->font, f.gs.font2);
        EXPECT_DOUBLE_EQ(text->fontSize, 36);
        EXPECT_DOUBLE_EQ(text->boxWidth, c.textW);
        EXPECT_DOUBLE_EQ(text->boxHeight, c.textH);
        const Bounds tb = text->localBounds(f.engine.metrics());
        EXPECT_DOUBLE_EQ(text->x + tb.xMin, -80);
        EXPECT_DOUBLE_EQ(text->y + tb.yMax, 535);

        auto cancel = f.part(g, "cancel");
        ASSERT_TRUE(cancel);
        const Bounds cb = cancel->localBounds(f.engine.metrics());
        EXPECT_DOUBLE_EQ(cancel->x + cb.xMax, -100 + c.w);
        EXPECT_DOUBLE_EQ(cancel->y + cb.yMin, 530 - c.h);

        auto ok = f.part(g, "okbutton");
        EXPECT_EQ(ok != nullptr, c.type == 2);
        if (ok) {
            const Bounds ob = ok->localBounds(f.engine.metrics());
            EXPECT_DOUBLE_EQ(ok->x + ob.xMax, -100 + c.w - 8);
            EXPECT_DOUBLE_EQ(ok->y + ob.yMax, 530 - 4);
        }
    }
}

TEST(FoxMessengerTest, OnAWideScreenItComesFromBeyondTheRealEdge) {
    FoxFixture f(1136, 640);
    const double ox = f.engine.letterbox().ox;
    ASSERT_LT(ox, -50);
    auto g = showFox(f.gs, "host", 1, 1, "wide");
    const Bounds b = f.part(g, "bubble")->localBounds(f.engine.metrics());
    EXPECT_LT(g->x + f.part(g, "bubble")->x + b.xMax, ox) << "starts wholly off the screen";
    f.engine.advance(FoxBubbleLook::kSlideInMs + 100);
    double hx, hy;
    f.part(g, "foxhead")->localToContent(0, 0, hx, hy);
    EXPECT_DOUBLE_EQ(hx, ox + 50) << "the head keeps 50 units from the real left edge";
}

TEST(FoxMessengerTest, NoSceneNoBubbleAndNoFlag) {
    FoxFixture f;
    EXPECT_EQ(showFox(f.gs, "nowhere", 1, 1, "lost"), nullptr);
    EXPECT_FALSE(f.gs.foxShowed) << "a flag with no bubble would lock the buttons for good";
}

}  // namespace
}  // namespace qh
