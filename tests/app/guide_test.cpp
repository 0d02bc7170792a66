// The guided first game, in whole runs of the application on a new documents folder: a new
// player goes from the menu into a game and meets the guide's three foxes and the power stones
// through real input (fingers on the buttons, keys, pad buttons), or skips it; the stored
// `tutorial` then says it is done, and the next start plays no guide. The options bring it
// back. A bot with a newcomer's slow reaction gets through it too, and the game after the guide
// is the game the player would have had without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "game/autoplay.h"
#include "game/fox.h"
#include "game/guide.h"
#include "game/power.h"
#include "game/scene.h"
#include "state/gameState.h"
#include "state/replays.h"
#include "tests/support/appRun.h"
#include "tests/support/sceneDriver.h"
#include "tests/support/world.h"

namespace qh {
namespace {

using test::AppRun;

struct GuideRun : ::testing::Test {
    std::filesystem::path docs = test::freshDir("guide");
    std::unique_ptr<AppRun> run;

    ~GuideRun() override {
        run.reset();
        std::filesystem::remove_all(docs);
    }

    // A start of the game as a player's: the guide is shown when it is due.
    void launch(uint64_t seed = 7) {
        run.reset();
        run = std::make_unique<AppRun>(docs, seed);
        run->gs().noGuide = false;
        run->app.start();
        engine().advance(1);
        if (engine().alerts.isOpen()) engine().alerts.answer(1);  // a first start's sound question
        engine().advance(1);
        ASSERT_EQ(current(), scenes::menu);
    }

    Engine& engine() { return run->engine; }
    GameState& gs() { return run->app.gs; }
    std::string current() { return engine().scenes.current(); }
    nlohmann::json stored() { return *run->save.loadTable(settingsFile); }
    GameScene* game() { return dynamic_cast<GameScene*>(engine().scenes.scene(scenes::scene)); }
    Guide* guide() { return game() ? game()->guide() : nullptr; }

    bool tap(const std::string& name) {
        Node* n = test::SceneDriver(engine()).matching(name, true).empty()
                      ? nullptr
                      : test::SceneDriver(engine()).matching(name, true).front();
        if (!n) {
            ADD_FAILURE() << "no \"" << name << "\" on screen in \"" << current() << "\"";
            return false;
        }
        const bool taken = test::SceneDriver(engine()).tapAt(*n);
        engine().advance(1);
        return taken;
    }
    void through(const std::string& name, const std::string& to) {
        ASSERT_TRUE(tap(name)) << name;
        engine().advance(1000);
        ASSERT_EQ(current(), to) << "after " << name;
    }
    void key(const std::string& k) {
        engine().key(KeyEvent{k, true});
        engine().key(KeyEvent{k, false});
        engine().advance(1);
    }
    // A fox bubble (the menu's welcome, the shop's hint) closed, and its tail waited out.
    void closeBubbleIfAny() {
        engine().advance(1100);
        if (test::SceneDriver(engine()).matching("foxBubble", true).empty()) return;
        key("back");
        engine().advance(600);
    }

    // The menu's "New game", the first world, the shop's "play", as a player goes.
    void newGame() {
        closeBubbleIfAny();
        through("New game", scenes::worldScene);
        through("nextBtn", scenes::storeScene);
        closeBubbleIfAny();
        through("play", scenes::scene);
    }

