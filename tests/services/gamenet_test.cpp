/*
 * Drives the local game network and the sign-in that sits on top of it with the engine's clock.
 * Requests return at once and their answers come from timers, so a test makes its calls, advances
 * by the answer delay and then looks at the events, statuses and log lines collected. The sign-in
 * chains two such requests, init and then login, and reports each step as a number. Scores,
 * achievements and the fact that a player is known live in one state file, and building another
 * network on the same folder stands for a restart. Changes to that state need a signed-in player.
 */
#include "services/gamenet/gameNetwork.h"
#include "services/files/atomicFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/core_fixture.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetworkSignIn.h"
#include "tests/support/tempDir.h"

namespace qh {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The delay when the options name none. The first row of the configuration test checks that an
// empty configuration leads to the same value.
constexpr int64_t kDelay = GameNetworkOptions::kDefaultAnswerDelayMs;

class GameNetworkTest : public ::testing::Test {
protected:
    test::TempDir tmp{"gamenet"};
    test::EngineFixture fx;
    Engine& engine = fx.engine;
    fs::path root = tmp.path, documents = root / "docs";

    void SetUp() override { fs::create_directories(documents); }

    // The answer delay keeps its default, so kDelay holds for the networks made from these
    // options.
    GameNetworkOptions options(bool failInit = false, bool failLogin = false) const {
        GameNetworkOptions o;
        o.documentsDir = documents;
        o.failInit = failInit;
        o.failLogin = failLogin;
        return o;
    }
    // The networks made here share one documents folder and one set of timers, which is what lets
    // a second one play the part of a restart.
    std::unique_ptr<GameNetwork> network(GameNetworkOptions o) {
        return std::make_unique<GameNetwork>(engine.timers, std::move(o));
    }
    // Signs in the way the game does and lets the answers arrive.
    void signIn(GameNetwork& net) {
        // This sign-in object ends with the call, while the network stays signed in. Two delays
        // are needed: init answers after the first and only then is the login asked for, which
        // answers after the second. A failed ASSERT here leaves this helper but not the calling
        // test.
        GameNetworkSignIn signIn(net, {});
        signIn.start();
        engine.advance(2 * kDelay);
        ASSERT_EQ(signIn.status(), GameNetworkSignIn::kSignedIn);
    }
    fs::path statePath() const { return documents / GameNetwork::kFileName; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Every row of the sign-in table, driven by the clock: what `loggedInStatus` is told, in order,
// and the exact lines of the log.
TEST_F(GameNetworkTest, SignInWalksTheStatusTable) {
    struct Case {
        const char* name;
        bool failInit, failLogin;
        std::vector<int> statuses;
        std::vector<std::string> lines;
    };
    // Starting reports 0, a good init 1, and the login then 2 for success or 3 for failure. A
    // failed init reports 0 a second time and asks for no login, so its row ends after two
    // entries.
    const std::vector<Case> cases = {
        {"init error", true, false, {0, 0},
         {"initialising google play", "initCallback error: Google play initialised"}},
        {"login failure", false, true, {0, 1, 3},
         {"initialising google play", "initCallback: Google play initialised, calling login",
          "google play login failed"}},
        {"success", false, false, {0, 1, 2},
         {"initialising google play", "initCallback: Google play initialised, calling login",
          "google play logged in ok"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fs::remove_all(documents);  // a player new to this network every time
        auto net = network(options(tc.failInit, tc.failLogin));
        int loggedInStatus = -1;
        std::vector<int> statuses;
        LogCapture logged;
        GameNetworkSignIn signIn(*net, [&](int s) {
            loggedInStatus = s;
            statuses.push_back(s);
        });

        signIn.start();
        // Nothing answers inside the call: only the start is written.
        EXPECT_EQ(statuses, std::vector<int>{0});
        EXPECT_EQ(logged.lines(), std::vector<std::string>{"initialising google play"});
        // One short of the delay, so that the next step of 1 shows the answer arriving exactly on
        // time.
        engine.advance(kDelay - 1);
        EXPECT_EQ(statuses.size(), 1u);

        engine.advance(1);  // the initialisation answers
        ASSERT_EQ(statuses.size(), 2u);
        EXPECT_EQ(statuses[1], tc.statuses[1]);
        engine.advance(kDelay);  // the login answers, if one was asked for

        // And nothing more happens, however long the game runs: nothing retries.
        engine.advance(60000);
        EXPECT_EQ(statuses, tc.statuses);
        EXPECT_EQ(logged.lines(), tc.lines);
        EXPECT_EQ(loggedInStatus, tc.statuses.back());
        EXPECT_EQ(signIn.status(), tc.statuses.back());
        EXPECT_EQ(net->signedIn(), tc.statuses.back() == GameNetworkSignIn::kSignedIn);
        EXPECT_EQ(engine.timers.count(), 0u);
    }
}

// The sign-in's login counts as started by the player: a player the network has never seen
// cannot be signed in silently, yet the start-up sign-in gets through, and from then on the
// network knows them, across a restart too.
TEST_F(GameNetworkTest, SilentLoginWorksOnlyForAPlayerWhoSignedInBefore) {
    std::vector<GameNetworkEvent> answers;
    const auto record = [&](const GameNetworkEvent& e) { answers.push_back(e); };
    {
        auto net = network(options());
        net->init(GameNetwork::kProvider, record);
        // Sent before init has answered. Both requests wait for the same delay and answer in
        // order, so one advance brings both. The init succeeds, yet the silent login is refused
        // because the network does not know this player.
        net->login(false, record);
        engine.advance(kDelay);
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].type, "init");
        EXPECT_FALSE(answers[0].isError);
        EXPECT_EQ(answers[1].type, "login");
        EXPECT_TRUE(answers[1].isError);
        EXPECT_FALSE(net->signedIn());
        // This login counts as the player's own and makes them known. That is saved in the
        // documents folder, where the next network finds it.
        signIn(*net);
    }
    answers.clear();
    auto restarted = network(options());
    EXPECT_FALSE(restarted->signedIn()) << "a new run starts signed out";
    restarted->init(GameNetwork::kProvider, record);
    restarted->login(false, record);
    engine.advance(kDelay);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].isError) << answers[1].errorMessage;
    EXPECT_TRUE(restarted->signedIn());
}

TEST_F(GameNetworkTest, RequestsThatCannotBeServedAnswerErrors) {
    auto net = network(options());
    std::vector<GameNetworkEvent> answers;
    const auto record = [&](const GameNetworkEvent& e) { answers.push_back(e); };
    net->login(true, record);                       // before any init
    net->setHighScore(GameNetwork::kHighScore, 500, record);  // nobody signed in
    net->unlockAchievement("Flawless", record);
    net->init("apple", record);                     // a provider we do not stand in for
    // The two show calls take no callback and refuse at once through their return value, while the
    // four requests above report their errors only after the delay.
    EXPECT_FALSE(net->showLeaderboards());
    EXPECT_FALSE(net->showAchievements());
    EXPECT_TRUE(answers.empty());
    engine.advance(kDelay);

    ASSERT_EQ(answers.size(), 4u);
    const std::vector<std::string> types = {"login", "setHighScore", "unlockAchievement", "init"};
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].type, types[i]) << "answers come in the order of the requests";
        EXPECT_TRUE(answers[i].isError);
        EXPECT_FALSE(answers[i].errorMessage.empty());
    }
    EXPECT_FALSE(net->initialised());
    EXPECT_FALSE(net->highScore(GameNetwork::kHighScore).has_value());
    EXPECT_FALSE(net->isUnlocked("Flawless"));
    EXPECT_EQ(net->leaderboardsShown() + net->achievementsShown(), 0);
    EXPECT_FALSE(fs::exists(statePath())) << "a refused request writes nothing";
}

