/*
 * Expands a seed into four words of state, from which every draw is derived, so the order and
 * number of draws decide all later results.
 */
#include "engine/core/random.h"

#include <utility>

namespace qh {

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(uint64_t seed) {
    seed_ = seed;
    uint64_t x = seed;
    for (auto& s : s_) s = splitmix(x);
}

uint64_t Random::next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::random(int a, int b) {
    if (a > b) std::swap(a, b);
    // Widening to 64 bits first lets even the full int range, a span of 2^32, fit without
    // overflow.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1;
    // Rejection keeps every value equally likely; the library distributions differ between
    // standard libraries, which would break replays across machines.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t r;
    do {
        r = next();
    } while (r >= limit);
    // For random(1, 6) the span is 6, so an r of 20 leaves 2 and gives 3.
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(r % span));
}

// The 53 bits kept fit a double exactly, so the result cannot round up to 1.
double Random::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

}  // namespace qh
