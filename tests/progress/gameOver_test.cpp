/*
 * Plays finished games into the real game-over scene and checks what the player is paid, told and
 * offered, and what is on disk at each moment. OverFixture prepares the settings file, the score
 * list and the scene; a test then adjusts the file or the game state, calls finish, and reads the
 * open alert, the saved files and the recorded ad and cloud calls. Whatever the pay, the rank or
 * the achievements depend on must be set before finish, because the scene works it out as it
 * opens. Time is moved by hand with engine.advance, so delays are tested to the millisecond.
 */
#include "progress/gameOver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/sceneFlow.h"
#include "menus/scoremenu.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "game/game_fixture.h"
#include "state/achiev.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"
#include "tests/support/sceneDriver.h"
#include "tests/support/world.h"

namespace qh {
namespace {

using nlohmann::json;

// A finished game on its way to "gameOver": the world's real frame tables, a settings file on
// disk, the achievements loaded, the scene flow registered with the real game-over scene.
struct OverFixture : test::World, test::SceneDriver {
    Config config;
    // The argument of each initCloud call, in order, so a test sees both how often it was called
    // and with what.
    std::vector<int> cloudGames;
    int adsAsked = 0;

    // The order here matters. World comes first among the bases because SceneDriver is built on
    // its engine. The world number is set before changeGameStyle reads it, and the settings and
    // old scores are written before loadAchiev, so that it starts from them.
    explicit OverFixture(int world = 1, const std::vector<int64_t>& storedScores = {})
        : test::World(test::WorldOptions{.tag = "over", .stateUsesNetwork = true, .answerDelayMs = 0}),
          test::SceneDriver(engine) {
        gs.gamestyle = world;
        gs.changeGameStyle();
        gs.restart();
        save.saveTable(gs.settingsRecord(), settingsFile);
        if (!storedScores.empty()) {
            // Old scores are added to an otherwise fresh record as pairs of score and date, the
            // same shape the tests read back as ["Scores"]["scores"][row][0].
            json rec = toJson(initialRecord());
            for (int64_t s : storedScores) rec["Scores"]["scores"].push_back({s, "01/02/2013"});
            save.saveTable1(rec, Achiev::kFile);
        }
        // A fixed day instead of the real clock, so a test can tell when a score was made from
        // when it was filed.
        loadAchiev(gs, net, [] { return std::string("06/15/2013"); });
        registerScenes(gs);
        // Must follow registerScenes, since it replaces the game-over scene registered there. The
        // scene is the real one; just its ad and cloud calls are swapped for counters.
        engine.scenes.replaceScene(scenes::gameOver, [this] {
            GameOverAds ads;
            ads.initCloud = [this](int game) { cloudGames.push_back(game); };
            ads.getAd = [this] { ++adsAsked; };
            return makeGameOverScene(gs, config, ads);
        });
    }
    ~OverFixture() { engine.scenes.removeAll(); }  // the scene holds `config` and the counters

