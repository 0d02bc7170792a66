#include "engine/sdl/logFile.h"

#include <string>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <system_error>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"

namespace qh {

namespace fs = std::filesystem;

LogFile::LogFile(const fs::path& dir, std::uintmax_t limitBytes)
    : path_(dir / kName), previous_(dir / (std::string(kName) + ".1")), limit_(limitBytes) {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    if (!ec && size >= limit_) rotate();
    open();
    if (!file_) return;
    sink_ = addLogSink([this](std::string_view line) { write(line); });
}

LogFile::~LogFile() {
    if (sink_) removeLogSink(sink_);
    if (file_) std::fclose(file_);
}

void LogFile::open() {
    // A FIFO or a device in the log's place is refused at once: opening one for writing would
    // block the game until something reads it.
    std::string why;
    const int fd = openRegular(path_, O_WRONLY | O_CREAT | O_APPEND, why, 0600);
    file_ = fd >= 0 ? ::fdopen(fd, "ab") : nullptr;
    if (!file_) {
        if (fd >= 0) ::close(fd);
        // Not through log(): that would come back here.
        std::fprintf(stderr, "cannot write the log file %s%s%s\n", path_.c_str(), why.empty() ? "" : ": ",
                     why.c_str());
        return;
    }
    std::error_code ec;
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
    for (char& c : clean)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
    clean += '\n';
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
