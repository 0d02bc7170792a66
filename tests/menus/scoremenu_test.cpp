/*
 * Checks the high score screen: which scores it lists, the dates beside them, where each row sits
 * and how the player gets back to the menu. ScoreFixture loads the achievements store with a date
 * the test controls, then each test files scores with addScore and only afterwards opens the
 * screen, because the list is fixed at that moment. Rows are read back by names made of a kind and
 * a number from 1 to 6.
 */
#include "menus/scoremenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "tests/support/printers.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"
#include "game/game_fixture.h"
#include "state/achiev.h"
#include "services/gamenet/gameNetwork.h"
#include "tests/support/world.h"

namespace qh {
namespace {

class Elsewhere : public Scene {
public:
    explicit Elsewhere(GameState& gs) : gs_(gs) {}
    // Drops the scene that was left, so returning to the menu also removes the score screen.
    void enter() override { removePreviousScene(gs_); }

private:
    GameState& gs_;
};

struct ScoreFixture : test::World {
    // Used as the date for each score filed. The callback reads it when it is called, so changing
    // it affects only the scores filed afterwards.
    std::string today = "03/04/2013";
    ListenerId backKey = 0;

    explicit ScoreFixture(int world = 1)
        : test::World(test::WorldOptions{.tag = "scores", .stateUsesNetwork = true}) {
        gs.gamestyle = world;
        gs.changeGameStyle();
        loadAchiev(gs, net, [this] { return today; });
        engine.scenes.registerScene(scenes::menu, [this] { return std::make_unique<Elsewhere>(gs); });
        engine.scenes.registerScene(scenes::scoremenu, [this] { return makeScoreMenuScene(gs); });
        // Connects the back key to the input as a listener, so a test can send a key event instead
        // of calling the handler. The id is kept because the destructor needs it to take the
        // listener off again.
        backKey = engine.input.addKeyListener([this](const KeyEvent& e) { return onBackKey(gs, e); });
        // The visit to the score screen then starts from the menu, which gives it a previous scene
        // to remove.
        go(scenes::menu);
    }
    ~ScoreFixture() {
        // The listener captures `this`, so it has to go before the fixture does.
        engine.input.removeKeyListener(backKey);
        engine.scenes.removeAll();
    }
    void go(const std::string& name) {
        engine.scenes.gotoScene(name);
        engine.advance(1);
    }
    Group& view() { return *engine.scenes.view(scenes::scoremenu); }
    std::shared_ptr<Node> named(const std::string& name) {
        for (const auto& c : view().children())
            if (c->name == name) return c;
        return nullptr;
    }
    // Null if the row does not exist. The cast is unchecked, so `kind` must name a text, such as
    // "rank", "score" or "date", and not "board".
    std::shared_ptr<Text> text(const std::string& kind, int row) {
        return std::static_pointer_cast<Text>(named(kind + std::to_string(row)));
    }
};

TEST(HighScoresTest, WithNoScoreSixRanksStandAlone) {
    ScoreFixture f;
    f.go(scenes::scoremenu);
    // All six rows exist even when empty: the rank is written, the score is a single blank and the
    // date is an empty string.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(f.text("rank", i));
        EXPECT_EQ(f.text("rank", i)->text, std::to_string(i) + ".    ");
        EXPECT_EQ(f.text("score", i)->text, " ");
        EXPECT_EQ(f.text("date", i)->text, "");
    }
    EXPECT_EQ(f.named("rank7"), nullptr);
}

TEST(HighScoresTest, ShowsTheSixBestWithTiesAndTheirFilingDates) {
    ScoreFixture f;
    // With the 500 added below, eight scores are filed. In order they are 3000, 900, 900, 500,
    // 120, 75, 40 and 5, so 40 and 5 fall off and the tie keeps both its rows.
    for (int64_t s : {120, 900, 40, 900, 3000, 75, 5}) addScore(f.gs, s);
    f.today = "12/31/2014";  // the visit is later than the filing
    // Filed under the later date, so only the fourth row may show it; the others keep the date of
    // their own filing.
    addScore(f.gs, 500);
    f.go(scenes::scoremenu);
    const char* scores[] = {" 3000", " 900", " 900", " 500", " 120", " 75"};
    const char* dates[] = {"03/04/2013", "03/04/2013", "03/04/2013", "12/31/2014", "03/04/2013", "03/04/2013"};
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.text("score", i)->text, scores[i - 1]);
        EXPECT_EQ(f.text("date", i)->text, dates[i - 1]);
    }
    EXPECT_EQ(f.named("score7"), nullptr) << "the seventh-best is never shown";
}

TEST(HighScoresTest, GamesThatScoredNothingAreLeftOffAndEveryDateHasOneSizeClearOfItsScore) {
    for (int world : {1, 4}) {  // Cemetery's rank and score sit further right
        SCOPED_TRACE(world);
        ScoreFixture f(world);
        // Four of the seven are 0 and take no row, which leaves three scores and three blank rows.
        // The eight-digit one is there to press against its date.
        for (int64_t s : {0, 0, 800, 0, 12345678, 7, 0}) addScore(f.gs, s);
        f.go(scenes::scoremenu);
        const char* scores[] = {" 12345678", " 800", " 7", " ", " ", " "};
        // -1 means not set yet: the first row fills it in and the other five must match, including
        // rows whose date is empty.
        double scale = -1;
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(f.text("score", i)->text, scores[i - 1]);
            auto date = f.text("date", i);
            if (scale < 0) scale = date->xScale;
            EXPECT_DOUBLE_EQ(date->xScale, scale) << "one size for every date";
            EXPECT_DOUBLE_EQ(date->yScale, scale);
            // An empty date has no left edge worth comparing with the score.
            if (date->text.empty()) continue;
            auto score = f.text("score", i);
            const Bounds sb = score->localBounds(f.engine.metrics()), db = date->localBounds(f.engine.metrics());
            // Bounds are relative to the node, so each edge is its position plus the scaled bound.
            // The left edge of the date must be at least 12 beyond the right edge of the score,
            // less a hair for rounding.
            EXPECT_GE(date->x + db.xMin * date->xScale, score->x + sb.xMax * score->xScale + 12 - 1e-9)
                << "the date never touches the score";
        }
        EXPECT_LT(scale, 1.0) << "eight digits leave less room than a date at full size";
    }
}

