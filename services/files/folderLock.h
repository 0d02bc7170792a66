#pragma once
// One game per documents folder. Two games on one folder would each load the record, play, and
// write their own over the other's: grains, games played and scores lost without a word.
//
// The lock is flock(2) on "quillhaven.lock" in the folder. The kernel drops it when the process
// ends in any way, kill -9 included, so a lock file left behind never blocks the next start;
// the file only carries the holder's pid for the message. A folder that takes no writes is
// locked through a lock file already there, opened read-only; one without a lock file cannot be
// locked at all, and then the game plays all the same: it can save nothing there.

#include <filesystem>
#include <string>

namespace qh {

class FolderLock {
public:
    static constexpr const char* kFile = "quillhaven.lock";

    // Tries once, without waiting.
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Why it is not held: another game (with its pid when known) or the lock file's trouble.
    const std::string& why() const { return why_; }
    // True when another running game holds the folder (not some error of the lock file).
    bool busy() const { return busy_; }
    // True when the folder takes no writes and has no lock file to lock: not held, yet the game
    // may play (it can save nothing there), after saying why().
    bool readOnly() const { return readOnly_; }

private:
    int fd_ = -1;
    bool busy_ = false;
    bool readOnly_ = false;
    std::string why_;
};

}  // namespace qh
