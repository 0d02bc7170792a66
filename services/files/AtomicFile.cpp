#include "services/files/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace qh {

namespace fs = std::filesystem;

namespace {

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

// Makes the rename itself survive a power loss; a failure here does not undo the write.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A save killed between its temporary file and the rename leaves that file behind, under a name
// no later save picks again. The next save of the same target clears such files, so crashes do
// not pile files up in the player's folder. The game saves a file from its main thread only, so
// a file of this pattern is never another save's work in progress.
void removeLeftovers(const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace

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
    const std::string pattern = (folder / (prefix + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        log("cannot write " + target.string() + ": " + std::strerror(errno));
        return false;
    }
    const std::string tmp(name.data());
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        log("cannot write " + target.string() + ": " + std::strerror(err));
        return false;
    }
    syncFolder(folder);
    return true;
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return std::nullopt;
    if (!fs::is_regular_file(status)) {
        log(path.string() + " is not a file, not loaded");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad()) {
        log("cannot read " + path.string());
        return std::nullopt;
    }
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
    // The oldest copies go once there are more than a few: a file damaged again and again must
    // not fill the player's folder.
    const auto kept = keptAside(path);
    for (size_t i = 0; i + kMaxKeptAside < kept.size(); ++i) {
        std::error_code ignored;
        fs::remove(kept[i], ignored);
    }
    syncFolder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    return aside;
}

}  // namespace qh
