#pragma once
// The end-of-run report: what a headless run (a bot's game, a check script) needs to know about
// how the game stood when the process ended, as one JSON object in a file.
//
//   {"scene": "gameOver", "gameTimeMs": 184233, "score": 1210, "lifes": -1, "waveCount": 7,
//    "fcounter2": 143, "bcounter": 0, "scounter": 0, "cash": 117, "gamestyle": 1,
//    "skunks": 0, "bears": 0, "bearSlots": 0, "gooses": 0, "guardHens": 0,
//    "isBulletTime": false, "frenzyMode": false}
//
// "scene" is the current scene's name ("" between scenes), "gameTimeMs" the engine's clock and
// the rest the GameState fields of the same names; "score" is always a number. The last seven
// tell what is on the field at that moment (skunks and bears on it, the first one's slots, goose
// squadrons and guard hens, Time Stop and Frenzy), so a screenshot run can say what it shows.

#include <string>

#include <nlohmann/json.hpp>

namespace qh {

struct GameState;

nlohmann::json reportJson(const GameState& gs);

// Writes the report atomically (a temporary file beside it, renamed over it), so a reader never
// sees half of one. False, with a log line, when it could not be written.
bool writeReport(const GameState& gs, const std::string& file);

}  // namespace qh
