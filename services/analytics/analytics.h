#pragma once

// Our local analytics service: started once with the game's application key, it appends every
// event to "analytics.log" in the documents directory, one line each:
//   2013-06-15T12:34:56.789Z Android enUS
// The time comes from the clock the owner hands in, so a test decides what "now" is.
//
// A key of the wrong form leaves the service off for the run: events are dropped, and one log
// line says why. The key itself is never written anywhere.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qh {

class Analytics {
public:
    static constexpr const char* kFileName = "analytics.log";
    static constexpr size_t kKeyLength = 20;

    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    Analytics(std::filesystem::path documentsDir, WallClock clock);

    // 20 upper-case letters (A to Z) and digits, nothing else.
    static bool isValidKey(std::string_view key);
    // "2013-06-15T12:34:56.789Z", in UTC.
    static std::string timestamp(std::chrono::system_clock::time_point t);

    // True when the key has the right form and the service is on.
    bool init(std::string_view applicationKey);
    bool started() const { return started_; }

    // Appends one line; false when the service is off or the line could not be written.
    bool logEvent(std::string_view name);

    std::filesystem::path logPath() const { return dir_ / kFileName; }

private:
    std::filesystem::path dir_;
    WallClock clock_;
    bool started_ = false;
    bool writeFailureLogged_ = false;  // a full disk should not flood the log, one line will do
};

}  // namespace qh
