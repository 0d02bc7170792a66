#include "game/pointSys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_fixture.h"
#include "tests/support/printers.h"

// The score keeper with the real frame tables of each world's second sheet, so the board, the
// fox head and the clock have the sizes the game draws them at. Times are multiples of 100 ms
// where a tween's position is read, so they fall on a display frame.

namespace qh {
namespace {

SheetPtr realSheet(const std::string& name) {
    std::ifstream in(std::string(QH_SOURCE_DIR) + "/graph/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto atlas = Atlas::parse(text.str(), error);
    EXPECT_TRUE(atlas) << name << ": " << error;
    auto s = std::make_shared<Sheet>();
    s->path = "graph/" + name + ".png";
    if (atlas) s->atlas = *atlas;
    return s;
}

const char* secondSheet(int world) {
    static const char* names[] = {"tmap2", "tmap2", "tmap2_s", "tmap2_z", "tmap2_c"};
    return names[world];
}

struct Hud : test::AppFixture {
    GroupPtr layer = newGroup(&engine.stage());

    explicit Hud(int world = 1) {
        gs.restart();
        gs.powers = defaultSettings().powers;
        gs.gamestyle = world;
        gs.sheet1 = gs.sI1 = realSheet(secondSheet(world));
        gs.font = "Lavanderia-Sturdy";
        gs.font2 = "Cambria Italic";
        gs.fontColor = {10, 20, 30};
    }
    PointSys& make() {
        gs.points = std::make_shared<PointSys>(gs, layer);
        return *gs.points;
    }
    void level(int l) { gs.powers["multiPoints"].level = l; }
    // Texts in the layer beyond the strip's own: the values and "1"s on their way.
    std::vector<std::shared_ptr<Text>> extraTexts(const PointSys& p) const {
        std::vector<std::shared_ptr<Text>> out;
        for (const auto& c : layer->children()) {
            if (c->type() != NodeType::Text) continue;
            if (c == p.tekst() || c == p.fmn() || c == p.tmn() || c == p.lifes()) continue;
            out.push_back(std::static_pointer_cast<Text>(c));
        }
        return out;
    }
};

// --- paying points --------------------------------------------------------------------------

struct PayCase {
    int64_t n;
    int tMult, fMult, level;
    int64_t expected;
};

TEST(PointSysPay, ValueLandsOnTheScoreForEveryCase) {
    const PayCase cases[] = {
        {1, 1, 1, 1, 1},             // a one-slot fox near the hen house: floor(1.1)
        {6, 3, 2, 4, 52},            // three slots far out: floor(36 * 1.4641) = floor(52.7076)
        {1, 1, 1, 9, 2},             // level 9: floor(2.357947691)
        {40, 1, 1, 1, 44},           // a bear, nothing raised
        {10, 1, 1, 1, 11},           // products that come out whole must not lose the last point
        {100, 1, 1, 2, 121},
        {1000, 1, 1, 3, 1331},
        {2000, 5, 1, 4, 14641},
        {1000000000, 1, 1, 9, 2357947691},
        {1, 5, 5, 9, 58},            // floor(25 * 2.357947691) = floor(58.948...)
        {3, 5, 5, 9, 176},           // floor(75 * 2.357947691) = floor(176.846...)
        {0, 3, 3, 3, 0},             // a Nuke over an empty field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + " T " + std::to_string(c.tMult) + " F " +
                     std::to_string(c.fMult) + " L " + std::to_string(c.level));
        Hud h;
        PointSys& p = h.make();
        h.gs.Tmnoznik = c.tMult;
        h.gs.Fmnoznik = c.fMult;
        h.level(c.level);
        EXPECT_EQ(PointSys::value(c.n, c.tMult, c.fMult, c.level), c.expected);
        EXPECT_EQ(p.updateP(c.n), c.expected);
        h.engine.advance(PointSys::kLandingMs);
        EXPECT_EQ(h.gs.score, c.expected);
        EXPECT_EQ(p.tekst()->text, std::to_string(c.expected));
    }
}

TEST(PointSysPay, OutOfRangeInputsNeitherTakePointsAwayNorOverflow) {
    EXPECT_EQ(PointSys::value(-5, 2, 2, 3), 0);
    // A level beyond the shop's 9 (a damaged settings file) counts as 9, one below 1 as 1.
    EXPECT_EQ(PointSys::value(1000000000, 1, 1, 12), 2357947691);
    EXPECT_EQ(PointSys::value(10, 1, 1, 0), 11);
    EXPECT_EQ(PointSys::value(std::numeric_limits<int64_t>::max() / 2, 5, 5, 9),
              std::numeric_limits<int64_t>::max());
}

TEST(PointSysPay, ScoreKeepsItsOldValueUntilTheLandingWithTheMultipliersOfTheCall) {
    Hud h;
    PointSys& p = h.make();
    h.gs.Tmnoznik = 3;
    h.gs.Fmnoznik = 2;
    h.level(4);
    p.updateP(6);  // 52 at the multipliers of this moment
    EXPECT_EQ(p.inFlight(), 1);
    p.resetTmn();  // a reset on the way changes nothing of what is travelling
    p.resetFmn();
    h.engine.advance(499);
    EXPECT_EQ(h.gs.score, 0);
    EXPECT_EQ(p.tekst()->text, "0");
    h.engine.advance(1);
    EXPECT_EQ(h.gs.score, 52);
    EXPECT_EQ(p.tekst()->text, "52");
    EXPECT_EQ(p.inFlight(), 0);
    // The carrier of the value is gone once it has landed.
    h.engine.advance(100);
    EXPECT_TRUE(h.extraTexts(p).empty());
}

TEST(PointSysPay, QuickPaymentsLandInOrderEachAddingItsOwnValue) {
    Hud h;
    PointSys& p = h.make();
    p.updateP(1);  // 1
    h.engine.advance(100);
    h.gs.Tmnoznik = 2;
    p.updateP(10);  // floor(20 * 1.1) = 22
    h.engine.advance(100);
    p.skunkPoint();  // 80
    std::vector<int64_t> seen;
    for (int t = 0; t < 600; t += 10) {
        h.engine.advance(10);
        if (seen.empty() || seen.back() != h.gs.score) seen.push_back(h.gs.score);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1, 23, 103}));
    EXPECT_EQ(p.shownScore(), 103);
}

