/*
 * Checks the application key once in init(), then turns each event into a timestamped line and
 * appends it to the log file. The file is opened and closed for every event, so no descriptor is
 * held between calls. logEvent() drops events until init() has accepted a key, and also when no
 * clock was given. Failures come back as false and are logged only the first time.
 */
#include "services/analytics/analytics.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"

namespace qh {

namespace fs = std::filesystem;

namespace {

// One event is one line, whatever the caller put into its name.
std::string oneLine(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

}  // namespace

Analytics::Analytics(fs::path documentsDir, WallClock clock)
    : dir_(std::move(documentsDir)), clock_(std::move(clock)) {}

bool Analytics::isValidKey(std::string_view key) {
    return key.size() == kKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

std::string Analytics::timestamp(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // floor rounds down even before 1970, where a plain cast would round up and could make the
    // time of day negative.
    const auto ms = floor<milliseconds>(t);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{ms - day};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return buf;
}

bool Analytics::init(std::string_view applicationKey) {
    if (!isValidKey(applicationKey)) {
        // A bad key also switches off a service that an earlier call had started.
        started_ = false;
        log("analytics: the application key is not 20 upper-case letters and digits, analytics stays off");
        return false;
    }
    started_ = true;
    return true;
}

bool Analytics::logEvent(std::string_view name) {
    if (!started_ || !clock_) return false;
    const std::string line = timestamp(clock_()) + " " + oneLine(name) + "\n";
    std::error_code ec;
    // The error is not looked at here: if the directory is missing, opening the file fails and
    // reports it.
    fs::create_directories(dir_, ec);
    const fs::path path = logPath();
    // O_APPEND puts each line at the end in one write, even with a second game running.
    // Never blocks on a FIFO or device in the file's place.
    std::string why;
    const int fd = openRegular(path, O_WRONLY | O_CREAT | O_APPEND, why, 0644);
    bool ok = fd >= 0 && writeAll(fd, line);
    // Saved before close(), which may overwrite errno.
    const int err = errno;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    // The flag is never reset, so later failures show only in the return value.
    if (!ok && !writeFailureLogged_) {
        writeFailureLogged_ = true;
        log("analytics: cannot write " + (fd < 0 ? why : path.string() + ": " + std::strerror(err)));
    }
    return ok;
}

}  // namespace qh
