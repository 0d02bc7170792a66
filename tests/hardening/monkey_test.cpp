// The monkey: random taps, touches, drags, keys, resizes and suspensions over every scene, alerts
// and fox bubbles answered at random, from a first start on an empty documents folder. A few
// minutes of game time per seed here; the long run is the same test with more time:
//
//   QH_MONKEY_SEEDS=20 QH_MONKEY_GAME_MINUTES=60 build/asan/quillhaven_tests --gtest_filter='Monkey.*'
//
// A failure names its seed; QH_MONKEY_SEED=<seed> replays exactly that run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "driver.h"

namespace qh::hardening {
namespace {

int64_t envNumber(const char* name, int64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

TEST(Monkey, NothingBreaksWhateverIsTapped) {
    const int64_t minutes = envNumber("QH_MONKEY_GAME_MINUTES", 4);
    std::vector<uint64_t> seeds;
    if (const char* one = std::getenv("QH_MONKEY_SEED"); one && *one) {
        seeds.push_back(std::strtoull(one, nullptr, 10));
    } else {
        std::random_device rd;
        for (int64_t i = 0; i < envNumber("QH_MONKEY_SEEDS", 3); ++i) seeds.push_back(rd());
    }
    std::map<std::string, int64_t> scenesSeen;
    for (const uint64_t seed : seeds) {
        std::printf("monkey seed %llu\n", static_cast<unsigned long long>(seed));
        std::fflush(stdout);
        const auto docs = freshDir("monkey");
        DriverOptions o;
        o.seed = seed;
        o.chaos = 0.7;
        o.allWorlds = false;  // a first start, with whatever a new player has
        o.bot = std::mt19937_64(seed)() % 2 == 0;  // half the runs with a bot in the games
        {
            Driver d(docs, o);
            d.runFor(minutes * 60 * 1000);
            const DriverStats& s = d.stats();
            EXPECT_EQ(d.failure(), "") << "replay with QH_MONKEY_SEED=" << seed;
            std::printf("monkey seed %llu: %lld steps, %lld ms of game time, %d runs, %d games, %d alerts answered, "
                        "%d back keys, %d resizes, %d suspensions\n",
                        static_cast<unsigned long long>(seed), static_cast<long long>(s.steps),
                        static_cast<long long>(s.gameMs), s.runs, s.games, s.alertsAnswered, s.backKeys, s.resizes,
                        s.suspends);
            for (const auto& [scene, ms] : s.msInScene) scenesSeen[scene] += ms;
        }
        std::filesystem::remove_all(docs);
        if (HasFailure()) break;
    }
    for (const auto& [scene, ms] : scenesSeen)
        std::printf("monkey: %lld ms in \"%s\"\n", static_cast<long long>(ms), scene.c_str());
}

}  // namespace
}  // namespace qh::hardening