TEST(PointSysPay, CarrierStartsAtTheBoardAndDropsHiddenTowardsIt) {
    for (int world : {1, 2}) {
        SCOPED_TRACE("world " + std::to_string(world));
        Hud h(world);
        PointSys& p = h.make();
        const double left = world == 2 ? 480 - 366 / 2.0 : 480 - 358 / 2.0;
        p.updateP(1);
        p.skunkPoint();
        auto carriers = h.extraTexts(p);
        ASSERT_EQ(carriers.size(), 2u);
        EXPECT_DOUBLE_EQ(carriers[0]->x, left + 70);
        EXPECT_DOUBLE_EQ(carriers[1]->x, 420);
        for (const auto& c : carriers) {
            EXPECT_FALSE(c->visible);
            EXPECT_DOUBLE_EQ(c->y, 555);
        }
        EXPECT_EQ(carriers[0]->text, "1");
        EXPECT_EQ(carriers[1]->text, "40");
        h.engine.advance(300);
        EXPECT_NEAR(carriers[0]->y, 555 + 34 * 0.6, 1e-9);
        EXPECT_NEAR(carriers[0]->alpha, 1 - 0.5 * 0.6, 1e-9);
    }
}

TEST(PointSysPay, SkunkPaysFortyTimesTheTimeMultiplierOnly) {
    Hud h;
    PointSys& p = h.make();
    h.gs.Tmnoznik = 3;
    h.gs.Fmnoznik = 4;
    h.level(9);
    EXPECT_EQ(p.skunkPoint(), 120);
    h.engine.advance(500);
    EXPECT_EQ(h.gs.score, 120);
}

TEST(PointSysPay, PaymentsStillLandWhenTheHudWentMeanwhile) {
    // The end of a game can take the strip's objects down before a kill made just before it
    // has landed; the final score must still hold it.
    Hud h;
    PointSys& p = h.make();
    p.updateP(12);  // floor(13.2)
    h.engine.advance(200);
    h.layer->removeSelf();
    h.engine.advance(300);
    EXPECT_EQ(h.gs.score, 13);
}

TEST(PointSysPay, KeeperDroppedWithPaymentsOnTheWayTouchesNothing) {
    Hud h;
    h.make().updateP(5);
    h.make().remLife();  // a second keeper replaces the first, which takes its strip along
    EXPECT_EQ(h.layer->numChildren(), 7 + 1);  // one strip and the second keeper's floating "-1"
    h.gs.points->updateP(1);
    h.gs.points.reset();
    EXPECT_EQ(h.layer->numChildren(), 0);
    h.gs.score = 7;
    h.engine.advance(1000);
    EXPECT_EQ(h.gs.score, 7);
}

