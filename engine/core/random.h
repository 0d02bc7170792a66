#pragma once
// One seeded generator, so that a seed and an input log replay a game exactly. The game keeps
// two of them: gameplay draws and cosmetic draws (feather scatter, cloud drift), so that a
// change of art never changes a game.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qh {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    uint64_t next();                 // 64 uniform bits (xoshiro256**)
    int random(int a, int b);        // uniform whole number, both ends included; a > b swaps
    int random(int b) { return random(1, b); }
    double uniform();                // [0, 1)

    // The whole inner state, so a replay can start a game from the very draws it had.
    using State = std::array<uint64_t, 4>;
    State state() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    void setState(const State& s) {
        for (size_t i = 0; i < 4; ++i) s_[i] = s[i];
    }

private:
    uint64_t seed_ = 1;
    uint64_t s_[4] = {};
};

}  // namespace qh
