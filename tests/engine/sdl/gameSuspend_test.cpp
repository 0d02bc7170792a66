// The whole desktop game, put together as app/main.cpp does it on a headless platform, driven by
// events pushed into SDL's queue: keys, pad buttons, triggers and fingers reach the colour buttons
// and the slots of a real game; turning away from a game pauses it, and only the player's own key
// or pad button brings it back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "app/app.h"
#include "state/replay.h"
#include "state/replays.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "engine/sdl/platform.h"
#include "game/button.h"
#include "game/fox.h"
#include "game/power.h"
#include "game/scene.h"
#include "game/transit.h"
#include "childProcess.h"
#include "sdl_fixture.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"

namespace qh::test {
namespace {

struct DesktopGame {
    TempDir t;
    Options options;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Save> save;
    std::unique_ptr<Config> config;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<GameNetwork> net;
    std::unique_ptr<App> app;

    DesktopGame() {
        options.headless = true;
        options.dataDir = t.file("docs");
        options.resourceDir = QH_SOURCE_DIR;
        options.answerAlerts = 1;  // "Play sounds?" -> Yes
        platform = std::make_unique<Platform>(options);
        engine = std::make_unique<Engine>(platform->audio(), platform->system(), 3);
        platform->attach(*engine);
        const std::string docs = platform->system().documentsDir();
        save = std::make_unique<Save>(docs);
        config = std::make_unique<Config>(
            Config::load(QH_SOURCE_DIR, docs, [](const std::string&) { return std::optional<std::string>{}; }));
        analytics = std::make_unique<Analytics>(docs, [] { return std::chrono::system_clock::time_point{}; });
        net = std::make_unique<GameNetwork>(engine->timers, GameNetworkOptions::fromConfig(*config, docs));
        app = std::make_unique<App>(AppServices{*engine, platform->sheets(), *save, *config, *analytics, *net});
        app->gs.noGuide = true;  // a returning player's game; the guide has tests of its own
    }
    // Starts the app, waits for the menu and goes into a game; null if the game scene never came.
    GameScene* startAGame() {
        app->start();
        engine->advance(1000);
        if (engine->scenes.current() != scenes::menu) return nullptr;
        engine->scenes.gotoScene(scenes::scene);
        while (engine->scenes.current() != scenes::scene && engine->now() < 10000) engine->advanceToNextFrame();
        return dynamic_cast<GameScene*>(engine->scenes.scene(scenes::scene));
    }
    ~DesktopGame() {
        app.reset();  // the scenes go before the state and the engine they point into
        net.reset();
        engine.reset();
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void pump() { ASSERT_TRUE(platform->pumpEvents(*engine)); }
    void playAGame() {
        app->start();
        engine->advance(1000);  // the sound question is answered, the menu is up
        ASSERT_EQ(engine->scenes.current(), scenes::menu);
        engine->scenes.gotoScene(scenes::scene);
        engine->advance(2000);
        ASSERT_EQ(engine->scenes.current(), scenes::scene);
        ASSERT_FALSE(app->gs.paused);
    }
    bool resumeShown() {
        auto* game = dynamic_cast<GameScene*>(engine->scenes.scene(scenes::scene));
        return game && game->layers().resume && game->layers().resume->visible;
    }
};

SDL_Event window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event padButton(Uint8 b) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = b;
    return e;
}

SDL_Event keyDown(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event trigger(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

// A finger at a point of the 960 x 640 content, which fills the headless frame of that size.
SDL_Event finger(Uint32 type, SDL_FingerID id, double x, double y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = static_cast<float>(x / 960);
    e.tfinger.y = static_cast<float>(y / 640);
    return e;
}

TEST(DesktopPlay, KeysPadButtonsTriggersAndFingersPlayARealGame) {
    DesktopGame d;
    GameScene* game = d.startAGame();
    ASSERT_NE(game, nullptr);
    // The test alone puts foxes on the field.
    d.engine->timers.pause(d.app->gs.foxTimer);
    d.engine->timers.pause(d.app->gs.levelTimer);
    ASSERT_TRUE(d.app->gs.foxes.empty());
    auto button = [&](int nr) {
        for (const auto& b : game->buttons())
            if (b.g->nr == nr) return b.g;
        return decltype(game->buttons().front().g){};
    };
    // A fox that only the button of that number kills, standing still mid-field.
    auto foxFor = [&](int nr) {
        auto fox = Fox::create(d.app->gs, game->foxContext(), 480, 300, 2000);
        d.app->gs.foxes.push_back(fox);
        fox->makeScarf(std::vector<std::string>(6, Button::colourName(nr)));
        fox->makeRect(1);
        fox->trans->cancelAll();
        return fox;
    };

    struct Case {
        std::vector<SDL_Event> events;
        std::vector<int> buttons;  // the buttons whose foxes must die
        const char* what;
    } cases[] = {
        {{keyDown(SDLK_1)}, {5}, "key 1: the left column's top button"},
        {{keyDown(SDLK_0)}, {4}, "key 0: the right column's bottom button"},
        {{padButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN)}, {8}, "d-pad down: the left column's bottom"},
        {{padButton(SDL_CONTROLLER_BUTTON_Y)}, {1}, "Y: the right column's top"},
        {{padButton(SDL_CONTROLLER_BUTTON_X)}, {2}, "X"},
        {{padButton(SDL_CONTROLLER_BUTTON_B)}, {3}, "B is a colour in a game, not the back key"},
        {{padButton(SDL_CONTROLLER_BUTTON_A)}, {4}, "A"},
        {{finger(SDL_FINGERDOWN, 21, button(6)->xx, button(6)->yy),
          finger(SDL_FINGERDOWN, 22, button(2)->xx, button(2)->yy),
          finger(SDL_FINGERUP, 22, button(2)->xx, button(2)->yy),
          finger(SDL_FINGERUP, 21, button(6)->xx, button(6)->yy)},
         {6, 2},
         "two thumbs on two buttons at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<Fox>> foxes;
        for (int nr : c.buttons) foxes.push_back(foxFor(nr));
        for (const SDL_Event& e : c.events) d.push(e);
        // Every press is let go again, so the next case starts with the pad at rest.
        for (const SDL_Event& e : c.events)
            if (e.type == SDL_CONTROLLERBUTTONDOWN) {
                SDL_Event up = e;
                up.type = SDL_CONTROLLERBUTTONUP;
                d.push(up);
            }
        d.pump();
        for (size_t i = 0; i < foxes.size(); ++i) EXPECT_TRUE(foxes[i]->dead) << "button " << c.buttons[i];
        EXPECT_EQ(d.engine->scenes.current(), scenes::scene);
        EXPECT_FALSE(d.engine->alerts.isOpen());
        d.engine->advance(100);
    }

    // The triggers fire the slots (Time Stop on the left, the geese on the right by default).
    PowerUps& powers = game->powerUps();
    ASSERT_TRUE(powers.ready(PowerUps::Left));
    ASSERT_TRUE(powers.ready(PowerUps::Right));
    d.push(trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000));
    d.pump();
    EXPECT_FALSE(powers.ready(PowerUps::Left));
    EXPECT_TRUE(powers.ready(PowerUps::Right));
    EXPECT_TRUE(d.app->gs.isBulletTime);
    d.push(trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    d.pump();
    EXPECT_FALSE(powers.ready(PowerUps::Right));

    // Start pauses; the pause menu shows.
    d.push(padButton(SDL_CONTROLLER_BUTTON_START));
    d.pump();
    EXPECT_TRUE(d.app->gs.paused);
    EXPECT_TRUE(d.resumeShown());
}

// A whole game played through SDL's queue (number keys, fingers on the buttons, the pad's Start
// to pause, a turn away and back) is kept as a replay when it ends; watched again it ends with the
// same result, and the game binary checks the file headless to the same result too.
TEST(DesktopPlay, AGamePlayedThroughSdlEventsIsKeptAndWatchedAgainToTheSameResult) {
    DesktopGame d;
    GameScene* game = d.startAGame();
    ASSERT_NE(game, nullptr);
    const SDL_Keycode keys[] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_7, SDLK_8, SDLK_9, SDLK_0};
    int step = 0;
    bool paused = false, turnedAway = false;
    const int64_t until = d.engine->now() + 20 * 60 * 1000;
    while (d.engine->scenes.current() == scenes::scene && d.engine->now() < until) {
        ++step;
        if (step == 40 || step == 140) {
            d.push(padButton(SDL_CONTROLLER_BUTTON_START));  // pause, then the pause menu's own key
            d.pump();
            paused = paused || d.app->gs.paused;
            d.engine->advance(700);
            d.push(keyDown(SDLK_p));
        } else if (step == 90) {
            d.push(window(SDL_WINDOWEVENT_FOCUS_LOST));
            d.push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
            d.pump();
            turnedAway = d.app->gs.paused;
            d.engine->advance(300);
            d.push(keyDown(SDLK_p));
        } else if (step % 3 == 0 && !game->buttons().empty()) {
            const auto& b = game->buttons()[static_cast<size_t>(step / 3) % game->buttons().size()].g;
            d.push(finger(SDL_FINGERDOWN, 30, b->xx, b->yy));
            d.push(finger(SDL_FINGERUP, 30, b->xx, b->yy));
        } else {
            SDL_Event down = keyDown(keys[static_cast<size_t>(step) % std::size(keys)]), up = down;
            up.type = SDL_KEYUP;
            up.key.state = SDL_RELEASED;
            d.push(down);
            d.push(up);
        }
        d.pump();
        d.engine->advance(step % 2 ? 130 : 70);
    }
    ASSERT_EQ(d.engine->scenes.current(), scenes::gameOver) << "the lives ran out within 20 minutes";
    EXPECT_TRUE(paused);
    EXPECT_TRUE(turnedAway);
    d.engine->alerts.answer(1);
    d.engine->advance(90000);

    Replays& replays = d.app->replays();
    const std::filesystem::path file = replays.lastWritten();
    ASSERT_FALSE(file.empty());
    const ReplayRead read = readReplayFile(file, buildVersion());
    ASSERT_TRUE(read.replay) << read.error;
    ASSERT_TRUE(read.replay->result);
    const ReplayResult recorded = *read.replay->result;
    EXPECT_EQ(recorded.end, "over");
    EXPECT_LE(recorded.lifes, 0);
    EXPECT_GT(recorded.kills, 0);
    EXPECT_EQ(recorded.score, d.app->gs.score);
    // The SDL events arrived as the engine's own inputs, every kind of them.
    int keyDowns = 0, touches = 0, suspends = 0;
    for (const ReplayInput& in : read.replay->inputs) {
        keyDowns += in.e.kind == InputEvent::Kind::Key && in.e.key.down;
        touches += in.e.kind == InputEvent::Kind::Touch;
        suspends += in.e.kind == InputEvent::Kind::Suspend;
    }
    EXPECT_GT(keyDowns, 50);
    EXPECT_GT(touches, 20);
    EXPECT_EQ(suspends, 1);

    // Watched again from the high scores: the same end, and back at the high scores.
    d.engine->scenes.gotoScene(scenes::scoremenu);
    d.engine->advance(2000);
    Replays::WatchOptions o;
    o.back = scenes::scoremenu;
    ASSERT_TRUE(replays.watch(file, o)) << replays.error();
    for (int i = 0; i < 200000 && replays.watching(); ++i) replays.drive(33);
    EXPECT_EQ(replays.outcome(), Replays::Outcome::Same) << replays.error();
    ASSERT_TRUE(replays.replayed());
    EXPECT_EQ(*replays.replayed(), recorded);
    d.engine->advance(2000);
    EXPECT_EQ(d.engine->scenes.current(), scenes::scoremenu);

    // The game binary beside the tests checks the same file headless.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::filesystem::path binary = std::filesystem::path(self).parent_path() / "quillhaven";
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "no game binary beside the tests";
    const std::string out = run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + binary.string() + "' --replay '" +
                                file.string() + "' --headless --data-dir '" + d.t.file("check") + "' 2>&1; echo \"exit $?\"");
    EXPECT_NE(out.find("the same result as recorded"), std::string::npos) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
}

TEST(GameSuspend, TurningAwayPausesTheGameAndOnlyThePlayerResumesIt) {
    struct Case {
        Uint8 away;
        SDL_Event resume;
        const char* what;
    } cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, [] {
             SDL_Event e{};
             e.type = SDL_KEYDOWN;
             e.key.keysym.sym = SDLK_p;
             return e;
         }(),
         "focus lost, P resumes"},
        {SDL_WINDOWEVENT_MINIMIZED, padButton(SDL_CONTROLLER_BUTTON_START), "minimised, the pad's Start resumes"},
    };
    for (const Case& c : cases) {
        DesktopGame d;
        d.playAGame();
        d.push(window(c.away));
        d.pump();
        EXPECT_TRUE(d.app->gs.paused) << c.what;
        EXPECT_TRUE(d.resumeShown()) << c.what;

        // Coming back changes nothing by itself, however long the player looks.
        d.push(window(SDL_WINDOWEVENT_RESTORED));
        d.push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
        d.pump();
        d.engine->advance(5000);
        EXPECT_TRUE(d.app->gs.paused) << c.what;

        d.push(c.resume);
        d.pump();
        EXPECT_FALSE(d.app->gs.paused) << c.what;
        EXPECT_FALSE(d.resumeShown()) << c.what;
    }
}

TEST(GameSuspend, TurningAwayFromTheMenuChangesNothingThere) {
    DesktopGame d;
    d.app->start();
    d.engine->advance(1000);
    ASSERT_EQ(d.engine->scenes.current(), scenes::menu);
    d.push(window(SDL_WINDOWEVENT_FOCUS_LOST));
    d.pump();
    d.engine->advance(100);
    EXPECT_EQ(d.engine->scenes.current(), scenes::menu);
    EXPECT_FALSE(d.engine->alerts.isOpen());
    // The pad's B is the back key in the menu: the question to quit comes up.
    d.push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    d.push(padButton(SDL_CONTROLLER_BUTTON_B));
    d.pump();
    ASSERT_TRUE(d.engine->alerts.isOpen());
    EXPECT_EQ(d.engine->alerts.top()->message, "Quit the game? ");
}

}  // namespace
}  // namespace qh::test