// --- multipliers ----------------------------------------------------------------------------

struct MultiplierCase {
    const char* name;
    int GameState::*field;
    void (PointSys::*raise)();
    void (PointSys::*reset)();
    std::shared_ptr<Image> (PointSys::*icon)() const;
    std::shared_ptr<Text> (PointSys::*text)() const;
    const char* prefix;
};

const MultiplierCase kMultipliers[] = {
    {"time", &GameState::Tmnoznik, &PointSys::updateTmn, &PointSys::resetTmn, &PointSys::Tmn, &PointSys::tmn, "x"},
    {"fox", &GameState::Fmnoznik, &PointSys::updateFmn, &PointSys::resetFmn, &PointSys::Fmn, &PointSys::fmn, " x"},
};

TEST(PointSysMultiplier, RisesToFiveShowingItsTextAndStaysThere) {
    for (const auto& m : kMultipliers) {
        SCOPED_TRACE(m.name);
        Hud h;
        PointSys& p = h.make();
        auto icon = (p.*m.icon)();
        auto text = (p.*m.text)();
        ASSERT_TRUE(icon && text);
        EXPECT_EQ(h.gs.*m.field, 1);
        EXPECT_EQ(text->text, "");
        EXPECT_DOUBLE_EQ(icon->alpha, 0.5);
        for (int v = 2; v <= 6; ++v) {
            (p.*m.raise)();
            const int want = std::min(v, 5);
            EXPECT_EQ(h.gs.*m.field, want);
            EXPECT_EQ(text->text, std::string(m.prefix) + std::to_string(want));
            h.engine.advance(500);
            EXPECT_DOUBLE_EQ(icon->alpha, 1);
        }
    }
}

TEST(PointSysMultiplier, EveryRaisePulsesTheIconEvenAtFive) {
    for (const auto& m : kMultipliers) {
        SCOPED_TRACE(m.name);
        Hud h;
        PointSys& p = h.make();
        h.gs.*m.field = 5;
        auto icon = (p.*m.icon)();
        (p.*m.raise)();
        EXPECT_EQ(h.gs.*m.field, 5);
        h.engine.advance(100);
        EXPECT_NEAR(icon->xScale, 1.15, 1e-9);
        EXPECT_NEAR(icon->yScale, 1.25, 1e-9);
        h.engine.advance(100);
        EXPECT_NEAR(icon->xScale, 1.3, 1e-9);
        EXPECT_NEAR(icon->yScale, 1.5, 1e-9);
        EXPECT_DOUBLE_EQ(icon->alpha, 1);
        h.engine.advance(100);  // the shrink starts on the frame after the grow completed
        EXPECT_GT(icon->xScale, 1);
        EXPECT_LT(icon->xScale, 1.3);
        h.engine.advance(200);
        EXPECT_DOUBLE_EQ(icon->xScale, 1);
        EXPECT_DOUBLE_EQ(icon->yScale, 1);
        EXPECT_DOUBLE_EQ(icon->alpha, 1);
    }
}

TEST(PointSysMultiplier, RaiseDuringAPulseEndsAtRestScale) {
    for (const auto& m : kMultipliers) {
        SCOPED_TRACE(m.name);
        Hud h;
        PointSys& p = h.make();
        auto icon = (p.*m.icon)();
        (p.*m.raise)();
        h.engine.advance(100);
        (p.*m.raise)();
        h.engine.advance(300);
        (p.*m.raise)();
        h.engine.advance(1000);
        EXPECT_EQ(h.gs.*m.field, 4);
        EXPECT_DOUBLE_EQ(icon->xScale, 1);
        EXPECT_DOUBLE_EQ(icon->yScale, 1);
    }
}

