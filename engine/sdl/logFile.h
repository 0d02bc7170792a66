#pragma once
// The desktop build's log file: every log line also goes to "quillhaven.log" in the documents
// directory, so a player can send us what happened after the terminal is gone. The file is kept
// to a size: when it grows past the limit (at start-up or during a run) it becomes
// "quillhaven.log.1", replacing the one before, and a fresh file begins. Two files at most.
//
// Lines are written as they come, one per line: a control character inside one (a newline in
// an address read from outside) is written as '?', so no outside text can forge a line of its own.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace qh {

class LogFile {
public:
    static constexpr const char* kName = "quillhaven.log";
    static constexpr std::uintmax_t kDefaultLimit = 1024 * 1024;

    // Opens (appending) the log in dir and attaches it to the log. A file that cannot be opened is
    // reported on stderr, and the game goes on logging there only.
    explicit LogFile(const std::filesystem::path& dir, std::uintmax_t limitBytes = kDefaultLimit);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool ok() const { return file_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

    void write(std::string_view line);

private:
    void open();
    void rotate();

    std::filesystem::path path_, previous_;
    std::uintmax_t limit_;
    std::uintmax_t size_ = 0;
    std::FILE* file_ = nullptr;
    int sink_ = 0;
    std::mutex mutex_;
};

}  // namespace qh
