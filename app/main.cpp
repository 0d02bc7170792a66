// The desktop game: parse the command line, bring up the platform, hand the engine its first
// scene and run.

#include <SDL.h>

#include <cstdio>

#include "app/EngineDemo.h"
#include "engine/core/Engine.h"
#include "engine/sdl/Options.h"
#include "engine/sdl/Platform.h"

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

    qh::EngineDemo::registerWith(engine, platform.sheets());
    engine.scenes.gotoScene(qh::EngineDemo::kName);
    return platform.run(engine);
}
