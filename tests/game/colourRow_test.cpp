#include "game/colourRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bear.h"
#include "game/fox.h"
#include "game/game_fixture.h"
#include "game/phases.h"
#include "game/play_fixture.h"
#include "state/achiev.h"
#include "tests/support/printers.h"

// The rows of colour slots as the player reads them: whole on the screen at every edge and on
// every screen shape, cleared slots plainly empty, rows that taps cannot reach faded.

namespace qh {
namespace {

using test::GameFixture;

// Where the slots of a row lie on the screen, in content units: the union of every visible
// square's and frame's box.
struct Box {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
};

Box onScreen(const std::vector<std::pair<NodePtr, double>>& parts) {
    Box b;
    for (const auto& [node, side] : parts) {
        if (!node || !node->visible) continue;
        // Both corners through the row's transform, so its pulse counts too.
        for (double dx : {-side / 2, side / 2})
            for (double dy : {-side / 2, side / 2}) {
                double x = 0, y = 0;
                node->localToContent(dx, dy, x, y);
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    }
    return b;
}

template <class Actor>
Box rowBox(const Actor& a) {
    std::vector<std::pair<NodePtr, double>> parts;
    for (const auto& s : a.slots()) {
        if (auto f = s.frame.lock()) parts.emplace_back(f, 25);  // in its own units: its scale applies
        if (auto q = s.square.lock()) parts.emplace_back(q, q->width);
    }
    return onScreen(parts);
}

void expectOnScreen(const Box& b, const Letterbox& lb, const std::string& what) {
    EXPECT_GE(b.left, lb.ox) << what;
    EXPECT_LE(b.right, lb.ox + lb.whW) << what;
    EXPECT_GE(b.top, lb.oy) << what;
    EXPECT_LE(b.bottom, lb.oy + lb.whH) << what;
}

struct ScreenCase {
    int w, h;
};
const ScreenCase kScreens[] = {{960, 640}, {1136, 640}, {1024, 768}};

TEST(RowPlace, AnEdgeMovesTheRowInwardAndNothingElseMovesIt) {
    const RowExtent fox{-37.5, -62.5, 37.5, -37.5};  // a Classic fox of three slots
    struct Case {
        double x, y;
        bool moved;
        bool below;  // mirrored under the actor
    };
    const Case cases[] = {
        {480, 320, false, false},  // the middle of the field: right over the actor
        {480, 0, true, true},      // in at the top: below it, not squeezed against the edge
        {480, 30, true, true},     // still under the fence line's top edge
        {0, 320, true, false},     // in at the left: moved right, at its height
        {960, 320, true, false},   // off at the right: moved left
        {480, 640, false, false},  // in at the bottom: a row above the actor is whole already
        {0, 0, true, true},        // the corner: both
    };
    for (const ScreenCase& sc : kScreens) {
        const Letterbox lb = Letterbox::compute(sc.w, sc.h);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(sc.w) + "x" + std::to_string(sc.h) + " at " + std::to_string(c.x) + "," +
                         std::to_string(c.y));
            const RowPlace p = placeRow(lb, c.x, c.y, fox, kRowPulseMax);
            // Whole on the screen, at the largest size it pulses to, with the margin kept.
            EXPECT_GE(p.x + fox.left * kRowPulseMax, lb.ox + kRowEdgeMargin - 1e-9);
            EXPECT_LE(p.x + fox.right * kRowPulseMax, lb.ox + lb.whW - kRowEdgeMargin + 1e-9);
            EXPECT_GE(p.y + fox.top * kRowPulseMax, lb.oy + kRowEdgeMargin - 1e-9);
            EXPECT_LE(p.y + fox.bottom * kRowPulseMax, lb.oy + lb.whH - kRowEdgeMargin + 1e-9);
            // A wide screen shows the bands: an actor at x = 0 there is not at the edge.
            const bool bandLeftRight = lb.ox < -40 && (c.x == 0 || c.x == 960);
            const bool bandTopBottom = lb.oy < -40 && c.y == 30;
            if (!bandLeftRight && !bandTopBottom) {
                EXPECT_EQ(p.x != c.x || p.y != c.y, c.moved);
            }
            if (c.below && lb.oy == 0) {
                EXPECT_GT(p.y + fox.top, c.y);
            }
            if (!c.moved) {
                EXPECT_DOUBLE_EQ(p.x, c.x);
                EXPECT_DOUBLE_EQ(p.y, c.y);
            }
        }
    }
    // Nothing to place: the origin stays on the actor.
    const RowPlace none = placeRow(Letterbox::compute(960, 640), 0, 0, RowExtent{});
    EXPECT_DOUBLE_EQ(none.x, 0);
    EXPECT_DOUBLE_EQ(none.y, 0);
}

// A fox that comes in at any edge, in every world and on every screen shape, shows its whole
// row from its first frame on and all the way in.
TEST(RowPlace, FoxesAndBearsShowTheirWholeRowFromTheFirstFrame) {
    struct Spawn {
        double x, y;
    };
    const Spawn spawns[] = {{1, 0}, {480, 0}, {959, 0}, {0, 1}, {0, 639}, {1, 640}, {959, 640}};
    for (int world = 1; world <= 4; ++world)
        for (const ScreenCase& sc : kScreens)
            for (const Spawn& at : spawns) {
                const std::string what = "world " + std::to_string(world) + " " + std::to_string(sc.w) + "x" +
                                         std::to_string(sc.h) + " from " + std::to_string(at.x) + "," +
                                         std::to_string(at.y);
                GameFixture g(world);
                g.engine.setWindowSize(sc.w, sc.h);
                const Letterbox& lb = g.engine.letterbox();
                auto f = g.spawn(at.x, at.y);
                f->makeScarf({"red", "red", "blue", "blue", "cyan", "cyan"});
                f->makeRect(3);
                f->zgas(g.gs.colors.at("red"));  // it pulses from here on
                auto b = Bear::create(g.gs, BearContext{g.foxLayer, g.rowLayer, g.effects, {}}, at.x, at.y, 8000,
                                      {"red", "green", "blue", "white", "cyan", "black"}, 6);
                for (int frame = 0; frame < 45; ++frame) {
                    expectOnScreen(rowBox(*f), lb, what + " fox, frame " + std::to_string(frame));
                    expectOnScreen(rowBox(*b), lb, what + " bear, frame " + std::to_string(frame));
                    if (::testing::Test::HasFailure()) return;
                    g.engine.advanceToNextFrame();
                }
                b->rem();
            }
}

// The frame alone is a light square that reads as white: a cleared slot shows none of the three
// parts of a colour, only a hollow outline where it was, in every world, for foxes and bears.
TEST(ClearedSlot, IsAHollowOutlineAndNothingOfAColour) {
    for (int world = 1; world <= 4; ++world) {
        SCOPED_TRACE("world " + std::to_string(world));
        GameFixture g(world);
        auto f = g.spawn(300, 300);
        f->makeScarf({"red", "red", "blue", "blue", "white", "white"});
        f->makeRect(3);
        auto b = Bear::create(g.gs, BearContext{g.foxLayer, g.rowLayer, g.effects, {}}, 300, 640, 8000,
                              {"white", "red", "blue", "white", "cyan", "black"}, 3);
        g.engine.advance(100);
        f->zgas(g.gs.colors.at("red"));
        b->zgas(g.gs.colors.at("white"));
        auto check = [&](const auto& slots, const std::string& who) {
            SCOPED_TRACE(who);
            const auto& cleared = slots[0];
            auto sq = cleared.square.lock();
            auto frame = cleared.frame.lock();
            auto hollow = cleared.hollow.lock();
            ASSERT_TRUE(sq && frame && hollow);
            EXPECT_FALSE(sq->visible);
            EXPECT_FALSE(frame->visible);
            if (auto icon = cleared.icon.lock()) {
                EXPECT_FALSE(icon->visible);
            }
            EXPECT_TRUE(hollow->visible);
            EXPECT_EQ(hollow->fill.a, 0) << "an empty slot is never filled";
            EXPECT_GT(hollow->strokeWidth, 0);
            EXPECT_GT(hollow->stroke.a, 200);
            const Tint ink = g.gs.fontColor;
            EXPECT_EQ(hollow->stroke.r, ink.r);
            EXPECT_DOUBLE_EQ(hollow->x, sq->x);
            EXPECT_DOUBLE_EQ(hollow->y, sq->y);
            EXPECT_DOUBLE_EQ(hollow->width, sq->width);
            // The slots still to come keep all of their colour.
            const auto& next = slots[1];
            EXPECT_TRUE(next.square.lock()->visible);
            EXPECT_TRUE(next.frame.lock()->visible);
            EXPECT_TRUE(next.hollow.expired());
        };
        check(f->slots(), "fox");
        check(b->slots(), "bear");
        b->rem();
    }
}

TEST(UnhittableRow, FadesAtOnceWhenTheFoxRunsOffOrFlees) {
    GameFixture g;
    g.withPoints();
    // Runs off with its hen: faded from the escape's first frame on.
    auto runner = g.spawn(0, 303);
    runner->makeScarf(std::vector<std::string>(6, "red"));
    runner->makeRect(1);
    auto row = runner->r.lock();
    ASSERT_TRUE(g.runUntil([&] { return runner->faza == phases::dash; }, 30000));
    EXPECT_DOUBLE_EQ(row->alpha, 1);
    EXPECT_FALSE(runner->unhittable());
    ASSERT_TRUE(g.runUntil([&] { return runner->faza == phases::escape; }, 2000));
    EXPECT_TRUE(runner->unhittable());
    EXPECT_DOUBLE_EQ(row->alpha, kUnhittableRowAlpha);

    // Flees from a bear: the same, whatever its phase.
    auto fleeing = g.spawn(900, 0);
    fleeing->makeScarf(std::vector<std::string>(6, "blue"));
    fleeing->makeRect(1);
    g.engine.advance(200);
    fleeing->spierdalac();
    EXPECT_TRUE(fleeing->unhittable());
    EXPECT_DOUBLE_EQ(fleeing->r.lock()->alpha, kUnhittableRowAlpha);
}

// Banners won in a game stand where they cover no control, under the rows; once the game is left
// they take the top-left corner of the overlay again. A pause and a resume leave the rows over
// the pause button as they were.
TEST(RowsInAGame, BannersKeepOutOfTheWayAndTheRowsStayOnTopAfterAPause) {
    test::PlayFixture f;
    f.withAchievements();
    GameScene& s = f.start();
    f.holdRoundTimers();
    const auto& l = s.layers();
    showAchiev(f.gs, "Hunter");
    f.engine.advance(1200);
    auto banner = f.gs.achiev->banner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->parent(), l.achievBanners.get());
    EXPECT_DOUBLE_EQ(banner->alpha, 1);
    // Between the pause button and the sound toggle, at the top.
    double left = 0, top = 0, right = 0, bottom = 0;
    const Bounds b = banner->child(0)->localBounds(f.engine.metrics());
    banner->child(0)->localToContent(b.xMin, b.yMin, left, top);
    banner->child(0)->localToContent(b.xMax, b.yMax, right, bottom);
    EXPECT_GT(left, l.pauseB->x + l.pauseB->width / 2);
    EXPECT_LT(right, l.unmuteB->x - l.unmuteB->width / 2);
    EXPECT_GE(top, f.engine.letterbox().oy);
    EXPECT_LT(bottom, 100);

