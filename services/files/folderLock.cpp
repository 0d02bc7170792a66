#include "services/files/folderLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

FolderLock::FolderLock(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kFile;
    // Never through a symlink, never blocking on a FIFO someone put in its place.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A folder that takes no writes: a lock file already there locks as well read-only (flock
        // needs no write access); without one there is nothing to lock, and nothing this game
        // could save there either, so two games on it cannot undo each other's saves.
        const int err = errno;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            readOnly_ = true;
            why_ = "cannot lock " + folder.string() + " (" + std::strerror(err) +
                   "): it takes no writes, so nothing can be saved there anyway; playing on";
            return;
        }
    }
    if (fd < 0) {
        why_ = "cannot open " + path.string() + ": " + std::strerror(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why_ = path.string() + " is not a file";
        ::close(fd);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            busy_ = true;
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            std::string pid;
            for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid += text[i];
            why_ = "another Quillhaven" + (pid.empty() ? std::string() : " (process " + pid + ")") +
                   " is already running on " + folder.string();
        } else {
            why_ = "cannot lock " + path.string() + ": " + std::strerror(err);
        }
        ::close(fd);
        return;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // Only the message of a second game would miss the pid (and a read-only one misses it).
    }
    fd_ = fd;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock; the file stays for the next holder
}

}  // namespace qh