    // The stored settings as they are right now.
    json stored() { return *save.loadTable(settingsFile); }
    // Changes the given fields in the file and keeps the others. The game state in memory is left
    // as it was, which lets a test make the two disagree.
    void storeFields(const json& fields) {
        json rec = stored();
        rec.update(fields);
        save.saveTable(rec, settingsFile);
    }
    // The score has to be in place before the scene change. The one millisecond lets the scene
    // open, so its reward message is already up on return.
    void finish(int64_t score) {
        gs.score = score;
        engine.scenes.gotoScene(scenes::gameOver);
        engine.advance(1);
    }
    Group& view() { return *engine.scenes.view(scenes::gameOver); }
    // Dismisses the reward message and, when the rate prompt follows, brings it up.
    void dismissReward() {
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(engine.alerts.isOpen());
        ASSERT_EQ(engine.alerts.top()->title, "Congratulations!");
        engine.alerts.answer(1);
        engine.advance(GameOverScene::kRatePromptDelayMs + 1);
    }
};

// The grains are score times world divided by 70, rounded down.
struct PayCase {
    int64_t score;
    int world;
    int64_t grains;
};

TEST(GameOverPay, PaysPerSeventyPointsTimesTheWorldOnTheStoredBalanceBeforeTheMessage) {
    // The multiplication comes before the division: 69 in world 3 gives 207 / 70 = 2, where
    // dividing first would give 0. Likewise 139 in world 4 gives 556 / 70 = 7, not 4.
    const PayCase cases[] = {{700, 1, 10}, {1000, 3, 42}, {69, 1, 0}, {69, 3, 2},
                             {35, 2, 1},   {70, 1, 1},    {0, 1, 0},  {139, 4, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + " in world " + std::to_string(c.world));
        OverFixture f(c.world);
        f.storeFields({{"cash", 250}, {"gameplayed", 4}});
        f.gs.cash = 9999;  // memory lags behind the file: the file is what counts
        f.gs.gameplayed = 0;
        f.finish(c.score);

        ASSERT_TRUE(f.engine.alerts.isOpen());
        const auto* alert = f.engine.alerts.top();
        EXPECT_EQ(alert->message, "You have earned   " + std::to_string(c.grains) + " grains\n Now You have   " +
                                      std::to_string(250 + c.grains));
        EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
        // Already on disk while the message is up: leaving the app now loses nothing.
        EXPECT_EQ(f.stored()["cash"], 250 + c.grains);
        // One more than the 4 in the file; counting on from the 0 in memory would give 1.
        EXPECT_EQ(f.stored()["gameplayed"], 5);
        EXPECT_EQ(f.gs.cash, 250 + c.grains);
        EXPECT_EQ(f.gs.gameplayed, 5);
        // Every game is filed, a score of 0 too.
        ASSERT_FALSE(getScore(f.gs).empty());
        EXPECT_EQ(getScore(f.gs)[0].score, c.score);
    }
}

TEST(GameOverPay, TheFiledScoreIsOnDiskWhileTheMessageIsUp) {
    OverFixture f;
    f.finish(1234);
    ASSERT_TRUE(f.engine.alerts.isOpen());
    auto rec = f.save.loadTable1(Achiev::kFile);
    ASSERT_TRUE(rec);
    EXPECT_EQ((*rec)["Scores"]["scores"][0][0], 1234);
}

// A player who quits two seconds after game over: every achievement the game earned is in the
// file already, though their banners are still queued one after another and the game network
// has heard of none of them yet.
TEST(GameOverPay, EarnedAchievementsAreOnDiskAtOnceWhileTheirBannersWait) {
    OverFixture f;
    f.net.init(GameNetwork::kProvider, {});
    f.net.login(true, {});
    // The login is answered through the engine's clock, so time has to pass before the player
    // counts as logged in.
    f.engine.advance(1);
    f.finish(8903);
    f.engine.advance(2000);
    auto rec = f.save.loadTable1(Achiev::kFile);
    ASSERT_TRUE(rec);
    for (const char* key : {"LowScorer", "MediumScorer", "HighScorer", "PointGrinder"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ((*rec)[key]["showed"], true) << "earned, but lost if the player leaves now";
        EXPECT_FALSE(f.net.isUnlocked((*f.gs.achiev->find(key)).id));
    }
    EXPECT_EQ(f.gs.achievStash, (std::vector<std::string>{"LowScorer", "MediumScorer", "HighScorer", "PointGrinder"}));
    EXPECT_EQ((*rec)["Flawless"]["showed"], false);
    // The banners and the reports still go one after the other, 4.5 s each.
    f.engine.advance(Achiev::kBannerMs - 2000);
    EXPECT_TRUE(f.net.isUnlocked("LowScorer"));
    EXPECT_FALSE(f.net.isUnlocked("MediumScorer"));
    f.engine.advance(Achiev::kBannerMs);
    EXPECT_TRUE(f.net.isUnlocked("MediumScorer"));
    EXPECT_FALSE(f.net.isUnlocked("HighScorer"));
}

// The game ends (killed, power lost) between the write of the pay and that of the score list:
// the pay's write carries the score, so the next start files it, once.
TEST(GameOverPay, AScorePaidButNotFiledIsFiledAtTheNextStartOnce) {
    std::string before;
    {
        OverFixture f(1, {900, 100});
        {
            // The inner scope closes the file before the game writes to it again.
            std::ifstream in(f.docs / Achiev::kFile);
            before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_FALSE(before.empty());
        f.finish(1234);
        // What the disk holds when the process dies right after the first of the two writes.
        std::ofstream(f.docs / Achiev::kFile, std::ios::trunc) << before;
        // 1234 / 70 is 17 in whole numbers, so the starting balance of 100 has become 117.
        EXPECT_EQ(f.stored()["cash"], 100 + 1234 / 70);

        // The first start has to add the missing score; the second has to see that it is already
        // listed and add nothing.
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "the next start" : "the one after it");
            // A new state on the same save folder: it can know of the unfiled score from the disk
            // alone. Its clock runs a day later, so the date checked below has to come from the
            // file as well.
            GameState again{GameServices{f.engine, f.sheets, f.save, &f.net}};
            Achiev next(again, f.net, [] { return std::string("06/16/2013"); });
            std::vector<int64_t> scores;
            for (const auto& e : next.getScore()) scores.push_back(e.score);
            EXPECT_EQ(scores, (std::vector<int64_t>{1234, 900, 100})) << "paid, but the score is not listed";
            EXPECT_EQ(next.getScore()[0].date, "06/15/2013") << "filed under another day than it was made";
            const auto read = readRecord(*f.save.loadTable1(Achiev::kFile));
            ASSERT_TRUE(read);
            EXPECT_EQ(read->record.scores.size(), 3u);
        }
    }
}

// The scores already on file, the score of the finished game, and the rank text expected for it.
struct RankCase {
    const char* what;
    std::vector<int64_t> before;
    int64_t score;
    std::string shown;
};

// A tie takes the place of the first equal entry: 600 after {900, 600, 100} makes two rows of 600,
// and the upper one is row 2. Past the sixth row there is no rank, so 300 under six better scores
// shows dashes, while 400 tying the sixth still shows 6.
TEST(GameOverRank, PlaceOfTheFirstEqualEntryOrDashes) {
    const RankCase cases[] = {
        {"empty list", {}, 300, "1"},
        {"in the middle", {900, 500, 100}, 600, "2"},
        {"ties an old score", {900, 600, 100}, 600, "2"},
        {"below the six best", {900, 800, 700, 600, 500, 400}, 300, "---"},
        {"ties the sixth", {900, 800, 700, 600, 500, 400}, 400, "6"},
        // The high scores leave a game of no points off: it has no place to be told.
        {"nothing scored, first game", {}, 0, "---"},
        {"nothing scored after others", {900, 100}, 0, "---"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OverFixture f(1, c.before);
        f.finish(c.score);
        EXPECT_EQ(rankText(f.gs.rank), c.shown);
        EXPECT_EQ(f.text("rank"), c.shown);
        EXPECT_EQ(f.text("score"), std::to_string(c.score));
        EXPECT_LE(getScore(f.gs).size(), Achiev::kMaxScores);
        // The rank is the row of the high scores the player would find the game in.
        const auto shown = shownScores(f.gs);
        // The rank counts from 1 and the list from 0. A rank that is not positive stands for the
        // dashes, and then the score must not appear in the list at all.
        if (f.gs.rank > 0) {
            ASSERT_LE(static_cast<size_t>(f.gs.rank), shown.size());
            EXPECT_EQ(shown[static_cast<size_t>(f.gs.rank - 1)].score, c.score);
        } else {
            for (const auto& e : shown) EXPECT_NE(e.score, c.score) << "listed, but told it has no rank";
        }
    }
}

// The four flags and the kills are put into the game state as play would have left them; earned is
// the expected stash, in order.
struct AchievCase {
    const char* what;
    bool flawless, blind, blinder, blinderer;
    int kills;
    int64_t score;
    std::vector<std::string> earned;
};

// Each limit has to be passed, not just reached: 10 kills earn nothing where 11 earn Flawless, a
// score of 500 earns nothing where 501 earns LowScorer, and 3000 still misses HighScorer. The
// flags alone do not suffice, as the row with ten kills shows.
TEST(GameOverAchievements, EarnedAtTheEndInOrderWithStrictThresholds) {
    const AchievCase cases[] = {
        {"nothing", false, false, false, false, 50, 500, {}},
        {"ten kills are not enough", true, true, true, true, 10, 0, {}},
        {"flawless game", true, false, false, false, 11, 501, {"Flawless", "LowScorer"}},
        {"just above the scores", false, false, false, false, 0, 1501, {"LowScorer", "MediumScorer"}},
        {"exactly the thresholds", false, false, false, false, 0, 3000, {"LowScorer", "MediumScorer"}},
        {"everything",
         true,
         true,
         true,
         true,
         400,
         5001,
         {"Flawless", "ColorBlind", "ColorBlinder", "ColorBlinderer", "LowScorer", "MediumScorer", "HighScorer",
          "PointGrinder"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OverFixture f;
        f.gs.flawless = c.flawless;
        f.gs.ColorBlind = c.blind;
        f.gs.ColorBlinder = c.blinder;
        f.gs.ColorBlinderer = c.blinderer;
        f.gs.fcounter2 = c.kills;
        f.finish(c.score);
        // Comparing whole lists also catches an achievement that is given twice, given wrongly or
        // queued out of order.
        EXPECT_EQ(f.gs.achievStash, c.earned);
    }
}

TEST(GameOverRatePrompt, FirstGameEndsWithAnAdvertisementAndSendsTheScore) {
    OverFixture f;
    f.net.init(GameNetwork::kProvider, {});
    f.net.login(true, {});
    f.engine.advance(1);
    f.finish(777);
    // Gives the network's answer time to arrive before the high score is read.
    f.engine.advance(1);
    EXPECT_EQ(f.net.highScore(GameNetwork::kHighScore), 777);
    f.dismissReward();
    EXPECT_FALSE(f.engine.alerts.isOpen()) << "no rate prompt after the first game";
    EXPECT_EQ(f.cloudGames, std::vector<int>{3});
    EXPECT_EQ(f.adsAsked, 1);
}

// Here rated means that the player is not to be asked again, so refusing sets it just as rating
// does. Opening the store is what tells these two apart.
struct RateCase {
    int answer;
    bool rated;
    bool opensStore;
};

TEST(GameOverRatePrompt, FromTheSecondGameTheAnswerDecidesWhetherItAsksAgain) {
    const RateCase cases[] = {{kRateNow, true, true}, {kRemindLater, false, false}, {kNoThanks, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("answer " + std::to_string(c.answer));
        OverFixture f;
        // The game that ends now is counted on top of this, which makes it the second and brings
        // up the prompt.
        f.storeFields({{"gameplayed", 1}});
        f.finish(100);
        f.dismissReward();
        ASSERT_TRUE(f.engine.alerts.isOpen());
        const auto* prompt = f.engine.alerts.top();
        EXPECT_EQ(prompt->title, "Rate Quillhaven");
        EXPECT_EQ(prompt->message, "If you enjoy using Quillhaven, would you mind taking a moment to rate it? ");
        EXPECT_EQ(prompt->buttons, (std::vector<std::string>{"Rate Quillhaven", "Remind me later", "No, thank you"}));
        // The prompt and the advertisement exclude each other: while the prompt is asked no ad is
        // requested, and once the player is rated the ad takes its place, as the second round
        // checks.
        EXPECT_EQ(f.adsAsked, 0);
        f.engine.alerts.answer(c.answer);

        EXPECT_EQ(f.gs.rated, c.rated);
        EXPECT_EQ(f.stored()["rated"], c.rated);
        EXPECT_EQ(f.system.openedUrls,
                  c.opensStore ? std::vector<std::string>{f.config.storeLink()} : std::vector<std::string>{});

        // The next game over: asked again only while not rated.
        f.tap("restart");
        // Restart takes one second to reach the game, so 1100 ms is enough with some room.
        f.engine.advance(1100);
        ASSERT_EQ(f.engine.scenes.current(), scenes::scene);
        f.finish(100);
        f.dismissReward();
        EXPECT_EQ(f.engine.alerts.isOpen(), !c.rated);
        EXPECT_EQ(f.adsAsked, c.rated ? 1 : 0);
    }
}

// What is up when the button is tapped, and whether the tap may leave the scene.
struct ButtonCase {
    const char* button;
    bool viewOpen, foxUp;
    bool leaves;
};

TEST(GameOverButtons, BackToMenuWaitsForViewAndFoxRestartOnlyForTheFox) {
    const ButtonCase cases[] = {
        {"Back to menu", false, false, true}, {"Back to menu", true, false, false},
        {"Back to menu", false, true, false}, {"restart", false, false, true},
        {"restart", true, false, true},       {"restart", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.viewOpen ? " view open" : "") + (c.foxUp ? " fox up" : ""));
        OverFixture f;
        f.finish(42);
        // The reward message is answered first so that it is not in the way of the tap. As this is
        // the first game, no rate prompt follows.
        f.engine.alerts.answer(1);
        f.gs.showViewOn = c.viewOpen;
        f.gs.foxShowed = c.foxUp;
        f.tap(c.button);
        f.engine.advance(1100);
        // A tap that is refused must leave the player on the game-over scene, so that is the
        // expected scene in those rows.
        const std::string to = std::string(c.button) == "restart" ? scenes::scene : scenes::menu;
        EXPECT_EQ(f.engine.scenes.current(), c.leaves ? to : std::string(scenes::gameOver));
    }
}

TEST(GameOverButtons, RestartReachesANewGameWithoutCurtainAfterOneSecond) {
    OverFixture f;
    f.finish(42);
    f.engine.alerts.answer(1);
    f.tap("restart");
    f.tap("restart");  // a second tap must not queue a second restart
    // Counted after the taps, so anything laid over the scene during the wait would change the
    // number.
    const int children = f.view().numChildren();
    // 990 ms is just short of the second and the 20 ms below carry it past, which pins the delay
    // between the two.
    f.engine.advance(990);
    EXPECT_EQ(f.engine.scenes.current(), scenes::gameOver);
    EXPECT_EQ(f.view().numChildren(), children) << "no curtain over the scene";
    f.engine.advance(20);
    EXPECT_EQ(f.engine.scenes.current(), scenes::scene);
    EXPECT_EQ(f.engine.scenes.view(scenes::gameOver), nullptr);
}

TEST(GameOverLifecycle, LeavingResetsTheGameAndWritesTheAchievements) {
    OverFixture f;
    f.gs.fcounter2 = 30;
    // Given so that there is something to drop: without it the null check below would pass even if
    // leaving cleared nothing.
    f.gs.points = std::make_shared<PointSys>(f.gs, newGroup(nullptr));
    f.finish(2500);
    f.engine.alerts.answer(1);
    f.gs.foxShowed = true;  // a bubble that was up when the scene went
    KeyEvent back;
    back.keyName = "back";
    // The back key gets to the menu even with the fox flag set, unlike the "Back to menu" button,
    // which waits for it.
    onBackKey(f.gs, back);
    f.engine.advance(1000);
    ASSERT_EQ(f.engine.scenes.current(), scenes::menu);
    EXPECT_FALSE(f.gs.foxShowed);
    EXPECT_EQ(f.gs.points, nullptr);
    EXPECT_EQ(f.gs.score, 0);
    EXPECT_EQ(f.gs.fcounter2, 0);
    auto rec = f.save.loadTable1(Achiev::kFile);
    ASSERT_TRUE(rec);
    // The score in memory is back to 0 by now, yet the file still holds the finished game.
    EXPECT_EQ((*rec)["Scores"]["scores"][0][0], 2500);
}

TEST(GameOverScreen, TitleFramePerWorldAndEveryPieceFound) {
    for (int world = 1; world <= 4; ++world) {
        SCOPED_TRACE("world " + std::to_string(world));
        OverFixture f(world);
        f.finish(10);
        // World 1 has a title frame of its own and the other three share one. The sheet is
        // compared along with the frame number, because the same number on another sheet is a
        // different picture.
        const std::string title = world == 1 ? "GameOver2" : "GameOver1";
        bool hasTitle = false;
        for (const auto& c : f.view().children())
            if (auto* img = dynamic_cast<Image*>(c.get()); img && img->sheet == f.gs.sheet1)
                hasTitle = hasTitle || img->frame == *f.gs.sheet1->frameOf(title);
        EXPECT_TRUE(hasTitle);
        EXPECT_NE(f.find("Back to menu"), nullptr);
        EXPECT_NE(f.find("restart"), nullptr);
        // Null both when the piece is missing and when it is not a text, so the check below covers
        // either.
        auto* score = dynamic_cast<Text*>(f.find("score"));
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(score->font, f.gs.font2);
        EXPECT_EQ(score->fontSize, 40);
        EXPECT_EQ(score->color.r, f.gs.fontColor.r);
    }
}

}  // namespace
}  // namespace qh
