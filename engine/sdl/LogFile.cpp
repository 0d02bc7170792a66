/*
 * Appends each log line to a file through a log sink and flushes it. When the next line would pass
 * the size limit, the file is renamed over the single older copy and a new one is opened. If the
 * file cannot be opened at construction, no sink is added.
 */
#include "engine/sdl/LogFile.h"

#include <string>
#include <system_error>

#include "engine/core/Log.h"

namespace qh {

namespace fs = std::filesystem;

LogFile::LogFile(const fs::path& dir, std::uintmax_t limitBytes)
    : path_(dir / kName), previous_(dir / (std::string(kName) + ".1")), limit_(limitBytes) {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    // A file left at or over the limit by an earlier run is rotated before opening; a missing one
    // sets ec and is skipped.
    if (!ec && size >= limit_) rotate();
    open();
    if (!file_) return;
    sink_ = addLogSink([this](std::string_view line) { write(line); });
}

LogFile::~LogFile() {
    // The sink captures this object, so it is removed before the file is closed.
    if (sink_) removeLogSink(sink_);
    if (file_) std::fclose(file_);
}

void LogFile::open() {
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) {
        // Not through log(): that would come back here.
        std::fprintf(stderr, "cannot write the log file %s\n", path_.c_str());
        return;
    }
    std::error_code ec;
    // Appending continues an existing file, so its present size counts towards the limit.
    size_ = fs::file_size(path_, ec);
    if (ec) size_ = 0;
}

void LogFile::rotate() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ec;
    fs::rename(path_, previous_, ec);  // replaces the older one; a failure keeps appending here
}

void LogFile::write(std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::string clean(line);
    // Line breaks inside a message become question marks too, so one call writes exactly one line.
    for (char& c : clean)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
    clean += '\n';
    // With limit 1000 and size 990, nine characters plus the newline still fit, and ten rotate
    // first. An empty file takes even an oversized line.
    if (size_ > 0 && size_ + clean.size() > limit_) {
        rotate();
        open();
        if (!file_) return;
    }
    std::fwrite(clean.data(), 1, clean.size(), file_);
    std::fflush(file_);  // a crash must not take the last lines with it
    size_ += clean.size();
}

}  // namespace qh