    // A row lying right on the pause button: drawn over it, and the button still answers a tap.
    auto fox = f.standingFox(l.pauseB->x + 25, l.pauseB->y + 50, "red");
    f.engine.advance(100);
    auto row = fox->r.lock();
    ASSERT_TRUE(row);
    EXPECT_NEAR(row->x + fox->slots()[0].square.lock()->x, l.pauseB->x, 1e-6);
    f.tap(l.pauseB->x, l.pauseB->y);
    ASSERT_TRUE(f.gs.paused);
    EXPECT_GT(s.view()->indexOf(l.dim.get()), s.view()->indexOf(l.rows.get()));  // the menu over all
    f.tap(l.playB->x, l.playB->y);
    ASSERT_FALSE(f.gs.paused);
    const Group* view = s.view();
    for (const auto& layer : {l.achievBanners, l.rows, l.bearRows, l.clouds})
        EXPECT_GT(view->indexOf(layer.get()), view->indexOf(l.pauseB.get()));
    EXPECT_LT(view->indexOf(l.rows.get()), view->indexOf(l.clouds.get()));

    // Out of the game: the corner of the overlay, sliding, as in every other scene.
    f.engine.advance(5000);
    s.gameO(EndMode::Menu);
    f.engine.advance(3000);
    ASSERT_NE(f.engine.scenes.current(), scenes::scene);
    showAchiev(f.gs, "EagerToShoot");
    f.engine.advance(100);
    auto outside = f.gs.achiev->banner();
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->parent(), &f.engine.overlay());
    EXPECT_DOUBLE_EQ(outside->xScale, 1);
}