    // Waits until the guide's fox of this step stands at its circle's edge.
    std::shared_ptr<Fox> standingFox(Guide::Step step) {
        for (int i = 0; i < 100 && guide() && !(guide()->step() == step && guide()->foxStanding()); ++i)
            engine().advance(100);
        if (!guide() || guide()->step() != step || !guide()->foxStanding()) {
            ADD_FAILURE() << "the guide's fox of step " << static_cast<int>(step) << " never stood waiting";
            return nullptr;
        }
        return guide()->fox();
    }
    static int buttonOf(const Tint& colour, GameScene& g) {
        for (const auto& b : g.buttons())
            if (b.g->color == colour) return b.g->nr;
        return 0;
    }
    // A finger on colour button nr, where it stands.
    void finger(int nr) {
        for (const auto& b : game()->buttons())
            if (b.g->nr == nr) {
                double x = 0, y = 0;
                b.g->localToContent(0, 0, x, y);
                engine().touch(TouchPhase::Began, 3, x, y);
                engine().touch(TouchPhase::Ended, 3, x, y);
                engine().advance(1);
                return;
            }
        ADD_FAILURE() << "no button " << nr;
    }
    std::string keyOf(int nr) { return gs().bindings.of(Button::colourName(nr)).key; }
    std::string padOf(int nr) { return gs().bindings.of(Button::colourName(nr)).pad; }
    int nextButton(const Fox& fox) {
        const auto c = fox.slotColour(fox.count);
        return c ? buttonOf(*c, *game()) : 0;
    }
    // A game as every game starts, with no guide in it.
    void expectFreshGame() {
        ASSERT_EQ(current(), scenes::scene);
        ASSERT_NE(game(), nullptr);
        EXPECT_EQ(guide(), nullptr);
        EXPECT_EQ(gs().score, 0);
        EXPECT_EQ(gs().lifes, 3);
        EXPECT_EQ(gs().waveCount, 1);
        EXPECT_EQ(gs().lsize, 1);
        EXPECT_EQ(gs().spawnTime, 1800);
        EXPECT_EQ(gs().fcounter2, 0);
        EXPECT_TRUE(engine().timers.exists(gs().foxTimer)) << "the spawn timer runs";
        EXPECT_TRUE(engine().timers.exists(gs().levelTimer)) << "the wave timer runs";
    }
};

TEST_F(GuideRun, ThreeStepsThroughRealInputThenTheGameAndNoGuideOnTheNextStart) {
    launch();
    EXPECT_EQ(stored()["tutorial"], false);
    newGame();
    ASSERT_NE(guide(), nullptr) << "a new player's first game is the guide";
    EXPECT_FALSE(engine().timers.exists(gs().foxTimer)) << "nothing spawns but the guide's foxes";

    // Step 1: one colour, pointed out; a wrong colour tells what to do and costs nothing.
    auto fox = standingFox(Guide::Step::OneColour);
    ASSERT_TRUE(fox);
    EXPECT_EQ(fox->size, 1);
    EXPECT_EQ(guide()->line(), Guide::kOneColour);
    const int right = nextButton(*fox);
    ASSERT_NE(right, 0);
    EXPECT_EQ(guide()->pointedButton(), right) << "the button the row needs is ringed";
    ASSERT_TRUE(guide()->buttonRing());
    const auto body = fox->body();
    ASSERT_TRUE(body);
    const double x = body->x, y = body->y;
    finger(right == 1 ? 2 : 1);
    EXPECT_EQ(guide()->line(), Guide::kWrong);
    EXPECT_NE(guide()->line().find("the colours of the row, in order"), std::string::npos);
    engine().advance(3000);
    EXPECT_EQ(fox->count, 1) << "the wrong colour cleared nothing";
    EXPECT_FALSE(fox->dead);
    EXPECT_EQ(gs().lifes, 3);
    EXPECT_DOUBLE_EQ(body->x, x) << "the fox waits where it stopped";
    EXPECT_DOUBLE_EQ(body->y, y);
    key(keyOf(right));  // the key of the right button
    EXPECT_TRUE(fox->dead);

    // Step 2: two colours, their order shown; a finger, then a pad button.
    fox = standingFox(Guide::Step::TwoColours);
    ASSERT_TRUE(fox);
    EXPECT_EQ(fox->size, 2);
    EXPECT_EQ(guide()->line(), Guide::kTwoColours);
    EXPECT_EQ(test::SceneDriver(engine()).matching("guide order", true).size(), 2u) << "1 and 2 over the row";
    const int first = nextButton(*fox);
    EXPECT_EQ(guide()->pointedButton(), first);
    finger(first);
    EXPECT_EQ(fox->count, 2);
    const int second = nextButton(*fox);
    EXPECT_EQ(guide()->pointedButton(), second) << "the ring moves on to the second colour's button";
    EXPECT_EQ(test::SceneDriver(engine()).matching("guide order", true).size(), 1u);
    key(padOf(second));
    EXPECT_TRUE(fox->dead);

    // Step 3: the player alone.
    fox = standingFox(Guide::Step::Alone);
    ASSERT_TRUE(fox);
    EXPECT_EQ(guide()->line(), Guide::kAlone);
    EXPECT_FALSE(guide()->buttonRing()) << "no hints any more";
    EXPECT_TRUE(test::SceneDriver(engine()).matching("guide row ring", true).empty());
    while (!fox->dead && fox->count <= fox->size) finger(nextButton(*fox));
    EXPECT_TRUE(fox->dead);

    // The stones: one fires for nothing, then the game begins from its beginning.
    for (int i = 0; i < 30 && guide()->step() != Guide::Step::Stones; ++i) engine().advance(100);
    ASSERT_EQ(guide()->step(), Guide::Step::Stones);
    EXPECT_EQ(guide()->line(), Guide::kStones);
    EXPECT_FALSE(game()->stonesHeld());
    key(gs().bindings.of("powerLeft").key);
    EXPECT_FALSE(game()->powerUps().ready(PowerUps::Left)) << "the stone fired";
    EXPECT_EQ(guide()->line(), Guide::kStoneFired);
    engine().advance(Guide::kStoneShowMs + 1000);
    expectFreshGame();
    EXPECT_TRUE(game()->powerUps().ready(PowerUps::Left)) << "the stone the guide fired is ready in the game";
    EXPECT_TRUE(gs().tutorial);
    EXPECT_EQ(stored()["tutorial"], true) << "through the settings store";
    EXPECT_TRUE(gs().achievStash.empty()) << "the guide earns no achievement";
    EXPECT_TRUE(run->app.replays().links().empty()) << "the guide is no game: nothing is recorded or kept";

    // The next start: no guide.
    launch();
    EXPECT_TRUE(gs().tutorial);
    newGame();
    expectFreshGame();
}

TEST_F(GuideRun, EscapeSkipsAtTheFirstStepAndTheOptionsBringItBack) {
    launch();
    newGame();
    ASSERT_TRUE(standingFox(Guide::Step::OneColour));
    key("back");
    EXPECT_TRUE(guide()->finishing());
    EXPECT_FALSE(gs().paused) << "Escape skips the guide; it does not pause it";
    engine().advance(1000);
    expectFreshGame();
    EXPECT_EQ(stored()["tutorial"], true);

    // "Show the guide again" clears it, through the store; the next game is the guide again.
    launch();
    closeBubbleIfAny();
    through("Options", scenes::optmenu);
    ASSERT_TRUE(tap("guide again"));
    EXPECT_FALSE(gs().tutorial);
    EXPECT_EQ(stored()["tutorial"], false);
    through("Back", scenes::menu);
    newGame();
    ASSERT_NE(guide(), nullptr);
    // The "Skip" control skips as Escape does.
    ASSERT_TRUE(standingFox(Guide::Step::OneColour));
    ASSERT_TRUE(tap("guide skip"));
    engine().advance(1000);
    expectFreshGame();
    EXPECT_EQ(stored()["tutorial"], true);
}

// A newcomer's bot, two seconds to each tap, goes through the guide; the game after it starts
// from the very draws a game without the guide starts from, and so spawns the same foxes.
TEST_F(GuideRun, ASlowBotGetsThroughAndTheGameAfterIsTheSameGame) {
    struct Spawned {
        double x, y;
        std::vector<std::string> colours;
        int round;
        bool operator==(const Spawned&) const = default;
    };
    auto firstFoxes = [this](bool guided, std::vector<Spawned>& out) {
        launch(21);
        gs().noGuide = !guided;
        engine().scenes.gotoScene(scenes::scene);  // as --scene scene goes from the menu
        engine().advance(1);
        if (guided) {
            ASSERT_NE(guide(), nullptr);
            AutoplayOptions slow;
            slow.reactionMs = 2000;
            auto bot = std::make_unique<Autoplay>(gs(), slow);
            for (int i = 0; i < 600 && guide()->step() != Guide::Step::Stones; ++i) engine().advance(100);
            ASSERT_EQ(guide()->step(), Guide::Step::Stones) << "the bot killed the guide's three foxes";
            EXPECT_EQ(gs().lifes, 3);
            bot.reset();
            ASSERT_TRUE(tap("guide play"));
            engine().advance(1000);
        }
        expectFreshGame();
        for (int i = 0; i < 60 && gs().foxes.size() < 3; ++i) engine().advance(100);
        ASSERT_GE(gs().foxes.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const Fox& f = *gs().foxes[i];
            out.push_back({f.startX, f.startY, f.scarfC, f.round});
        }
    };
    std::vector<Spawned> afterGuide, plain;
    firstFoxes(true, afterGuide);
    run.reset();
    std::filesystem::remove_all(docs);
    std::filesystem::create_directories(docs);
    firstFoxes(false, plain);
    EXPECT_TRUE(afterGuide == plain) << "the game after the guide spawns other foxes than a game without it";
}

}  // namespace
}  // namespace qh