TEST_F(GameNetworkTest, EachLeaderboardKeepsItsBestValue) {
    struct Case {
        std::vector<int64_t> submitted;
        int64_t best;
    };
    // A board starts without a best, so the first value stands even below zero: -5 is kept. The
    // values 100, 50, 300, 299 leave the best at 100, 100, 300, 300 in turn. 7000000000 is more
    // than 32 bits can hold, so a score has to stay 64 bits wide all the way.
    const std::vector<Case> cases = {
        {{1200}, 1200},
        {{100, 50, 300, 299}, 300},
        {{300, 300}, 300},
        {{-5, -9}, -5},
        {{0, 7000000000}, 7000000000},
    };
    auto net = network(options());
    signIn(*net);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string board = "board" + std::to_string(i);
        // The clock does not move in this loop: a score counts as soon as it is submitted, and
        // only its answer waits for the delay.
        for (int64_t v : cases[i].submitted) net->setHighScore(board, v);
        EXPECT_EQ(net->highScore(board), cases[i].best) << board;
    }
    // One board never lends its best to another.
    net->setHighScore(GameNetwork::kHighScore, 10);
    EXPECT_EQ(net->highScore(GameNetwork::kHighScore), 10);

    std::vector<GameNetworkEvent> answers;
    net->setHighScore(GameNetwork::kHighScore, 3, [&](const GameNetworkEvent& e) { answers.push_back(e); });
    engine.advance(kDelay);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].isError) << "a lower score is accepted, only not kept";
    EXPECT_EQ(net->highScore(GameNetwork::kHighScore), 10);
}

