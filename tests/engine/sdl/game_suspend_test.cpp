// The whole desktop game, put together as app/main.cpp does it on a headless platform, driven by
// events pushed into SDL's queue: turning away from a game pauses it, and only the player's own
// key or pad button brings it back.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/App.h"
#include "app/save.h"
#include "app/sceneflow.h"
#include "engine/core/Engine.h"
#include "engine/sdl/Platform.h"
#include "game/scene.h"
#include "sdl_fixture.h"
#include "services/analytics/Analytics.h"
#include "services/config/Config.h"
#include "services/gamenet/GameNetwork.h"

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
