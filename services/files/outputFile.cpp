/*
 * Reserves an empty temporary file beside the requested target, lets a job fill it by name, and
 * moves it into place once the job is done. prepare checks what stands at the target, clears
 * leftovers of dead jobs and creates the temporary file; commit then renames it, or discard and
 * the destructor unlink it. A non-empty temp_ is the shared sign that this object still has a file
 * to move or remove, so each path that finishes with the file empties it.
 */
#include "services/files/outputFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace fs = std::filesystem;

namespace {

// "<pid>.XXXXXX<ext>" of a job that is no longer running.
bool leftByAGoneJob(const std::string& rest, const std::string& ext) {
    // With ext ".mp4", "4242.a1B2c3.mp4" has its first dot at 4 and 4 + 7 + 4 = 15 characters, so
    // it fits. The length test comes first because it also ensures that rest is at least as long
    // as ext, which the subtraction in compare relies on.
    if (rest.size() != rest.find('.') + 7 + ext.size() || rest.compare(rest.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    long pid = 0;
    size_t i = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && pid < 1'000'000'000; ++i)
        pid = pid * 10 + (rest[i] - '0');
    // A target "clip" has the prefix ".clip.", which also begins the temporaries of "clip.mp4";
    // their rest starts with "mp4", not a digit, and is turned down here.
    if (i == 0 || rest[i] != '.' || pid <= 0) return false;
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM means it runs
    // under another user, so only ESRCH counts as gone; a pid since reused by another process
    // keeps the file.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void clearLeftovers(const fs::path& folder, const std::string& prefix, const std::string& ext) {
    std::error_code ec;
    // An error while opening or advancing ends the loop quietly: clearing is a courtesy and must
    // not stop the new job.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!leftByAGoneJob(name.substr(prefix.size()), ext)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a file";
}

}  // namespace

std::optional<OutputFile> OutputFile::prepare(const fs::path& given, bool replace, std::string& why) {
    const std::string name = given.filename().string();
    if (name.empty() || name == "." || name == "..") {
        why = "\"" + given.string() + "\" names no file";
        return std::nullopt;
    }
    if (name.front() == '-') {
        why = "\"" + given.string() + "\" looks like an option, not a file name (write ./" + given.string() +
              " if you mean it)";
        return std::nullopt;
    }
    const fs::path target = fs::absolute(given);
    struct stat st {};
    // lstat reports a link itself, so a dangling one counts as present too.
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (!replace) {
                why = target.string() + " is a link; --force replaces the link itself (what it points to stays)";
                return std::nullopt;
            }
        } else if (!S_ISREG(st.st_mode)) {
            why = target.string() + " is " + kindOf(st.st_mode) + ", not a file: not written";
            return std::nullopt;
        } else if (!replace) {
            why = target.string() + " exists; --force replaces it";
            return std::nullopt;
        }
    } else if (errno != ENOENT) {
        why = "cannot look at " + target.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const fs::path folder = target.parent_path();
    const std::string prefix = "." + name + ".";
    // The encoder tells the kind of file by its ending; a name without one gets the game's own
    // kind of video.
    const std::string ext = target.has_extension() ? target.extension().string() : ".mp4";
    clearLeftovers(folder, prefix, ext);
    std::string pattern = (folder / (prefix + std::to_string(::getpid()) + ".XXXXXX" + ext)).string();
    // mkostemps overwrites the six X in place, so it needs a writable, NUL-terminated buffer; the
    // suffix length tells it where they end.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkostemps(buf.data(), static_cast<int>(ext.size()), O_CLOEXEC);
    if (fd < 0) {
        why = "cannot write beside " + target.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // A video is for sharing: readable by others, like any file the player makes.
    ::fchmod(fd, 0644);
    ::close(fd);
    return OutputFile(target, fs::path(buf.data()), replace);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), replace_(other.replace_) {
    // A moved-from path may still hold its old value, and the other object's destructor would then
    // unlink the file this one now owns.
    other.temp_.clear();
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (temp_.empty()) return;
    ::unlink(temp_.c_str());
    temp_.clear();
}

bool OutputFile::commit(std::string& why) {
    if (temp_.empty()) {
        why = "nothing to move to " + target_.string();
        return false;
    }
    struct stat st {};
    if (::lstat(temp_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "the finished file beside " + target_.string() + " is gone";
        // Whatever now has that name is not the job's file, so it is forgotten without being
        // unlinked.
        temp_.clear();
        return false;
    }
    int rc = 0;
    if (replace_) {
        // rename() puts the file in the name's place: a link there is replaced, not followed.
        rc = ::rename(temp_.c_str(), target_.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a hard link cannot replace anything either.
            rc = ::link(temp_.c_str(), target_.c_str());
            if (rc == 0) ::unlink(temp_.c_str());
        }
    }
    if (rc != 0) {
        // Building the message and the unlink in discard may change errno.
        const int err = errno;
        why = err == EEXIST ? target_.string() + " appeared while the video was made; --force replaces it"
                            : "cannot move the finished file to " + target_.string() + ": " + std::strerror(err);
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

}  // namespace qh
