#pragma once

// Small file helpers for every state file of the game: settings, achievements, the local
// services' files and run reports.
//
// writeFileAtomically puts the text into a temporary file beside the target, flushes it to the
// device and renames it over the target, so a crash mid-write leaves the old file or the new
// one, never half of either; the temporary file such a crash leaves is cleared by the next save
// of the same target. keepAside moves a file that would not load to a name of its own,
// <name>.bad-<UTC time>, before anything overwrites it, so what the player had is never lost,
// not even when the file is damaged again later.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qh {

// True when the new content is in place. Failures are logged; the old file stays as it was.
bool writeFileAtomically(const std::filesystem::path& target, const std::string& content);

// Nothing when the file is missing (not an error); logs and gives nothing when it exists but
// cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// How many kept-aside copies of one file stay; older ones are removed.
inline constexpr size_t kMaxKeptAside = 8;

// Renames path to path + ".bad-<UTC time>" (with "-2", "-3"... within one second), never over
// an existing file, and logs where it went. Nothing when it could not be moved.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path);

// The kept-aside copies of path, oldest first.
std::vector<std::filesystem::path> keptAside(const std::filesystem::path& path);

}  // namespace qh
