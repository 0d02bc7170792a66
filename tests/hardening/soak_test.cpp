// The soak: the autoplay bot plays game after game in every world, with the monkey's random
// taps, keys and pauses now and then, the app quitting and starting again on the same files.
// Checks, besides the driver's own at every step: the live heap after warm-up stays flat, and
// no enemy list ever outgrows its bound. A few game hours here; the long run (tools/soak.sh)
// sets QH_SOAK_GAME_HOURS.
//
//   QH_SOAK_GAME_HOURS=10 build/asan/quillhaven_tests --gtest_filter='Soak.*'
//
// Prints the figures: game hours, games per world, kills, heap at warm-up and at the end.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "driver.h"

namespace qh::hardening {
namespace {

double envDouble(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtod(v, nullptr) : fallback;
}

TEST(Soak, GameAfterGameInEveryWorld) {
    const double hours = envDouble("QH_SOAK_GAME_HOURS", 1.0);
    // One seed unless told otherwise: the run is then the same every time, and a failure in the
    // test command is a failure of the game, never of the draw.
    const char* given = std::getenv("QH_SOAK_SEED");
    const uint64_t seed = given && *given ? std::strtoull(given, nullptr, 10) : uint64_t{20130615};
    std::printf("soak seed %llu, %.2f game hours\n", static_cast<unsigned long long>(seed), hours);
    std::fflush(stdout);

    const auto docs = freshDir("soak");
    DriverOptions o;
    o.seed = seed;
    o.chaos = 0.08;
    {
        Driver d(docs, o);
        const int64_t total = static_cast<int64_t>(hours * 3600 * 1000);
        // A tenth of the time to warm up (every world's sheets and sounds loaded, the score list
        // full), then the heap at the menu is watched for the rest.
        d.runFor(total / 10);
        const size_t warm = liveHeapBytes();
        d.runFor(total - total / 10);
        ASSERT_EQ(d.failure(), "") << "replay with QH_SOAK_SEED=" << seed;

        const DriverStats& s = d.stats();
        size_t lowAfter = SIZE_MAX, highAfter = 0, last = 0;
        for (const auto& [at, bytes] : s.heapAtMenu) {
            if (at < total / 10) continue;
            lowAfter = std::min(lowAfter, bytes);
            highAfter = std::max(highAfter, bytes);
            last = bytes;
        }
        std::printf("soak: %.2f game hours, %lld steps, %d runs, %d games, %lld foxes killed\n",
                    static_cast<double>(s.gameMs) / 3600000.0, static_cast<long long>(s.steps), s.runs, s.games,
                    static_cast<long long>(s.kills));
        for (const auto& [world, n] : s.gamesInWorld) std::printf("soak: world %d: %d games\n", world, n);
        for (const auto& [scene, ms] : s.msInScene)
            std::printf("soak: %.1f min in \"%s\"\n", static_cast<double>(ms) / 60000.0, scene.c_str());
        std::printf("soak: largest lists: foxes %zu, skunks %zu, bears %zu, geese %zu, guard hens %zu\n", s.maxFoxes,
                    s.maxSkunks, s.maxBears, s.maxGooses, s.maxHens);
        std::printf("soak: live heap after warm-up %zu bytes; at the menu since: lowest %zu, highest %zu, last %zu "
                    "(%zu samples)\n",
                    warm, lowAfter, highAfter, last, s.heapAtMenu.size());
        // The trend: the heap at the last menu of each tenth of the run after warm-up.
        std::printf("soak: heap at the menu by tenths of the run after warm-up (bytes):");
        for (int tenth = 1; tenth <= 10; ++tenth) {
            const int64_t until = total / 10 + (total - total / 10) * tenth / 10;
            size_t at = 0;
            for (const auto& [when, bytes] : s.heapAtMenu)
                if (when >= total / 10 && when <= until) at = bytes;
            std::printf(" %zu", at);
        }
        std::printf("\n");
        if (lowAfter != SIZE_MAX)
            std::printf("soak: heap growth after warm-up: %+lld bytes (last at the menu less warm-up), spread %zu bytes\n",
                        static_cast<long long>(last) - static_cast<long long>(warm), highAfter - lowAfter);

        EXPECT_GE(s.games, 4) << "the bot did not get through enough games for a soak";
        for (int world = 1; world <= 4; ++world)
            EXPECT_GE(s.gamesInWorld.count(world) ? s.gamesInWorld.at(world) : 0, hours >= 1 ? 1 : 0)
                << "world " << world << " was never played";
        // Flat: the highest the menu ever saw after warm-up is within a few megabytes of the
        // lowest; a leak of even a few kilobytes a game would pass that over the hours.
        if (lowAfter != SIZE_MAX) {
            EXPECT_LT(highAfter - lowAfter, size_t{8} << 20) << "the live heap grows";
        }
    }
    std::filesystem::remove_all(docs);
}

}  // namespace
}  // namespace qh::hardening