TEST(PointSysMultiplier, ResetDimsTheIconEvenInTheMiddleOfAPulse) {
    // A miss right after the fifth egg landed: the fox head must not come back to full opacity
    // when the pulse that had started goes on.
    for (const auto& m : kMultipliers) {
        for (int64_t after : {0, 100, 300, 600}) {
            SCOPED_TRACE(std::string(m.name) + " reset " + std::to_string(after) + " ms after the raise");
            Hud h;
            PointSys& p = h.make();
            auto icon = (p.*m.icon)();
            h.gs.fcounter = 3;
            (p.*m.raise)();
            (p.*m.raise)();
            h.engine.advance(after);
            (p.*m.reset)();
            EXPECT_EQ(h.gs.*m.field, 1);
            EXPECT_EQ((p.*m.text)()->text, "");
            EXPECT_DOUBLE_EQ(icon->alpha, 0.5);
            h.engine.advance(1000);
            EXPECT_DOUBLE_EQ(icon->alpha, 0.5);
            EXPECT_DOUBLE_EQ(icon->xScale, 1);
            EXPECT_DOUBLE_EQ(icon->yScale, 1);
            EXPECT_EQ(h.gs.fcounter, 3);  // the egg's count is not the reset's business
            (p.*m.raise)();
            EXPECT_EQ((p.*m.text)()->text, std::string(m.prefix) + "2");
        }
    }
}

TEST(PointSysMultiplier, RaisedMultipliersShowFromTheStart) {
    Hud h;
    h.gs.Tmnoznik = 3;
    PointSys& p = h.make();
    EXPECT_EQ(p.tmn()->text, "x3");
    EXPECT_DOUBLE_EQ(p.Tmn()->alpha, 1);
    EXPECT_EQ(p.fmn()->text, "");
    EXPECT_DOUBLE_EQ(p.Fmn()->alpha, 0.5);
}

// --- lives ----------------------------------------------------------------------------------

TEST(PointSysLives, EachLostLifeCountsDownToZeroAndFloatsAOne) {
    Hud h;
    PointSys& p = h.make();
    auto lives = p.lifes();
    EXPECT_EQ(lives->text, "3");
    const char* shown[] = {"2", "1", "0", "0"};
    for (const char* want : shown) {
        SCOPED_TRACE(want);
        h.gs.lifes -= 1;  // the fox or the bear lowers the count, the keeper shows it
        p.remLife();
        EXPECT_EQ(lives->text, want);
        auto floating = h.extraTexts(p);
        ASSERT_EQ(floating.size(), 1u);
        const auto& one = floating[0];
        // A loss reads as a loss: a red minus one (with a real minus sign), not the world's ink.
        EXPECT_EQ(one->text, "\u22121");
        EXPECT_EQ(one->font, h.gs.font2);
        EXPECT_DOUBLE_EQ(one->fontSize, 32);
        EXPECT_EQ(one->color, PointSys::kLifeLostColour);
        EXPECT_GT(one->color.r, 200);
        EXPECT_LT(one->color.g, 60);
        EXPECT_TRUE(one->visible);
        EXPECT_DOUBLE_EQ(one->x, lives->x + 5 + PointSys::kLifeLostDx);  // beside the number, not on it
        EXPECT_DOUBLE_EQ(one->y, lives->y);
        h.engine.advance(400);
        EXPECT_NEAR(one->y, lives->y - PointSys::kLifeLostRise * 0.8, 1e-9) << "up, away from the screen's bottom edge";
        EXPECT_NEAR(one->alpha, 0.6, 1e-9);
        h.engine.advance(200);
        EXPECT_TRUE(one->removed());
        EXPECT_TRUE(h.extraTexts(p).empty());
    }
    EXPECT_EQ(h.gs.lifes, -1);
}

TEST(PointSysLives, NothingHappensOnceTheLivesTextIsGone) {
    Hud h;
    PointSys& p = h.make();
    p.lifes()->removeSelf();
    const int before = h.layer->numChildren();
    p.remLife();
    EXPECT_EQ(h.layer->numChildren(), before);
}

// --- the strip ------------------------------------------------------------------------------

struct Place {
    double x, y;
};
struct LayoutCase {
    int world;
    double windowW, windowH;  // 0: the plain 960 x 640 content area
    double boardY, rotation;
    Place tekst, Fmn, fmn, Tmn, tmn, lifes;
};

