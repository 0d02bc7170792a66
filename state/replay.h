#pragma once
// replay: one recorded game as a file. What decides a game is all in it: the build, the state of
// both generators when the game was built, the world, every stored value the game reads, the
// screen it was laid out for, and each input it acted on with the moment it arrived. A key is
// kept with the action the player's controls gave it then (the engine's key map), so a replay
// stays the same game whatever the player binds later. The file ends with the result the game
// had, so a replay checks itself.
//
// The file is JSON with the inputs packed into one Base64 string (a few bytes each: times as
// deltas, touch positions on the engine's 1/64 grid as deltas), so a ten-minute game stays
// some tens of kilobytes. A SHA-256 of the rest guards it: a file that was changed by hand is
// refused, never half played.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/random.h"

namespace qh {

// How a game ended: its lives gone ("over"), or left from the pause menu ("menu", "restart").
struct ReplayResult {
    int64_t score = 0;
    int waves = 0;
    int lifes = 0;
    int kills = 0;
    int64_t gameTimeMs = 0;
    std::string end = "over";
    friend bool operator==(const ReplayResult&, const ReplayResult&) = default;
};
nlohmann::json toJson(const ReplayResult& r);
// The fields that differ, as "score 1210 (recorded 1300), ..."; "" when none does.
std::string describeDifference(const ReplayResult& replayed, const ReplayResult& recorded);

// One input, with the time (ms) and the frame count since the game was built.
struct ReplayInput {
    int64_t t = 0;
    int64_t frame = 0;
    InputEvent e;
};

struct Replay {
    static constexpr int kFormat = 1;

    // What a game can hold. A file is outside input (anyone can seal one anew: the check sum
    // guards against damage, not against a forger), so every count and time in it is held to
    // these before anything plays it, and whoever plays it finishes in time bounded by them.
    // A day of play, pauses included.
    static constexpr int64_t kMaxGameMs = int64_t{24} * 3600 * 1000;
    // The longest a game goes on once its last input is in: with nobody at the buttons the foxes
    // take the hens in a minute or two. A recorded end further on cannot be reached from the
    // inputs (the game is paused, or was never that long): the file is refused.
    static constexpr int64_t kMaxIdleMs = int64_t{15} * 60 * 1000;
    // A ten-minute game is tens of kilobytes.
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;

    std::string version;    // the build that recorded it
    std::string date;       // the local date the game was played, "%m/%d/%Y"
    int world = 1;
    // The screen the game was laid out for, in content units.
    double ox = 0, oy = 0, whW = 960, whH = 640;
    // The clock when the game was built, and whether the frame of that very moment was still to
    // come (then the game was built before it, by a timer).
    int64_t startMs = 0;
    bool frameDue = false;
    Random::State random{}, cosmetic{};
    nlohmann::json settings = nlohmann::json::object();  // the stored record the game played with
    std::vector<ReplayInput> inputs;
    std::optional<ReplayResult> result;
};

std::string encodeReplay(const Replay& replay);

struct ReplayRead {
    std::optional<Replay> replay;
    std::string error;  // one line: why the file was refused
};
// `version` is this build's: a replay from another build is refused, since its game may differ.
ReplayRead decodeReplay(const std::string& text, const std::string& version);
ReplayRead readReplayFile(const std::filesystem::path& file, const std::string& version);
bool writeReplayFile(const std::filesystem::path& file, const Replay& replay);

// This build's version, as the replay files name it.
std::string buildVersion();

}  // namespace qh
