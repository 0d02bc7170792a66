#include "game/autoplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/report.h"
#include "app/sceneFlow.h"
#include "game/game_fixture.h"
#include "game/scene.h"

// The bot plays real games: the scene flow's screens around the game scene, the virtual clock,
// and its taps go through the engine's input onto the colour buttons as a finger's would.

namespace qh {
namespace {

constexpr int64_t kLongestGame = 30 * 60 * 1000;

struct BotFixture : test::GameFixture {
    explicit BotFixture(int world = 1, uint64_t seed = 7) : GameFixture(world, seed) {
        gs.powers = defaultSettings().powers;  // the slots' power-ups and their cooldowns
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::scene, [this] { return makeGameScene(gs); });
        engine.scenes.gotoScene(scenes::scene);
        engine.advance(0);
    }
    ~BotFixture() { engine.scenes.removeAll(); }
    // Plays on until the game-over screen shows; false when it did not within the limit.
    bool playToTheEnd() {
        while (engine.scenes.current() != scenes::gameOver) {
            if (engine.now() > kLongestGame) return false;
            engine.advance(1000);
        }
        return true;
    }
    std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST(Autoplay, PlaysAWholeGameToGameOverAndTheReportSaysHowItWent) {
    BotFixture f;
    Autoplay bot(f.gs, AutoplayOptions{400, 0.05, 11, {}});
    ASSERT_TRUE(f.playToTheEnd()) << "still playing after " << kLongestGame << " ms";
    // It fought: kills paid points, and the game lasted several waves.
    EXPECT_GT(f.gs.fcounter2, 30);
    EXPECT_GT(f.gs.score, f.gs.fcounter2);
    EXPECT_GE(f.gs.waveCount, 3);
    EXPECT_GT(bot.taps(), f.gs.fcounter2);
    EXPECT_GT(bot.wrongTaps(), 0);
    EXPECT_FALSE(f.gs.flawless);
    // Bears were answered with their colours, skunks tapped away, power-ups fired.
    EXPECT_GT(f.gs.bcounter, 0);
    EXPECT_GT(f.gs.scounter, 0);
    EXPECT_GT(bot.skunkTaps(), 0);
    EXPECT_GT(bot.powerTaps(), 0);

    const auto file = f.docs / "out" / "report.json";
    std::ofstream(f.docs / "stale.json") << "old";
    ASSERT_TRUE(writeReport(f.gs, file.string()));
    const auto r = nlohmann::json::parse(f.readFile(file));
    EXPECT_EQ(r.size(), 17u);
    EXPECT_EQ(r.at("scene"), scenes::gameOver);
    EXPECT_EQ(r.at("gameTimeMs"), f.engine.now());
    ASSERT_TRUE(r.at("score").is_number_integer());
    EXPECT_EQ(r.at("score"), f.gs.score);
    EXPECT_EQ(r.at("lifes"), f.gs.lifes);
    EXPECT_EQ(r.at("waveCount"), f.gs.waveCount);
    EXPECT_EQ(r.at("fcounter2"), f.gs.fcounter2);
    EXPECT_EQ(r.at("bcounter"), f.gs.bcounter);
    EXPECT_EQ(r.at("scounter"), f.gs.scounter);
    EXPECT_EQ(r.at("cash"), f.gs.cash);
    EXPECT_EQ(r.at("gamestyle"), 1);
    // The field at the end: the game took everything off it but the guard hens, who stay on
    // duty until the scene is left.
    EXPECT_EQ(r.at("bears"), 0);
    EXPECT_EQ(r.at("gooses"), 0);
    EXPECT_EQ(r.at("guardHens"), f.gs.megaChickenT.size());
    EXPECT_EQ(r.at("isBulletTime"), f.gs.isBulletTime);
    // Written whole by a rename: no temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(Autoplay, ReportOverAnUnwritablePlaceFailsAndLeavesWhatWasThere) {
    BotFixture f;
    const auto blocker = f.docs / "plain-file";
    std::ofstream(blocker) << "kept";
    EXPECT_FALSE(writeReport(f.gs, (blocker / "report.json").string()));
    EXPECT_EQ(f.readFile(blocker), "kept");
    EXPECT_FALSE(writeReport(f.gs, ""));
    // Mid-game it tells the game scene and the clock.
    f.engine.advance(2500);
    const auto r = reportJson(f.gs);
    EXPECT_EQ(r.at("scene"), scenes::scene);
    EXPECT_EQ(r.at("gameTimeMs"), 2500);
    EXPECT_EQ(r.at("lifes"), 3);
    EXPECT_EQ(r.at("skunks"), 0);
    EXPECT_EQ(r.at("bearSlots"), 0);
    EXPECT_EQ(r.at("frenzyMode"), false);
}

TEST(Autoplay, ReactionTimeAndErrorRateShapeItsPlay) {
    struct Case {
        int64_t reaction;
        double error;
        bool flawless;
    };
    for (const Case& c : {Case{300, 0.0, true}, Case{300, 0.5, false}, Case{700, 0.0, true}}) {
        SCOPED_TRACE("reaction " + std::to_string(c.reaction) + ", error " + std::to_string(c.error));
        BotFixture f;
        Autoplay bot(f.gs, AutoplayOptions{c.reaction, c.error, 3, {}});
        // The first fox comes at 1800 ms; the bot sees it on the next frame and taps one
        // reaction time later, never sooner than 0.6 of it and never later than 1.4 of it.
        ASSERT_TRUE(f.runUntil([&] { return bot.taps() > 0; }, 5000));
        const int64_t first = f.engine.now();
        EXPECT_GE(first, 1800 + c.reaction * 6 / 10);
        EXPECT_LE(first, 1800 + c.reaction * 14 / 10 + 2 * 34);
        // Wrong colours cost `flawless` only on a fox with a second slot, from the first wave on.
        f.engine.advance(90000);
        EXPECT_EQ(f.gs.flawless, c.flawless);
        EXPECT_EQ(bot.wrongTaps() == 0, c.error == 0);
        EXPECT_GT(f.gs.fcounter2, 0);
    }
    // A slower player falls behind once foxes with three colours come, and loses sooner.
    int64_t ended[2] = {};
    for (int i = 0; i < 2; ++i) {
        BotFixture f;
        Autoplay bot(f.gs, AutoplayOptions{i == 0 ? 450 : 900, 0.0, 3, {}});
        ASSERT_TRUE(f.playToTheEnd());
        ended[i] = f.engine.now();
    }
    EXPECT_GT(ended[0], ended[1]);
}

TEST(Autoplay, SkunksAndSlotsOnlyAsOftenAsItIsToldAndSlotsOnlyWhenReady) {
    struct Case {
        double skunkRate, powerRate;
        bool skunks, slots;
    };
    for (const Case& c : {Case{0, 0, false, false}, Case{1, 0, true, false}, Case{0, 1, false, true}}) {
        SCOPED_TRACE("skunks " + std::to_string(c.skunkRate) + ", slots " + std::to_string(c.powerRate));
        BotFixture f;
        AutoplayOptions o{300, 0.0, 3, {}};
        o.skunkRate = c.skunkRate;
        o.powerRate = c.powerRate;
        Autoplay bot(f.gs, o);
        f.gs.lifes = 100000;
        f.engine.advance(120000);
        EXPECT_EQ(bot.skunkTaps() > 0, c.skunks);
        EXPECT_EQ(f.gs.scounter > 0, c.skunks);
        EXPECT_EQ(bot.powerTaps() > 0, c.slots);
        // Each slot fires once per cooldown at most (54 s with the catalogue's levels): no tap
        // is wasted on a stone that is still cooling down.
        EXPECT_LE(bot.powerTaps(), 2 * (120000 / 54000 + 1));
    }
}

TEST(Autoplay, SameSeedsPlayTheSameGame) {
    auto play = [](uint64_t botSeed) {
        BotFixture f(1, 21);
        Autoplay bot(f.gs, AutoplayOptions{350, 0.08, botSeed, {}});
        EXPECT_TRUE(f.playToTheEnd());
        auto r = reportJson(f.gs);
        r["taps"] = bot.taps();
        return r;
    };
    const auto a = play(5), b = play(5), c = play(6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Autoplay, IdlesWhilePausedAndOutsideTheGame) {
    BotFixture f;
    Autoplay bot(f.gs, AutoplayOptions{200, 0.0, 3, {}});
    auto* scene = dynamic_cast<GameScene*>(f.engine.scenes.scene(scenes::scene));
    ASSERT_NE(scene, nullptr);
    // The first fox comes at 1800 ms; the bot has seen it, but the game stops before its tap.
    f.engine.advance(1850);
    ASSERT_EQ(bot.taps(), 0);
    scene->pause();
    f.engine.advance(20000);
    EXPECT_EQ(bot.taps(), 0);
    scene->resume();
    f.engine.advance(3000);
    EXPECT_GT(bot.taps(), 0);
    scene->gameO(EndMode::Menu);
    const int taps = bot.taps();
    f.engine.advance(5000);
    EXPECT_EQ(f.engine.scenes.current(), scenes::menu);
    EXPECT_EQ(bot.taps(), taps);
}

// Asked for a break, the bot pauses by the pause button when it is due and resumes by the pause
// menu's "resume" when it is over, once; till then it plays exactly as without one.
TEST(Autoplay, TakesItsBreakByThePauseButtonAndTheMenusResume) {
    auto play = [](std::optional<int64_t> pauseAt) {
        BotFixture f;
        AutoplayOptions o{400, 0.05, 11, {}};
        o.pauseAtMs = pauseAt;
        o.pauseForMs = 7000;
        Autoplay bot(f.gs, o);
        std::vector<std::pair<int64_t, bool>> changes;  // when the game paused and resumed
        bool was = false;
        const ListenerId watch = f.engine.enterFrame.add([&] {
            if (f.gs.paused == was || f.gs.koniec) return;
            was = f.gs.paused;
            changes.emplace_back(f.engine.now() - f.gs.startGameTime, was);
        });
        f.engine.advance(4000);
        const auto early = reportJson(f.gs);
        f.engine.advance(26000);
        f.engine.enterFrame.remove(watch);
        return std::make_tuple(changes, early, bot.taps());
    };
    const auto [changes, early, taps] = play(4000);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].second);
    EXPECT_GE(changes[0].first, 4000);
    EXPECT_LE(changes[0].first, 4100);  // the tap lands when the frame it was made in is over
    EXPECT_FALSE(changes[1].second);
    EXPECT_GE(changes[1].first - changes[0].first, 7000);
    EXPECT_LE(changes[1].first - changes[0].first, 7100);
    EXPECT_GT(taps, 2) << "it played on after the break";
    const auto [none, earlyWithout, tapsWithout] = play(std::nullopt);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(early, earlyWithout);
}

}  // namespace
}  // namespace qh
