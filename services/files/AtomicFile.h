#pragma once

// Small file helpers for every state file of the game: settings, achievements, the local
// services' files and run reports.
//
// writeFileAtomically puts the text into a temporary file beside the target, flushes it to the
// device and renames it over the target, so a crash mid-write leaves the old file or the new
// one, never half of either; the temporary file such a crash leaves is cleared by the next save
// of the same target. keepAside moves a file that would not load to <name>.bad before
// anything overwrites it, so what the player had is never lost.

#include <filesystem>
#include <optional>
#include <string>

namespace qh {

// True when the new content is in place. Failures are logged; the old file stays as it was.
bool writeFileAtomically(const std::filesystem::path& target, const std::string& content);

// Nothing when the file is missing (not an error); logs and gives nothing when it exists but
// cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Renames path to path + ".bad", replacing an older one. False when it could not be moved.
bool keepAside(const std::filesystem::path& path);

}  // namespace qh
