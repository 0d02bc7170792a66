// The engine demo as a program of its own: the engine and the desktop platform with none of the
// game on top, for a look at what the core draws, animates and plays (samples/engineDemo.h).
// It reads the game's command line, so --resources, --headless, --screenshot, --at, --seed and
// the window's size work as they do for the game; the options about the game itself do nothing
// here.

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/sdl/options.h"
#include "engine/sdl/platform.h"
#include "engine/sdl/sdlSystem.h"
#include "samples/engineDemo.h"

int main(int argc, char** argv) {
    const qh::ParsedOptions parsed = qh::parseOptions(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "quillhaven_engine_demo: %s\n", parsed.error.c_str());
        return 2;
    }
    qh::Options options = parsed.options;
    if (options.help) {
        std::fputs(qh::usage("quillhaven_engine_demo").c_str(), stdout);
        return 0;
    }
    if (const std::string bad = qh::checkOptionPaths(options); !bad.empty()) {
        std::fprintf(stderr, "quillhaven_engine_demo: %s\n", bad.c_str());
        return 2;
    }
    // Without the game data the demo still runs, drawn from plain shapes.
    if (options.resourceDir.empty())
        options.resourceDir = qh::SdlSystem::findResourceDir(qh::SdlSystem::executableDir());

    qh::Platform platform(options);
    if (!platform.ok()) return 1;
    qh::Engine engine(platform.audio(), platform.system(), options.seed.value_or(1));
    platform.attach(engine);
    qh::EngineDemo::registerWith(engine, platform.sheets());
    engine.scenes.gotoScene(qh::EngineDemo::kName);
    return platform.run(engine);
}