// A press that hits nothing: the cross over its button always, the shake only with screen shake
// on; a press that clears a slot shows neither. The fox multiplier falls back as before.
TEST(MissCue, ShowsAtTheButtonAndShakesOnlyWithScreenShakeOn) {
    for (bool shake : {true, false}) {
        SCOPED_TRACE(shake ? "shake on" : "shake off");
        test::PlayFixture f;
        f.gs.screenShake = shake;
        GameScene& s = f.start();
        f.holdRoundTimers();
        auto group = [&](const std::string& colour) -> const ButtonGroup& {
            return *s.buttons()[static_cast<size_t>(test::PlayFixture::buttonOf(colour) - 1)].g;
        };
        auto cue = [](const ButtonGroup& b) {
            for (const auto& c : b.children())
                if (c->name == "missCue" && !c->removed()) return true;
            return false;
        };
        f.standingFox(300, 300, "red", 2);
        s.pressButton(test::PlayFixture::buttonOf("red"));
        EXPECT_FALSE(cue(group("red")));
        s.pressButton(test::PlayFixture::buttonOf("blue"));  // the locked fox wears red, red
        EXPECT_TRUE(cue(group("blue")));
        f.gs.Fmnoznik = 2;
        s.pressButton(test::PlayFixture::buttonOf("red"));  // the kill
        s.pressButton(test::PlayFixture::buttonOf("green"));  // nobody left: a miss
        EXPECT_EQ(f.gs.Fmnoznik, 1);
        const ButtonGroup& green = group("green");
        EXPECT_TRUE(cue(green));
        f.engine.advanceToNextFrame();
        f.engine.advanceToNextFrame();
        EXPECT_EQ(green.x != green.xx, shake);
        f.engine.advance(kMissCueMs);
        EXPECT_FALSE(cue(green));
        EXPECT_DOUBLE_EQ(green.x, green.xx);
    }
}

}  // namespace
}  // namespace qh
