#include "game/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "tests/support/printers.h"

// The colour buttons' faces with the real frame tables of each world, and their places on
// screens of several shapes. What a tap on them does is in combat_test.cpp.

namespace qh {
namespace {

using test::GameFixture;

// Where a node's own box lies in content units (its anchor is the centre).
Bounds boxOf(const Node& n, const TextMetrics& m) {
    const Bounds b = n.localBounds(m);
    double x0, y0, x1, y1;
    n.localToContent(b.xMin, b.yMin, x0, y0);
    n.localToContent(b.xMax, b.yMax, x1, y1);
    return {x0, y0, x1, y1};
}

struct LookCase {
    int world;
    double faceScale;
    int symbolSheet;  // 0 none (a coloured face instead), 2 second sheet, 3 third sheet
    double symbolScale;
    double symbolDy;  // of the symbol's centre from the button's
};

class ButtonLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(ButtonLook, DressesEveryButtonForItsWorld) {
    const LookCase c = GetParam();
    GameFixture g(c.world);
    GroupPtr parent = newGroup(g.root.get());
    const TextMetrics& m = g.engine.metrics();
    for (int nr = 1; nr <= 8; ++nr) {
        const Tint tint{10 * nr, 20 + nr, 200 - nr};
        Button b = Button::create(g.gs, 300, 200, tint, nr, {});
        parent->insert(b.g);
        SCOPED_TRACE("button " + std::to_string(nr));
        EXPECT_EQ(b.g->nr, nr);
        EXPECT_EQ(b.g->color, tint);
        EXPECT_DOUBLE_EQ(b.g->xx, 300);
        EXPECT_DOUBLE_EQ(b.g->yy, 200);

        auto bg = b.background.lock();
        ASSERT_TRUE(bg);
        EXPECT_EQ(bg->sheet, g.gs.sheet);
        EXPECT_EQ(bg->frame, *g.gs.sheet->frameOf("button"));
        EXPECT_NEAR(bg->xScale, c.faceScale, 1e-9);
        EXPECT_NEAR(bg->yScale, c.faceScale, 1e-9);
        double bx, by;
        bg->localToContent(0, 0, bx, by);
        EXPECT_NEAR(bx, 300, 1e-9);
        EXPECT_NEAR(by, 200, 1e-9);

        auto rect = b.rect.lock();
        auto symb = b.symb.lock();
        if (c.symbolSheet == 0) {
            ASSERT_TRUE(rect);
            EXPECT_FALSE(symb);
            EXPECT_EQ(rect->type(), NodeType::RoundedRect);
            EXPECT_DOUBLE_EQ(rect->cornerRadius, 23);
            const Bounds box = boxOf(*rect, m);
            EXPECT_NEAR(box.xMin, 300 - 53, 1e-9);
            EXPECT_NEAR(box.yMin, 200 - 53, 1e-9);
            EXPECT_NEAR(box.xMax - box.xMin, 105, 1e-9);
            EXPECT_NEAR(box.yMax - box.yMin, 107, 1e-9);
            EXPECT_EQ(rect->fill, (Color{static_cast<uint8_t>(10 * nr), static_cast<uint8_t>(20 + nr),
                                         static_cast<uint8_t>(200 - nr), 200}));
            // The face lies over the frame.
            EXPECT_GT(b.g->indexOf(rect.get()), b.g->indexOf(bg.get()));
        } else {
            EXPECT_FALSE(rect);
            ASSERT_TRUE(symb);
            const SheetPtr& sheet = c.symbolSheet == 2 ? g.gs.sheet1 : g.gs.sheet2;
            EXPECT_EQ(symb->sheet, sheet);
            EXPECT_EQ(symb->frame, *sheet->frameOf("C_s" + std::to_string(nr)));
            EXPECT_NEAR(symb->xScale, c.symbolScale, 1e-9);
            double sx, sy;
            symb->localToContent(0, 0, sx, sy);
            EXPECT_NEAR(sx, 300, 1e-9);
            EXPECT_NEAR(sy, 200 + c.symbolDy, 1e-9);
            EXPECT_GT(b.g->indexOf(symb.get()), b.g->indexOf(bg.get()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Button, ButtonLook,
                         ::testing::Values(LookCase{1, 0.8, 0, 0, 0}, LookCase{2, 0.88, 2, 1.1, 0},
                                           LookCase{3, 0.8, 3, 0.8, 0}, LookCase{4, 0.8, 3, 0.8, -7}),
                         [](const auto& info) { return "World" + std::to_string(info.param.world); });

TEST(ButtonLookGrey, WithoutATintTheButtonIsGrey) {
    GameFixture g(1);
    Button b = Button::create(g.gs, 100, 100, std::nullopt, 3, {});
    g.root->insert(b.g);
    EXPECT_EQ(b.g->color, (Tint{128, 128, 128}));
    EXPECT_EQ(b.rect.lock()->fill, (Color{128, 128, 128, 200}));
}

// The eight places on screens of three shapes: no bands, bands left and right (16:9), bands
// above and below (4:3, where the content area is 720 high and oy is -40).
struct PlaceCase {
    double windowW, windowH;
    int nr;
    double x, y;
};

TEST(ButtonPlace, ColumnsHugTheRealEdgesAndSpreadIntoTallBands) {
    const std::vector<PlaceCase> cases{
        {960, 640, 1, 890, 70},    {960, 640, 2, 890, 190},   {960, 640, 3, 890, 310},
        {960, 640, 4, 890, 430},   {960, 640, 5, 70, 70},     {960, 640, 6, 70, 190},
        {960, 640, 7, 70, 310},    {960, 640, 8, 70, 430},    {1136, 640, 1, 978, 70},
        {1136, 640, 8, -18, 430},  {1136, 640, 6, -18, 190},  {1024, 768, 1, 890, 40},
        {1024, 768, 2, 890, 170},  {1024, 768, 3, 890, 300},  {1024, 768, 4, 890, 430},
        {1024, 768, 5, 70, 40},    {1024, 768, 8, 70, 430},
    };
    for (const PlaceCase& c : cases) {
        GameFixture g(1);
        g.engine.setWindowSize(c.windowW, c.windowH);
        GroupPtr parent = newGroup(g.root.get());
        const std::vector<Button> buttons = placeButtons(g.gs, *parent, {});
        ASSERT_EQ(buttons.size(), 8u);
        const Button& b = buttons[static_cast<size_t>(c.nr - 1)];
        SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH) + " button " +
                     std::to_string(c.nr));
        EXPECT_EQ(b.g->nr, c.nr);
        EXPECT_NEAR(b.g->xx, c.x, 1e-9);
        EXPECT_NEAR(b.g->yy, c.y, 1e-9);
        double cx, cy;
        b.g->localToContent(0, 0, cx, cy);
        EXPECT_NEAR(cx, c.x, 1e-9);
        EXPECT_NEAR(cy, c.y, 1e-9);
        EXPECT_EQ(b.g->parent(), parent.get());
    }
}

TEST(ButtonPlace, EachButtonWearsItsWorldsColour) {
    // Button numbers follow the symbol frames, not the colour numbers of the foxes.
    const std::vector<std::string> byNumber{"cyan", "magenta", "yellow", "black", "red", "green", "blue", "white"};
    for (int world = 1; world <= 4; ++world) {
        GameFixture g(world);
        GroupPtr parent = newGroup(g.root.get());
        const std::vector<Button> buttons = placeButtons(g.gs, *parent, {});
        ASSERT_EQ(parent->numChildren(), 8);
        for (int nr = 1; nr <= 8; ++nr) {
            SCOPED_TRACE("world " + std::to_string(world) + " button " + std::to_string(nr));
            EXPECT_EQ(buttons[static_cast<size_t>(nr - 1)].g->color,
                      g.gs.colors.at(byNumber[static_cast<size_t>(nr - 1)]));
        }
    }
}

TEST(ButtonTap, TheButtonTakesTheWholeTouchAndItsTap) {
    GameFixture g(1);
    // Something that listens for taps under the left column, as a skunk may.
    GroupPtr below = newGroup(&g.engine.stage());
    auto under = newRect(below.get(), 70, 70, 200, 200);
    int tapsBelow = 0, touchesBelow = 0;
    under->onTap = [&](const TapEvent&) {
        ++tapsBelow;
        return true;
    };
    under->onTouch = [&](const TouchEvent&) {
        ++touchesBelow;
        return true;
    };
    GroupPtr layer = newGroup(&g.engine.stage());
    std::vector<TouchPhase> seen;
    std::vector<Node*> targets;
    const std::vector<Button> buttons = placeButtons(g.gs, *layer, [&](const TouchEvent& e) {
        seen.push_back(e.phase);
        targets.push_back(e.target);
        return true;
    });

    EXPECT_TRUE(g.engine.input.tap(70, 70));
    EXPECT_EQ(seen, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    // The event names the button's group, whichever part of the face the finger was on.
    for (Node* t : targets) EXPECT_EQ(t, buttons[4].g.get());
    EXPECT_EQ(tapsBelow, 0);
    EXPECT_EQ(touchesBelow, 0);

    // Beside the button the object below gets both.
    EXPECT_TRUE(g.engine.input.tap(150, 140));
    EXPECT_EQ(tapsBelow, 1);
    EXPECT_EQ(touchesBelow, 2);
    below->removeSelf();
    layer->removeSelf();
}

}  // namespace
}  // namespace qh