TEST_F(GameNetworkTest, UnlockingTwiceUnlocksOnceAndAnswersBoth) {
    auto net = network(options());
    signIn(*net);
    int answered = 0;
    for (int i = 0; i < 2; ++i)
        net->unlockAchievement("ColorBlind", [&](const GameNetworkEvent& e) {
            EXPECT_FALSE(e.isError);
            ++answered;
        });
    net->unlockAchievement("Windowshoper");
    engine.advance(kDelay);
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(net->unlockedAchievements(), (std::set<std::string>{"ColorBlind", "Windowshoper"}));
    // The file lists each name once and in sorted order, so the arrays can be compared directly
    // even though ColorBlind was unlocked twice.
    EXPECT_EQ(json::parse(read(statePath()))["achievements"], json::parse(R"(["ColorBlind", "Windowshoper"])"));
}

TEST_F(GameNetworkTest, StateSurvivesARestart) {
    {
        auto net = network(options());
        signIn(*net);
        // The clock does not move after these calls, so the network is destroyed with their
        // answers still due. The state must not depend on those answers to reach the disk.
        net->setHighScore(GameNetwork::kHighScore, 4200);
        net->setHighScore(GameNetwork::kHighScore, 1000);
        net->unlockAchievement("HighScorer");
        EXPECT_TRUE(net->showLeaderboards());
        EXPECT_TRUE(net->showAchievements());
        EXPECT_EQ(net->leaderboardsShown(), 1);
        EXPECT_EQ(net->achievementsShown(), 1);
    }
    auto restarted = network(options());
    EXPECT_EQ(restarted->highScore(GameNetwork::kHighScore), 4200);
    EXPECT_TRUE(restarted->isUnlocked("HighScorer"));
    EXPECT_FALSE(restarted->isUnlocked("Flawless"));
    // The new run keeps building on what the last one left.
    signIn(*restarted);
    restarted->setHighScore(GameNetwork::kHighScore, 4000);
    restarted->unlockAchievement("Flawless");
    // restarted is still alive at this point, so the third network sees what was saved by the
    // calls themselves and nothing that a destructor might add.
    auto third = network(options());
    EXPECT_EQ(third->highScore(GameNetwork::kHighScore), 4200);
    EXPECT_EQ(third->unlockedAchievements(), (std::set<std::string>{"Flawless", "HighScorer"}));
    // Only the state file is left in the folder: no temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(documents)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{GameNetwork::kFileName});
}

TEST_F(GameNetworkTest, ADamagedStateFileIsKeptAsideAndTheNetworkStartsEmpty) {
    // The rows cover an empty file, text cut short, a root that is not an object, fields of the
    // wrong type and bytes that are not JSON. 18446744073709551615 is 2^64 - 1: a whole number,
    // but above 9223372036854775807, the most an int64_t holds.
    const std::vector<std::string> damaged = {
        "",
        "{\"leaderboards\": {\"HighScore\": 12",
        "[1, 2, 3]",
        R"({"leaderboards": {"HighScore": "a lot"}})",
        R"({"leaderboards": {"HighScore": 1.5}})",
        R"({"leaderboards": {"HighScore": 18446744073709551615}})",
        R"({"achievements": ["Flawless", 7]})",
        R"({"achievements": "Flawless"})",
        R"({"knownPlayer": "yes"})",
        std::string("\x00\xff\xfe", 3),
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        fs::remove_all(documents);
        fs::create_directories(documents);
        { std::ofstream(statePath(), std::ios::binary) << content; }

        LogCapture logged;
        auto net = network(options());
        EXPECT_TRUE(logged.contains("is damaged, starting with no scores or achievements"));
        const auto kept = keptAside(statePath());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(logged.contains(kept.front().string()));
        // The damaged file has left its old place, so the next save cannot overwrite it, and the
        // copy kept aside has the same bytes.
        EXPECT_FALSE(fs::exists(statePath()));
        EXPECT_EQ(read(kept.front()), content);
        // One bad entry rejects the whole file: the row that lists Flawless beside a 7 does not
        // keep Flawless.
        EXPECT_TRUE(net->unlockedAchievements().empty());
        EXPECT_FALSE(net->highScore(GameNetwork::kHighScore).has_value());

        // The game plays on: the next change writes a good file and the damaged one stays aside.
        signIn(*net);
        net->setHighScore(GameNetwork::kHighScore, 77);
        EXPECT_EQ(network(options())->highScore(GameNetwork::kHighScore), 77);
        EXPECT_EQ(read(kept.front()), content);
    }
}

