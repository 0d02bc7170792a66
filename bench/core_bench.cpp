// The engine core at scale: what one display frame costs with 10 000 live tweens, 10 000 timers
// firing, and 10 000 playing sprites. These are the baselines the game's own frame budget is
// measured against (a frame is 33 ms; the core should take a small part of it).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/display.h"
#include "engine/core/timers.h"
#include "engine/core/tweens.h"

namespace {

constexpr int64_t kFrameMs = 33;

void tweensOneFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int64_t clock = 0;
    qh::Tweens tweens(&clock);
    auto root = qh::newGroup(nullptr);
    for (int i = 0; i < n; ++i) {
        auto r = qh::newRect(root.get(), i % 960, i % 640, 10, 10);
        qh::TweenParams p;
        p.time = 1'000'000'000;  // they stay live for the whole run
        p.x = 960 - i % 960;
        p.rotation = 360;
        p.alpha = 0.5;
        p.transition = i % 2 ? qh::Easing::OutExpo : qh::Easing::Linear;
        tweens.to(r, p);
    }
    for (auto _ : state) {
        clock += kFrameMs;
        tweens.update(clock);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["live"] = static_cast<double>(tweens.count());
}
BENCHMARK(tweensOneFrame)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void timersFiring(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int64_t clock = 0;
    qh::Timers timers(&clock);
    int64_t fired = 0;
    // Repeating timers all due every frame: each frame fires every one of them once.
    for (int i = 0; i < n; ++i) timers.performWithDelay(kFrameMs, [&fired](const qh::TimerEvent&) { ++fired; }, 0);
    for (auto _ : state) {
        clock += kFrameMs;
        while (timers.fireNext(clock)) {
        }
    }
    state.SetItemsProcessed(fired);
    if (fired != state.iterations() * n) state.SkipWithError("not every timer fired on every frame");
}
BENCHMARK(timersFiring)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void timersCreatedAndFired(benchmark::State& state) {
    // One-shot timers made and fired in a burst, the way a wave spawns its effects.
    const int n = static_cast<int>(state.range(0));
    int64_t clock = 0;
    qh::Timers timers(&clock);
    int64_t fired = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            timers.performWithDelay(1 + i % 500, [&fired](const qh::TimerEvent&) { ++fired; });
        clock += 500;
        while (timers.fireNext(clock)) {
        }
    }
    state.SetItemsProcessed(fired);
}
BENCHMARK(timersCreatedAndFired)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void spritesStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int64_t clock = 0;
    qh::SpriteAnimator animator(&clock);
    std::string error;
    auto atlas = qh::Atlas::parse(R"({"name":"s","frames":[{"name":"a","x":0,"y":0,"width":8,"height":8},
        {"name":"b","x":8,"y":0,"width":8,"height":8},{"name":"c","x":16,"y":0,"width":8,"height":8}]})",
                                  error);
    auto sheet = std::make_shared<qh::Sheet>();
    sheet->atlas = *atlas;
    auto root = qh::newGroup(nullptr);
    for (int i = 0; i < n; ++i) {
        auto s = qh::newSprite(root.get(), animator, sheet, {{"walk", {"a", "b", "c"}, 300 + i % 7 * 40, 0}});
        s->play();
    }
    for (auto _ : state) {
        clock += kFrameMs;
        animator.update(clock);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["tracked"] = static_cast<double>(animator.tracked());
}
BENCHMARK(spritesStep)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
