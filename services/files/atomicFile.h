#pragma once

// Small file helpers for every state file of the game: settings, achievements, the local
// services' files and run reports.
//
// writeFileAtomically puts the text into a temporary file beside the target, flushes it to the
// device and renames it over the target, so a crash mid-write leaves the old file or the new
// one, never half of either. The temporary file carries the writer's pid in its name; one that a
// crash left is cleared by the next save of the same target once its game is no longer running. keepAside moves a file that would not load to a name of its own,
// <name>.bad-<UTC time>, before anything overwrites it, so what the player had is never lost,
// not even when the file is damaged again later.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qh {

// True when the new content is in place. Failures are logged; the old file stays as it was.
bool writeFileAtomically(const std::filesystem::path& target, const std::string& content);

// A nearly full disk, for the tests that need one and cannot mount a small file system: from
// now on the atomic writes of this process may take only `bytes` more (a file replaced gives its
// old size back once the new one is in place); a write that does not fit fails as on a full
// disk (ENOSPC). Nothing (the default) means no limit.
void limitAtomicWrites(std::optional<uint64_t> bytes);

// Writes all of content to fd, going on after short writes and interrupted calls; false (with
// errno set) on the first real failure. The atomic writer uses it, and so may a writer that
// appends.
bool writeAll(int fd, const std::string& content);

// The most a state file of the game holds (settings, achievements and scores, the replays'
// list, the configuration): a few kilobytes each; an odd one of megabytes (a long name, a score
// list of thousands) still loads.
inline constexpr size_t kMaxStateFileBytes = size_t{16} << 20;

// Nothing when the file is missing (not an error); logs one line and gives nothing when it exists
// but cannot be read, is not a regular file (a FIFO, a device, a socket, a folder, a file of the
// kernel's such as /proc/self/pagemap) or holds more than maxBytes: a link planted in the
// player's folder must not make the game read without end.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, size_t maxBytes = kMaxStateFileBytes);
// The same without the log line: nothing (a missing file included) with the reason in `why`.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& why);

// Opens with open(2) flags, but only a regular file (or, with O_CREAT, a new one), and never
// blocks doing so: a FIFO, device or socket in the file's place is refused before it is opened,
// and checked again on the descriptor, so nothing swapped in between gets through. Files of the
// kernel's own file systems (/proc, /sys) call themselves regular but are none of the game's:
// they are refused too. The
// descriptor comes back in blocking mode, close-on-exec. -1 when refused, with the reason.
int openRegular(const std::filesystem::path& path, int flags, std::string& why, unsigned mode = 0600);

// For libraries that open by name themselves: true when nothing is there or a regular file (not
// one of the kernel's) is; otherwise false with the reason.
bool regularOrAbsent(const std::filesystem::path& path, std::string& why);

// How many kept-aside copies of one file stay: the oldest and the newest ones; those between go.
inline constexpr size_t kMaxKeptAside = 8;

// Renames path to path + ".bad-<UTC time>" (with "-2", "-3"... within one second), never over
// an existing file, and logs where it went. Nothing when it could not be moved.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path);

// The kept-aside copies of path, oldest first.
std::vector<std::filesystem::path> keptAside(const std::filesystem::path& path);

}  // namespace qh