TEST(HighScoresTest, TheListOnShowIsTheOneOfTheVisit) {
    ScoreFixture f;
    addScore(f.gs, 10);
    f.go(scenes::scoremenu);
    // Filed while the screen is already up. It would take first place on a new visit, but the rows
    // shown must not move.
    addScore(f.gs, 99);
    EXPECT_EQ(f.text("score", 1)->text, " 10");
    EXPECT_EQ(f.text("score", 2)->text, " ");
}

TEST(HighScoresTest, RowsSitOnTheirBoardsWithEachWorldsShift) {
    struct Case {
        int world;
        double dx, dy;
    };
    // Only worlds 2 and 4 shift the text, by 10 and 40 to the right; dy is 0 in all four.
    for (const Case& c : {Case{1, 0, 0}, Case{2, 10, 0}, Case{3, 0, 0}, Case{4, 40, 0}}) {
        SCOPED_TRACE(c.world);
        ScoreFixture f(c.world);
        addScore(f.gs, 123456);
        f.go(scenes::scoremenu);
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            auto board = std::static_pointer_cast<Image>(f.named("board" + std::to_string(i)));
            ASSERT_TRUE(board);
            EXPECT_EQ(board->frame, *f.gs.sheet1->frameOf("board"));
            EXPECT_DOUBLE_EQ(board->x, 480);
            // Rows are 65 apart, from 140 for the first to 465 for the sixth.
            EXPECT_DOUBLE_EQ(board->y, 140 + 65 * (i - 1));
            EXPECT_DOUBLE_EQ(board->xScale, 0.9);
            EXPECT_DOUBLE_EQ(board->yScale, 0.7);
            // The board is centred on 480 and drawn at 0.9 of its width, so its edges are half of
            // that to either side. The texts are placed from these edges.
            const double left = 480 - board->width * 0.9 / 2, right = 480 + board->width * 0.9 / 2;
            // The text stands 4 above the centre of its board: 136 in the first row, 201 in the
            // second.
            const double y = 140 + 65 * (i - 1) - 4 + c.dy;
            const Tint& fc = f.gs.fontColor;
            for (const char* kind : {"rank", "score", "date"}) {
                SCOPED_TRACE(kind);
                auto t = f.text(kind, i);
                EXPECT_DOUBLE_EQ(t->y, y);
                EXPECT_DOUBLE_EQ(t->anchorY, 0.5);
                EXPECT_EQ(t->font, f.gs.font);
                EXPECT_DOUBLE_EQ(t->fontSize, 30);
                EXPECT_EQ(t->color, (Color{static_cast<uint8_t>(fc.r), static_cast<uint8_t>(fc.g),
                                           static_cast<uint8_t>(fc.b), 255}));
            }
            auto rank = f.text("rank", i);
            // Anchored at its left end, so the rank grows to the right, and it moves with the
            // world's shift. The date is anchored at its right end, 30 inside the board, and does
            // not move, so a larger shift leaves less room between them.
            EXPECT_DOUBLE_EQ(rank->x, left + 40 + c.dx);
            EXPECT_DOUBLE_EQ(rank->anchorX, 0);
            auto date = f.text("date", i);
            EXPECT_DOUBLE_EQ(date->x, right - 30);
            EXPECT_DOUBLE_EQ(date->anchorX, 1);
        }
        // The score starts clear of its rank, and the date ends inside the board. (Whether a long
        // score meets the date depends on the real font: the renders show it does not.)
        auto bounds = [&](const char* kind) {
            auto t = f.text(kind, 1);
            Bounds b = t->localBounds(f.engine.metrics());
            return std::pair{t->x + b.xMin, t->x + b.xMax};
        };
        EXPECT_EQ(f.text("score", 1)->text, " 123456");
        EXPECT_GE(bounds("score").first, bounds("rank").second);
        EXPECT_GE(bounds("score").first, 480 - 189 + 52 + c.dx);
        EXPECT_LT(bounds("date").second, 480 + 189);
        auto back = f.named("Back");
        ASSERT_TRUE(back);
        EXPECT_DOUBLE_EQ(back->x, 480);
        EXPECT_DOUBLE_EQ(back->y, 560);
    }
}

TEST(HighScoresTest, BackAndTheBackKeyReturnToTheMenuBehindTheCurtain) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "Back");
        ScoreFixture f;
        f.go(scenes::scoremenu);
        // The menu's view is already gone, so the way back has to build the menu again.
        EXPECT_EQ(f.engine.scenes.view(scenes::menu), nullptr) << "the menu went on entering";
        if (key) {
            f.engine.input.key(KeyEvent{"back"});
        } else {
            auto back = f.named("Back");
            f.engine.input.tap(back->x, back->y);
        }
        // As with the main menu's buttons, the scene is unchanged at 800 and switched by 1000, for
        // the button and the key alike.
        f.engine.advance(800);
        EXPECT_EQ(f.engine.scenes.current(), scenes::scoremenu);
        f.engine.advance(200);
        EXPECT_EQ(f.engine.scenes.current(), scenes::menu);
    }
}

}  // namespace
}  // namespace qh
