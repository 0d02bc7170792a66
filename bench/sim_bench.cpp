// A whole game played by the bot with nothing drawn, in this process, exactly as
// `quillhaven --headless --answer-alerts 1 --scene scene --autoplay` starts and runs one: the real
// start-up, the menu, the game scene with every actor and power-up, the game-over scene. It
// prints how much game time passed per millisecond of wall time while the game ran, the peak
// resident memory of the process and the memory of the textures the game holds.
//
//   ./sim_bench                       the bot as the command line has it by default
//   ./sim_bench --reaction 200 --errors 0 --max-ms 7200000
//                                     a bot that does not lose, stopped after two hours of play:
//                                     the long game the memory figure is taken from
//   ./sim_bench --games 3             three games in a row, one after the other in this process
//
// Headless, SDL's software renderer keeps its textures in this process, so the resident figure
// includes them.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/app.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "engine/sdl/options.h"
#include "engine/sdl/platform.h"
#include "game/autoplay.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"

namespace {

using WallClock = std::chrono::steady_clock;

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Bytes of the pictures of every sheet the game holds now (RGBA, 4 bytes a pixel).
size_t textureBytes(const qh::GameState& gs) {
    std::set<const qh::Sheet*> seen;
    size_t bytes = 0;
    for (const qh::SheetPtr& s : {gs.sheet, gs.sheet1, gs.sheet2, gs.shopSheet, gs.emask})
        if (s && seen.insert(s.get()).second) bytes += static_cast<size_t>(s->pixelWidth) * s->pixelHeight * 4;
    return bytes;
}

struct GameRun {
    int64_t gameMs = 0;
    double wallMs = 0;
    int64_t score = 0;
    int waves = 0;
};

GameRun playOne(const std::filesystem::path& docs, int reactionMs, double errors, uint64_t seed, int64_t maxMs,
               size_t& textures) {
    qh::Options options;
    options.headless = true;
    options.answerAlerts = 1;
    options.scene = "scene";
    options.autoplay = true;
    options.autoplayReactionMs = reactionMs;
    options.autoplayErrorRate = errors;
    options.resourceDir = QH_SOURCE_DIR;
    options.dataDir = docs.string();
    options.seed = seed;

    qh::Platform platform(options);
    if (!platform.ok()) std::exit(1);
    qh::Engine engine(platform.audio(), platform.system(), seed);
    platform.attach(engine);
    Save save(docs);
    const qh::Config config = qh::Config::load(QH_SOURCE_DIR, docs);
    qh::Analytics analytics(docs, [] { return std::chrono::system_clock::now(); });
    qh::GameNetwork gamenet(engine.timers, qh::GameNetworkOptions::fromConfig(config, docs));
    qh::App app(qh::AppServices{engine, platform.sheets(), save, config, analytics, gamenet});
    app.gs.noGuide = true;  // as --autoplay: the bot plays the game, not the guide
    app.start();

    // As the command line does: straight from the menu into a game, and out two seconds after
    // the game is over.
    int64_t startedAt = -1, overAt = -1;
    engine.enterFrame.add([&] {
        if (maxMs > 0 && engine.now() >= maxMs) engine.system().exitApp();
        const std::string& now = engine.scenes.current();
        if (now == "menu" && startedAt < 0 && engine.scenes.hasScene("scene")) engine.scenes.gotoScene("scene");
        if (now == "scene" && startedAt < 0) startedAt = engine.now();
        if (now == "gameOver") {
            if (overAt < 0) overAt = engine.now();
            if (engine.now() - overAt >= 2000) engine.system().exitApp();
        }
    });
    qh::AutoplayOptions bot;
    bot.reactionMs = reactionMs;
    bot.errorRate = errors;
    qh::Autoplay player(app.gs, bot);

    const int64_t game0 = engine.now();
    const auto t0 = WallClock::now();
    platform.run(engine);
    const auto t1 = WallClock::now();

    GameRun r;
    r.gameMs = engine.now() - game0;
    r.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    r.score = app.gs.score;
    r.waves = app.gs.waveCount;
    textures = std::max(textures, textureBytes(app.gs));
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int reaction = qh::AutoplayOptions::kDefaultReactionMs, games = 1;
    int64_t maxMs = 0;  // 0: until the game is over
    double errors = qh::AutoplayOptions::kDefaultErrorRate;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reaction") && i + 1 < argc) reaction = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--errors") && i + 1 < argc) errors = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--games") && i + 1 < argc) games = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--max-ms") && i + 1 < argc) maxMs = std::atoll(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--reaction MS] [--errors 0..1] [--games N] [--max-ms MS]\n", argv[0]);
            return 2;
        }
    }
    const auto docs = std::filesystem::temp_directory_path() / ("qh_sim_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(docs);
    size_t textures = 0;
    int64_t gameMs = 0;
    double wallMs = 0;
    std::printf("%6s %12s %10s %10s %8s %6s\n", "game", "game ms", "wall ms", "x real", "score", "waves");
    for (int g = 0; g < games; ++g) {
        const GameRun r = playOne(docs, reaction, errors, 1 + static_cast<uint64_t>(g), maxMs, textures);
        std::printf("%6d %12lld %10.1f %10.0f %8lld %6d\n", g + 1, static_cast<long long>(r.gameMs), r.wallMs,
                    r.gameMs / r.wallMs, static_cast<long long>(r.score), r.waves);
        gameMs += r.gameMs;
        wallMs += r.wallMs;
    }
    std::filesystem::remove_all(docs);
    const long rss = peakRssKb();
    std::printf("all: %lld game ms in %.1f wall ms = %.0f x real time (target 1000)\n",
                static_cast<long long>(gameMs), wallMs, gameMs / wallMs);
    std::printf("peak resident memory %.1f MB (target 150); sheet textures %.1f MB\n", rss / 1024.0,
                static_cast<double>(textures) / (1024.0 * 1024.0));
    std::printf("RESULT sim speed=%.1f gameMs=%lld wallMs=%.1f peakRssMB=%.1f texturesMB=%.1f\n", gameMs / wallMs,
                static_cast<long long>(gameMs), wallMs, rss / 1024.0, static_cast<double>(textures) / (1024.0 * 1024.0));
    return 0;
}
