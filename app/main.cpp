// The desktop game: parse the command line, bring up the platform, start the game (or, with
// --scene demo, the engine demo) and run.

#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "app/App.h"
#include "app/EngineDemo.h"
#include "app/report.h"
#include "app/save.h"
#include "game/autoplay.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/sdl/Options.h"
#include "engine/sdl/Platform.h"
#include "services/analytics/Analytics.h"
#include "services/config/Config.h"
#include "services/gamenet/GameNetwork.h"

int main(int argc, char** argv) {
    const qh::ParsedOptions parsed = qh::parseOptions(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "quillhaven: %s\n%s", parsed.error.c_str(), qh::usage("quillhaven").c_str());
        return 2;
    }
    const qh::Options& options = parsed.options;
    if (options.help) {
        std::fputs(qh::usage("quillhaven").c_str(), stdout);
        return 0;
    }

    qh::Platform platform(options);
    if (!platform.ok()) return 1;
    // Without --seed a windowed game differs each time; a headless run repeats itself.
    const uint64_t seed = options.seed ? *options.seed : options.headless ? 1 : SDL_GetPerformanceCounter();
    // Declared after the platform, so scenes and their textures go before the renderer does.
    qh::Engine engine(platform.audio(), platform.system(), seed);
    platform.attach(engine);

    if (options.scene == qh::EngineDemo::kName) {
        qh::EngineDemo::registerWith(engine, platform.sheets());
        engine.scenes.gotoScene(qh::EngineDemo::kName);
        return platform.run(engine);
    }

    const std::string docs = platform.system().documentsDir();
    const std::string res = platform.system().resourceDir();
    Save save(docs);
    const qh::Config config = qh::Config::load(res, docs);
    qh::Analytics analytics(docs, [] { return std::chrono::system_clock::now(); });
    qh::GameNetwork gamenet(engine.timers, qh::GameNetworkOptions::fromConfig(config, docs));
    qh::App app(qh::AppServices{engine, platform.sheets(), save, config, analytics, gamenet});

    app.start();
    if (options.world >= 1 && options.world <= 4) {
        // A look at another world for this run only; the stored choice stays as it was.
        app.gs.gamestyle = options.world;
        app.gs.changeGameStyle();
    }
    if (!options.scene.empty()) {
        // Start-up as usual (the sound question included), then straight to the asked scene.
        const std::string target = options.scene;
        auto id = std::make_shared<qh::ListenerId>(0);
        *id = engine.enterFrame.add([&engine, target, id] {
            if (engine.scenes.current() != "menu") return;
            engine.enterFrame.remove(*id);
            if (engine.scenes.hasScene(target))
                engine.scenes.gotoScene(target);
            else
                qh::log("no scene named \"" + target + "\"; staying in the menu");
        });
    }
    std::unique_ptr<qh::Autoplay> bot;
    if (options.autoplay) {
        qh::AutoplayOptions botOptions;
        botOptions.reactionMs = options.autoplayReactionMs;
        botOptions.errorRate = options.autoplayErrorRate;
        bot = std::make_unique<qh::Autoplay>(app.gs, botOptions);
        if (options.headless && !options.atMs) {
            // An unattended bot run ends two seconds after its game is over.
            auto overSince = std::make_shared<int64_t>(-1);
            engine.enterFrame.add([&engine, overSince] {
                if (engine.scenes.current() != "gameOver") return;
                if (*overSince < 0) *overSince = engine.now();
                if (engine.now() - *overSince >= 2000) engine.system().exitApp();
            });
        }
    }
    const int rc = platform.run(engine);
    if (!options.report.empty() && !qh::writeReport(app.gs, options.report)) return rc ? rc : 1;
    return rc;
}
