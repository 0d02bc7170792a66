#include "services/files/atomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "engine/core/log.h"

namespace qh {

namespace fs = std::filesystem;

namespace {


// Makes the rename itself survive a power loss; a failure here does not undo the write.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A save killed between its temporary file and the rename leaves that file behind. Its name
// carries the pid of the game that made it, so a later save clears only what a game that is no
// longer running left: a file of a running process (another game on the same folder, or another
// thread of this one) may be that save's work in progress. Names from builds before the pid was
// in them are cleared once they are older than any save takes.
bool leftBehind(const std::string& rest, const fs::path& file) {
    const size_t dot = rest.find('.');
    if (dot != std::string::npos && dot > 0 && rest.size() == dot + 7) {
        long pid = 0;
        for (size_t i = 0; i < dot; ++i) {
            if (rest[i] < '0' || rest[i] > '9' || pid > 1'000'000'000) return false;
            pid = pid * 10 + (rest[i] - '0');
        }
        if (pid <= 0) return false;
        return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    if (rest.size() != 6 || rest.find('.') != std::string::npos) return false;
    std::error_code ec;
    const auto when = fs::last_write_time(file, ec);
    return !ec && fs::file_time_type::clock::now() - when > std::chrono::minutes(10);
}

void removeLeftovers(const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!leftBehind(name.substr(prefix.size()), it->path())) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

// The room left under limitAtomicWrites; below zero there is no limit.
std::atomic<int64_t> roomLeft{-1};

// Takes the room for `bytes` from the limit, if there is one; false when they do not fit.
bool takeRoom(uint64_t bytes) {
    int64_t left = roomLeft.load();
    while (left >= 0) {
        if (bytes > static_cast<uint64_t>(left)) return false;
        if (roomLeft.compare_exchange_weak(left, left - static_cast<int64_t>(bytes))) return true;
    }
    return true;
}

void giveRoom(uint64_t bytes) {
    int64_t left = roomLeft.load();
    while (left >= 0 && !roomLeft.compare_exchange_weak(left, left + static_cast<int64_t>(bytes))) {
    }
}

}  // namespace

void limitAtomicWrites(std::optional<uint64_t> bytes) {
    roomLeft = bytes ? static_cast<int64_t>(std::min<uint64_t>(*bytes, INT64_MAX)) : -1;
}

bool writeAll(int fd, const std::string& content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool writeFileAtomically(const fs::path& target, const std::string& content) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        log("cannot create " + folder.string() + ": " + ec.message());
        return false;
    }
    // Beside the target, so that the rename never crosses devices.
    const std::string prefix = "." + target.filename().string() + ".";
    removeLeftovers(folder, prefix);
    const std::string pattern = (folder / (prefix + std::to_string(::getpid()) + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        log("cannot write " + target.string() + ": " + std::strerror(errno));
        return false;
    }
    const std::string tmp(name.data());
    const bool room = takeRoom(content.size());
    if (!room) errno = ENOSPC;
    bool ok = room && writeAll(fd, content) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    struct stat old {};
    const bool replaces = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (ok && replaces) giveRoom(static_cast<uint64_t>(old.st_size));
    if (room && !ok) giveRoom(content.size());
    if (!ok) {
        ::unlink(tmp.c_str());
        log("cannot write " + target.string() + ": " + std::strerror(err));
        return false;
    }
    syncFolder(folder);
    return true;
}

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

// /proc, /sys and their kin: their files say they are regular, yet they are windows on the
// kernel (pagemap reads as gigabytes, others block or change with every read).
bool kernelFiles(const struct statfs& fs) {
    constexpr long kProc = 0x9fa0, kSysfs = 0x62656572, kDebugfs = 0x64626720, kTracefs = 0x74726163,
                   kSecurityfs = 0x73636673, kCgroup = 0x27e0eb, kCgroup2 = 0x63677270, kConfigfs = 0x62656570,
                   kEfivarfs = 0xde5e81e4, kBpf = 0xcafe4a11;
    for (const long magic : {kProc, kSysfs, kDebugfs, kTracefs, kSecurityfs, kCgroup, kCgroup2, kConfigfs, kEfivarfs, kBpf})
        if (static_cast<long>(fs.f_type) == magic) return true;
    return false;
}

}  // namespace

bool regularOrAbsent(const fs::path& path, std::string& why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    if (!S_ISREG(st.st_mode)) {
        why = path.string() + " is " + kindOf(st.st_mode) + ", not opened";
        return false;
    }
    struct statfs sfs {};
    if (::statfs(path.c_str(), &sfs) == 0 && kernelFiles(sfs)) {
        why = path.string() + " is a file of the kernel's (/proc, /sys), not opened";
        return false;
    }
    return true;
}

int openRegular(const fs::path& path, int flags, std::string& why, unsigned mode) {
    if (!regularOrAbsent(path, why)) return -1;
    // O_NONBLOCK as well: should a FIFO take the file's place after the check, opening it
    // returns at once (or fails) instead of waiting for a writer or reader.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd < 0) {
        why = "cannot open " + path.string() + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = path.string() + " is " + kindOf(st.st_mode) + ", not opened";
        ::close(fd);
        return -1;
    }
    struct statfs sfs {};
    if (::fstatfs(fd, &sfs) == 0 && kernelFiles(sfs)) {
        why = path.string() + " is a file of the kernel's (/proc, /sys), not opened";
        ::close(fd);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

std::optional<std::string> readRegularFile(const fs::path& path, size_t maxBytes, std::string& why) {
    const int fd = openRegular(path, O_RDONLY, why);
    if (fd < 0) return std::nullopt;
    auto tooBig = [&] {
        why = path.string() + " holds more than the " + std::to_string(maxBytes) + " bytes such a file may, not read";
        ::close(fd);
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > maxBytes) return tooBig();
    // The size is checked again while reading: a file that grows meanwhile stops at the bound.
    std::string content;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = "cannot read " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        if (content.size() + static_cast<size_t>(n) > maxBytes) return tooBig();
        content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}

std::optional<std::string> readWholeFile(const fs::path& path, size_t maxBytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
    std::string why;
    auto content = readRegularFile(path, maxBytes, why);
    if (!content) log(why);
    return content;
}

namespace {

// "<name>.bad-20261225T104500Z", with "-2", "-3"... when one second saw more than one.
struct AsideName {
    std::string stamp;
    long n = 1;
    fs::path path;
};

std::optional<AsideName> asideName(const fs::path& candidate, const std::string& prefix) {
    const std::string name = candidate.filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    AsideName a;
    a.path = candidate;
    std::string rest = name.substr(prefix.size());
    const size_t z = rest.find('Z');
    if (z == std::string::npos) return std::nullopt;
    a.stamp = rest.substr(0, z + 1);
    if (z + 1 < rest.size()) {
        if (rest[z + 1] != '-') return std::nullopt;
        char* end = nullptr;
        a.n = std::strtol(rest.c_str() + z + 2, &end, 10);
        if (!end || *end != '\0' || a.n < 2) return std::nullopt;
    }
    return a;
}

// Moves without ever replacing what is already there.
bool moveNoReplace(const fs::path& from, const fs::path& to, int& err) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    err = errno;
    if (err != EINVAL && err != ENOSYS) return false;
    // A file system without the flag: a hard link cannot replace anything either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        err = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

std::vector<AsideName> asideNames(const fs::path& path) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string prefix = path.filename().string() + ".bad-";
    std::vector<AsideName> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto a = asideName(it->path(), prefix)) found.push_back(std::move(*a));
    std::sort(found.begin(), found.end(), [](const AsideName& a, const AsideName& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.n < b.n;
    });
    return found;
}

}  // namespace

std::vector<fs::path> keptAside(const fs::path& path) {
    std::vector<fs::path> out;
    for (auto& a : asideNames(path)) out.push_back(std::move(a.path));
    return out;
}

std::optional<fs::path> keepAside(const fs::path& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path.string() + ".bad-" + stamp;
    // After the newest copy of this second, so the names keep their order even when older
    // ones of the same second have gone.
    const auto earlier = asideNames(path);
    const long first = !earlier.empty() && earlier.back().stamp == stamp ? earlier.back().n + 1 : 1;
    fs::path aside;
    int err = 0;
    bool moved = false;
    for (long n = first; n <= first + 1000 && !moved; ++n) {
        aside = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        moved = moveNoReplace(path, aside, err);
        if (!moved && err != EEXIST) break;
    }
    if (!moved) {
        log("cannot move " + path.string() + " aside: " + std::strerror(err));
        return std::nullopt;
    }
    log("kept the damaged " + path.string() + " as " + aside.string());
    // A file damaged again and again must not fill the player's folder: past a few copies the
    // older ones go, but never the very first, which holds what the player had before anything
    // went wrong (the later ones are often only the game's fresh defaults, damaged again).
    const auto kept = keptAside(path);
    for (size_t i = 1; i + kMaxKeptAside < kept.size() + 1; ++i) {
        std::error_code ignored;
        fs::remove(kept[i], ignored);
    }
    syncFolder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    return aside;
}

}  // namespace qh
