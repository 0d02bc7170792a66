#pragma once
// The controls of a kept game, wherever a game can be watched again: "watch" plays its replay
// (returning to the scene it was started from), "video" beside it makes an MP4 of it in the
// documents folder's videos/ folder and tells the player where it went.

#include <filesystem>
#include <functional>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"

namespace qh {

class Replays;

// The replays of this run, when there are any (tests without an App have none).
Replays* replaysOf(GameState& gs);

// A saved file's path as the alert that names it shows it: whole when it fits on the message's
// line, else its end after "...", cut at a folder's edge.
std::string shownPath(const TextMetrics& metrics, const std::filesystem::path& path);

// Two small plates centred on (x, y), named prefix + "watch" and prefix + "video"; `watchLabel`
// is the first one's text ("watch", "watch again"). A replay watched from here returns to
// `back`, with `returning` called first (Replays::WatchOptions). Returns the group that holds
// them.
GroupPtr addReplayControls(GameState& gs, Group& parent, const std::filesystem::path& replay, double x, double y,
                           const std::string& back, const std::string& watchLabel = "watch",
                           const std::string& prefix = "", std::function<void()> returning = {});

}  // namespace qh
