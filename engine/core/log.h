#pragma once
// Plain log lines, without levels, as the game writes them ("Network error!"). Logging is the
// one process-wide thing: every line goes to stderr and to the sinks that are attached (the log
// file of the desktop build, a test that wants to read what was said).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// A line longer than kMaxLogLine is cut there (at a character boundary) and says how much was
// left out: no answer from outside can blow the log past its rotation in one line.
inline constexpr size_t kMaxLogLine = 1000;
void log(std::string_view line);

// Text from outside (an answer's body, a page, a header) as a log line may quote it: at most
// `limit` bytes, cut at a character boundary, with "..." when cut.
inline constexpr size_t kMaxQuotedBytes = 500;
std::string clipOutside(std::string_view text, size_t limit = kMaxQuotedBytes);

// While alive, receives every line logged on any thread (in order). Nested captures all see them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    friend void log(std::string_view line);
    std::vector<std::string> lines_;
};

// Extra sink for the desktop build's log file; returns an id to detach it.
int addLogSink(std::function<void(std::string_view)> sink);
void removeLogSink(int id);
// Whether lines also go to stderr (headless test runs may silence it).
void setLogToStderr(bool on);

}  // namespace qh
