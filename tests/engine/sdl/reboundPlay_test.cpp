// The whole desktop game on a headless platform, driven by events pushed into SDL's queue: the
// player opens the controls page from the options, gives actions other keys and pad buttons by
// pressing them, switches on Classic's colour symbols and switches off the screen shake; after a
// restart of the game from the same data folder all of it is still so, and a game played with
// the new keys and pad buttons kills foxes (and the old keys no longer do).

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/app.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "engine/sdl/platform.h"
#include "game/button.h"
#include "game/fox.h"
#include "game/scene.h"
#include "game/transit.h"
#include "menus/controls.h"
#include "sdl_fixture.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"

namespace qh::test {
namespace {

struct Desktop {
    Options options;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Save> save;
    std::unique_ptr<Config> config;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<GameNetwork> net;
    std::unique_ptr<App> app;

    explicit Desktop(const std::string& dataDir) {
        options.headless = true;
        options.dataDir = dataDir;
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
        app->start();
        engine->advance(1000);  // the sound question is answered, the menu is up
    }
    ~Desktop() {
        app.reset();
        net.reset();
        engine.reset();
    }
    GameState& gs() { return app->gs; }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void pump() { ASSERT_TRUE(platform->pumpEvents(*engine)); }
    void send(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) push(e);
        pump();
    }
    bool reach(const std::string& scene) {
        const int64_t end = engine->now() + 5000;
        while (engine->scenes.current() != scene && engine->now() < end) engine->advanceToNextFrame();
        engine->advance(100);
        return engine->scenes.current() == scene;
    }
    // The named node of the current scene's view, where it stands on the screen.
    std::optional<std::pair<double, double>> where(const std::string& name) {
        Group* view = engine->scenes.view(engine->scenes.current());
        if (!view) return std::nullopt;
        for (const auto& n : view->children())
            if (n->name == name) {
                double x = 0, y = 0;
                n->localToContent(0, 0, x, y);
                return std::make_pair(x, y);
            }
        return std::nullopt;
    }
    // A finger down and up on the named node: the content fills the 960 x 640 headless frame.
    void tapOn(const std::string& name) {
        auto at = where(name);
        ASSERT_TRUE(at) << name << " is not on " << engine->scenes.current();
        SDL_Event e{};
        e.tfinger.fingerId = 5;
        e.tfinger.x = static_cast<float>(at->first / 960);
        e.tfinger.y = static_cast<float>(at->second / 640);
        e.type = SDL_FINGERDOWN;
        push(e);
        e.type = SDL_FINGERUP;
        push(e);
        pump();
    }
};

SDL_Event key(SDL_Keycode sym, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event pad(Uint8 b, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = b;
    return e;
}

TEST(ReboundPlay, ControlsAndOptionsSetByThePlayerSurviveARestartAndPlayAGame) {
    TempDir dir;
    {
        Desktop d(dir.file("docs"));
        d.engine->scenes.gotoScene(scenes::optmenu);
        ASSERT_TRUE(d.reach(scenes::optmenu));
        d.tapOn("colour symbols");
        d.tapOn("screen shake");
        EXPECT_TRUE(d.gs().colourSymbols);
        EXPECT_FALSE(d.gs().screenShake);
        d.tapOn("controls");
        ASSERT_TRUE(d.reach(scenes::controls));
        auto& page = *dynamic_cast<ControlsScene*>(d.engine->scenes.scene(scenes::controls));

        // Red's key board, then Q: red is on Q, and 1 does nothing any more.
        d.tapOn("red key");
        EXPECT_EQ(page.cellText(ControlsScene::cellOf(0, false)), "Press a key");
        d.send({key(SDLK_q), key(SDLK_q, false)});
        EXPECT_EQ(d.gs().bindings.of("red").key, "q");
        EXPECT_EQ(page.cellText(ControlsScene::cellOf(0, false)), "Q");
        // Then 2, green's: the two swap, green is on Q.
        d.tapOn("red key");
        d.send({key(SDLK_2)});
        EXPECT_EQ(d.gs().bindings.of("red").key, "2");
        EXPECT_EQ(d.gs().bindings.of("green").key, "q");
        // A press of Escape while waiting keeps what was there, and stays on the page.
        d.tapOn("pause key");
        d.send({key(SDLK_ESCAPE)});
        EXPECT_EQ(d.gs().bindings.of("pause").key, "p");
        EXPECT_EQ(d.engine->scenes.current(), scenes::controls);
        // Pause on the space bar, its board found with the arrow keys from the pause key's board,
        // where the tap left the focus: to the pad beside it, back, and Enter.
        EXPECT_EQ(page.focus(), ControlsScene::cellOf(10, false));
        d.send({key(SDLK_RIGHT)});
        EXPECT_EQ(page.focus(), ControlsScene::cellOf(10, true));
        d.send({key(SDLK_DOWN)});
        EXPECT_EQ(page.focus(), ControlsScene::cellOf(11, true));
        d.send({key(SDLK_UP), key(SDLK_LEFT)});
        EXPECT_EQ(page.focus(), ControlsScene::cellOf(10, false));
        d.send({key(SDLK_RETURN), key(SDLK_SPACE)});
        EXPECT_EQ(d.gs().bindings.of("pause").key, "space");
        // Black's pad board, then the d-pad's up: red takes black's old A.
        d.tapOn("black pad");
        d.send({pad(SDL_CONTROLLER_BUTTON_DPAD_UP), pad(SDL_CONTROLLER_BUTTON_DPAD_UP, false)});
        EXPECT_EQ(d.gs().bindings.of("black").pad, "pad:dpup");
        EXPECT_EQ(d.gs().bindings.of("red").pad, "pad:a");
        // Not waiting, Escape goes back to the options.
        d.send({key(SDLK_ESCAPE)});
        ASSERT_TRUE(d.reach(scenes::optmenu));
    }

    // The game again, from the same folder.
    Desktop d(dir.file("docs"));
    GameState& gs = d.gs();
    EXPECT_TRUE(gs.colourSymbols);
    EXPECT_FALSE(gs.screenShake);
    EXPECT_EQ(gs.bindings.of("red"), (Binding{"2", "pad:a"}));
    EXPECT_EQ(gs.bindings.of("green").key, "q");
    EXPECT_EQ(gs.bindings.of("black").pad, "pad:dpup");
    EXPECT_EQ(gs.bindings.of("pause").key, "space");

    d.engine->scenes.gotoScene(scenes::scene);
    ASSERT_TRUE(d.reach(scenes::scene));
    auto* game = dynamic_cast<GameScene*>(d.engine->scenes.scene(scenes::scene));
    ASSERT_NE(game, nullptr);
    d.engine->timers.pause(gs.foxTimer);
    d.engine->timers.pause(gs.levelTimer);
    // Classic's buttons wear their symbols, and red's hint names its new key.
    for (const auto& b : game->buttons()) EXPECT_FALSE(b.symb.expired()) << b.g->nr;
    bool hintOn2 = false;
    for (const auto& n : game->layers().keyHints->children())
        if (auto t = std::dynamic_pointer_cast<Text>(n)) hintOn2 = hintOn2 || t->text == "2";
    EXPECT_TRUE(hintOn2);

    auto foxOf = [&](const char* colour) {
        auto fox = Fox::create(gs, game->foxContext(), 480, 300, 2000);
        gs.foxes.push_back(fox);
        fox->makeScarf(std::vector<std::string>(6, colour));
        fox->makeRect(1);
        fox->trans->cancelAll();
        return fox;
    };
    struct Case {
        std::vector<SDL_Event> events;
        const char* colour;
        bool dies;
        const char* what;
    } cases[] = {
        {{key(SDLK_1)}, "red", false, "1 is nobody's now"},
        {{key(SDLK_2)}, "red", true, "2 is red's"},
        {{key(SDLK_q)}, "green", true, "Q is green's"},
        {{pad(SDL_CONTROLLER_BUTTON_A), pad(SDL_CONTROLLER_BUTTON_A, false)}, "red", true, "pad A is red's"},
        {{pad(SDL_CONTROLLER_BUTTON_DPAD_UP), pad(SDL_CONTROLLER_BUTTON_DPAD_UP, false)}, "black", true,
         "the d-pad's up is black's"},
        {{pad(SDL_CONTROLLER_BUTTON_Y), pad(SDL_CONTROLLER_BUTTON_Y, false)}, "cyan", true, "Y is still cyan's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gs.foxes.clear();
        gs.toKill = 0;
        auto fox = foxOf(c.colour);
        for (const SDL_Event& e : c.events) d.push(e);
        d.pump();
        EXPECT_EQ(fox->dead, c.dies);
        d.engine->advance(100);
        fox->rem();
    }
    d.send({key(SDLK_p)});
    EXPECT_FALSE(gs.paused) << "P is nobody's now";
    d.send({key(SDLK_SPACE)});
    EXPECT_TRUE(gs.paused);
}

}  // namespace
}  // namespace qh::test