TEST_F(GameNetworkTest, AnswersStillDueAreDroppedWhenTheirOwnerIsGone) {
    int heard = 0;
    int statusWrites = 0;
    {
        // The timers belong to the engine and outlive this network, so an answer still waiting
        // there must not run once the network is gone.
        auto net = network(options());
        net->init(GameNetwork::kProvider, [&](const GameNetworkEvent&) { ++heard; });
    }
    engine.advance(kDelay);
    EXPECT_EQ(heard, 0) << "the network was destroyed before it answered";

    auto net = network(options());
    {
        GameNetworkSignIn signIn(*net, [&](int) { ++statusWrites; });
        signIn.start();
    }
    // Capturing begins after the start, which leaves out the line that the start itself logs. Here
    // the network lives on and only the sign-in is gone, so the init answer must neither report a
    // status nor lead to a login.
    LogCapture logged;
    engine.advance(10 * kDelay);
    EXPECT_EQ(statusWrites, 1) << "only the start's 0; a sign-in that is gone hears no answers";
    EXPECT_TRUE(logged.lines().empty());
}

// The options screen starts the sign-in again with the same handler; the status stays where
// it was until the network answers.
TEST_F(GameNetworkTest, SigningInAgainAfterAFailedLogin) {
    auto net = network(options(false, true));
    std::vector<int> statuses;
    GameNetworkSignIn signIn(*net, [&](int s) { statuses.push_back(s); });
    signIn.start();
    engine.advance(2 * kDelay);
    ASSERT_EQ(signIn.status(), GameNetworkSignIn::kLoginFailed);

    net->setFailLogin(false);
    LogCapture logged;
    signIn.initAgain();
    EXPECT_EQ(signIn.status(), GameNetworkSignIn::kLoginFailed);
    engine.advance(2 * kDelay);
    // The first three come from the failed run, the last two from initAgain. It reports no 0 and
    // logs no start line, so the screen keeps showing 3 until the init answers.
    EXPECT_EQ(statuses, (std::vector<int>{0, 1, 3, 1, 2}));
    EXPECT_EQ(logged.lines(), (std::vector<std::string>{"initCallback: Google play initialised, calling login",
                                                        "google play logged in ok"}));
}

TEST_F(GameNetworkTest, FaultsAndDelayComeFromTheConfiguration) {
    struct Case {
        const char* conf;
        int64_t initAnswerAt;  // when the first status after 0 arrives
        int finalStatus;
    };
    // A delay below 1 is raised to 1, so with -30 the answer still comes after the call and not
    // inside it. In the third row the init answers at 200 and the login at 400, well within the
    // 1000 advanced at the end.
    const std::vector<Case> cases = {
        {"", kDelay, GameNetworkSignIn::kSignedIn},
        {"gamenet_fail_init = true\n", kDelay, GameNetworkSignIn::kNotSignedIn},
        {"gamenet_fail_login = true\ngamenet_answer_delay_ms = 200\n", 200, GameNetworkSignIn::kLoginFailed},
        {"gamenet_answer_delay_ms = -30\n", 1, GameNetworkSignIn::kSignedIn},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.conf);
        fs::remove_all(documents);
        Config config;
        config.applyText(tc.conf, "test.conf", Config::Source::DocumentsFile);
        GameNetwork net(engine.timers, GameNetworkOptions::fromConfig(config, documents));
        std::vector<int> statuses;
        GameNetworkSignIn signIn(net, [&](int s) { statuses.push_back(s); });
        signIn.start();
        // With a delay of 1 this advances by 0, and the count then shows that nothing was answered
        // during start.
        engine.advance(tc.initAnswerAt - 1);
        EXPECT_EQ(statuses.size(), 1u);
        engine.advance(1);
        // A failed init also brings a second status, another 0, so the count is 2 in that row as
        // well.
        EXPECT_EQ(statuses.size(), 2u);
        engine.advance(1000);
        EXPECT_EQ(signIn.status(), tc.finalStatus);
    }
}

}  // namespace
}  // namespace qh
