#include "services/files/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <fcntl.h>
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

bool keepAside(const fs::path& path) {
    fs::path aside = path;
    aside += ".bad";
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        log("cannot move " + path.string() + " aside: " + ec.message());
        return false;
    }
    log("kept the damaged " + path.string() + " as " + aside.string());
    syncFolder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    return true;
}

}  // namespace qh
