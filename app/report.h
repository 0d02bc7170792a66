#pragma once
// The end-of-run report: what a headless run (a bot's game, a check script) needs to know about
// how the game stood when the process ended, as one JSON object in a file.
//
//   {"scene": "gameOver", "gameTimeMs": 184233, "score": 1210, "lifes": -1, "waveCount": 7,
//    "fcounter2": 143, "bcounter": 0, "scounter": 0, "cash": 117, "gamestyle": 1}
//
// "scene" is the current scene's name ("" between scenes), "gameTimeMs" the engine's clock and
// the rest the GameState fields of the same names; "score" is always a number.

#include <string>

#include <nlohmann/json.hpp>

namespace qh {

struct GameState;

nlohmann::json reportJson(const GameState& gs);

// Writes the report atomically (a temporary file beside it, renamed over it), so a reader never
// sees half of one. False, with a log line, when it could not be written.
bool writeReport(const GameState& gs, const std::string& file);

}  // namespace qh
