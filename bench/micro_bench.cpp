// The game's own hot paths, each on its own:
// - the pause menu and Time Stop freezing and thawing a tween group of 1000 tweens;
// - a colour tap choosing its fox among 100 on the field;
// - signing one Twitter request the way the client does (nonce, timestamp, HMAC-SHA1 header).
// Reading a house-ad description is beside libxml2 in html_parser_bench.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "engine/core/nullAudio.h"
#include "engine/sdl/sdlSheets.h"
#include "engine/sdl/sdlSystem.h"
#include "game/combat.h"
#include "game/fox.h"
#include "game/transit.h"
#include "social/twitterOauth.h"

namespace {

// --- a game's engine and state, without a window -----------------------------------------------

struct Game {
    qh::NullAudio audio;
    qh::SdlSystem system;
    qh::Engine engine{audio, system, 5};
    qh::SdlSheetLoader sheets{QH_SOURCE_DIR};  // frames and pictures, no textures
    std::filesystem::path docs = std::filesystem::temp_directory_path() / "qh_micro_bench";
    Save save{docs};
    qh::GameState gs{qh::GameServices{engine, sheets, save}};
    qh::GroupPtr root = qh::newGroup(nullptr);

    Game() {
        system.setHeadless(true);
        system.setResourceDir(QH_SOURCE_DIR);
        gs.gamestyle = 1;
        gs.changeGameStyle();
        gs.restart();
        gs.sX = 463;
        gs.sY = 303;
    }
    ~Game() {
        gs.foxes.clear();
        root->removeAll();
        std::filesystem::remove_all(docs);
    }
};

void transitPauseResume(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Game g;
    qh::Transit group(g.engine);
    for (int i = 0; i < n; ++i) {
        auto r = qh::newRect(g.root.get(), i % 960, i % 640, 10, 10);
        qh::TweenParams p;
        p.time = 1'000'000'000;  // still running at the end of the run
        p.x = 960 - i % 960;
        p.rotation = 360;
        p.transition = i % 2 ? qh::Easing::OutExpo : qh::Easing::Linear;
        group.add(r, p);
    }
    for (auto _ : state) {
        group.pauseAll();
        g.engine.advance(1);  // a frozen moment: the resume has a remaining time to work out
        group.resumeAll();
        g.engine.advance(1);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["tweens"] = group.goingOn();
    if (group.goingOn() != n) state.SkipWithError("tweens were lost on the way");
}
BENCHMARK(transitPauseResume)->Arg(1000)->Unit(benchmark::kMicrosecond);

void chooseTarget(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Game g;
    auto foxLayer = qh::newGroup(g.root.get()), rows = qh::newGroup(g.root.get());
    const qh::FoxContext ctx{foxLayer, rows, rows, {}, {}};
    qh::Random& rnd = g.engine.random;
    for (int i = 0; i < n; ++i) {
        auto f = qh::Fox::create(g.gs, ctx, rnd.random(1, 960), rnd.random(0, 1) ? 0 : 640, 2000);
        std::vector<std::string> scarf;
        for (int k = 0; k < 3; ++k) {
            const std::string c = qh::kColorNames[static_cast<size_t>(rnd.random(0, 7))];
            scarf.push_back(c);
            scarf.push_back(c);
        }
        f->makeScarf(scarf);
        f->makeRect(3);
        g.gs.foxes.push_back(f);
    }
    g.engine.advance(500);  // all on their way in, spread over the field
    const qh::Tint red = g.gs.colors.at("red");
    qh::Combat combat(g.gs, qh::CombatContext{});
    int found = 0;
    for (auto _ : state) {
        g.gs.toKill = 0;
        combat.chooseTarget(red);
        found = g.gs.toKill;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["locked"] = found;
}
BENCHMARK(chooseTarget)->Arg(100)->Unit(benchmark::kNanosecond);

// --- one signed Twitter request ----------------------------------------------------------------

void oauthSign(benchmark::State& state) {
    const std::string url = "https://api.twitter.com/1.1/statuses/update.json";
    uint64_t sequence = 0;
    int64_t now = 1'766'448'000;
    size_t length = 0;
    for (auto _ : state) {
        std::vector<qh::twitter::Param> params = {
            {"oauth_consumer_key", "xvz1evFS4wEEPTGEFPHBog"},
            {"oauth_nonce", qh::twitter::makeNonce(now, ++sequence)},
            {"oauth_signature_method", "HMAC-SHA1"},
            {"oauth_timestamp", qh::twitter::makeTimestamp(now)},
            {"oauth_version", "1.0"},
            {"oauth_token", "370773112-GmHxMAgYyLbNEtIKZeRNFsMKPR9EyMZeS9weJAEb"},
            {"status", "I scored 48 210 in Quillhaven: 212 foxes, 3 bears and not one hen lost! #quillhaven"},
        };
        const std::string header =
            qh::twitter::sign("POST", url, params, "kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw",
                              "LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE", qh::twitter::SignedForm::Header);
        length = header.size();
        benchmark::DoNotOptimize(header.data());
        ++now;
    }
    state.counters["headerBytes"] = static_cast<double>(length);
}
BENCHMARK(oauthSign)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