TEST(PointSysLayout, StripPlacesEveryObjectForEachWorld) {
    // Classic board 358 wide: edges 301 and 659. Steampunk board upright 78 x 366, turned: its
    // edges 297 and 663 come from its height. A 4:3 window puts the real bottom edge 40 units
    // below the content area (oy = -40); Steampunk stays on the content area.
    const LayoutCase cases[] = {
        {1, 0, 0, 610, 0, {376, 605}, {251, 610}, {251, 606}, {709, 605}, {709, 605}, {585, 605}},
        {1, 1024, 768, 650, 0, {376, 645}, {251, 650}, {251, 646}, {709, 645}, {709, 645}, {585, 645}},
        {3, 0, 0, 610, 0, {376, 605}, {251, 610}, {251, 606}, {709, 605}, {709, 605}, {585, 605}},
        {4, 1024, 768, 650, 0, {376, 645}, {251, 650}, {251, 646}, {709, 645}, {709, 645}, {585, 645}},
        {2, 0, 0, 610, -90, {372, 610}, {247, 610}, {249, 610}, {713, 605}, {715, 603}, {570, 610}},
        {2, 1024, 768, 610, -90, {372, 610}, {247, 610}, {249, 610}, {713, 605}, {715, 603}, {570, 610}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("world " + std::to_string(c.world) + " window " + std::to_string(c.windowW));
        Hud h(c.world);
        if (c.windowW > 0) h.engine.setWindowSize(c.windowW, c.windowH);
        PointSys& p = h.make();
        auto board = p.scoreT();
        ASSERT_TRUE(board && p.Fmn() && p.Tmn());
        EXPECT_EQ(board->frame, *h.gs.sheet1->frameOf("scoreBoard"));
        EXPECT_EQ(p.Fmn()->frame, *h.gs.sheet1->frameOf("foxhead"));
        EXPECT_EQ(p.Tmn()->frame, *h.gs.sheet1->frameOf("clock"));
        EXPECT_DOUBLE_EQ(board->x, 480);
        EXPECT_DOUBLE_EQ(board->y, c.boardY);
        EXPECT_DOUBLE_EQ(board->rotation, c.rotation);
        auto at = [](const std::shared_ptr<Node>& n, Place want, const char* what) {
            SCOPED_TRACE(what);
            ASSERT_TRUE(n);
            EXPECT_DOUBLE_EQ(n->x, want.x);
            EXPECT_DOUBLE_EQ(n->y, want.y);
        };
        at(p.tekst(), c.tekst, "tekst");
        at(p.lifes(), c.lifes, "lifes");
        // Each icon beside the board, wholly on the screen, and its multiplier above it, on the
        // same middle: an icon never stands lower than the board's own level.
        const double screenBottom = Letterbox::kContentH - h.engine.letterbox().oy;
        for (const auto& [icon, text, want, what] :
             {std::tuple{p.Fmn(), p.fmn(), c.Fmn, "fox"}, std::tuple{p.Tmn(), p.tmn(), c.Tmn, "clock"}}) {
            SCOPED_TRACE(what);
            EXPECT_DOUBLE_EQ(icon->x, want.x);
            EXPECT_LE(icon->y, want.y);
            EXPECT_LE(icon->y + icon->height / 2, screenBottom - PointSys::kIconMargin + 1e-9);
            EXPECT_DOUBLE_EQ(text->x, icon->x);
            EXPECT_DOUBLE_EQ(text->anchorY, 1);
            EXPECT_DOUBLE_EQ(text->y, icon->y - icon->height / 2 + PointSys::kMultiplierRaise);
        }
        // The score's left edge is where it is placed; the other objects sit on their centres.
        EXPECT_DOUBLE_EQ(p.tekst()->anchorX, 0);
        EXPECT_DOUBLE_EQ(p.lifes()->anchorX, 0.5);
        EXPECT_EQ(p.lifes()->align, TextAlign::Center);  // clear of the board's heart
    }
}

TEST(PointSysLayout, StripStacksInOrderWithItsFontsAndColour) {
    Hud h;
    PointSys& p = h.make();
    const std::vector<NodePtr> order{p.scoreT(), p.tekst(), p.Fmn(), p.fmn(), p.Tmn(), p.tmn(), p.lifes()};
    ASSERT_EQ(h.layer->children(), order);
    struct TextCase {
        std::shared_ptr<Text> t;
        std::string font;
        double size, boxW, boxH;
    } texts[] = {
        {p.tekst(), h.gs.font2, 36, 150, 36},
        {p.fmn(), h.gs.font, 24, 0, 0},
        {p.tmn(), h.gs.font, 24, 0, 0},
        {p.lifes(), h.gs.font2, 36, 100, 36},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.t->text);
        EXPECT_EQ(c.t->font, c.font);
        EXPECT_DOUBLE_EQ(c.t->fontSize, c.size);
        EXPECT_DOUBLE_EQ(c.t->boxWidth, c.boxW);
        EXPECT_DOUBLE_EQ(c.t->boxHeight, c.boxH);
        EXPECT_EQ(c.t->color, (Color{10, 20, 30, 255}));
    }
}

}  // namespace
}  // namespace qh
