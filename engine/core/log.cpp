/*
 * Sends each line to stderr, the attached sinks and the live captures, after cutting it to length.
 * One shared record holds these destinations, and its mutex guards every change to them as well as
 * each delivery, so lines from several threads never interleave. Registering and unregistering
 * take the same lock.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace qh {

namespace {
struct Sinks {
    std::mutex mutex;
    std::vector<std::pair<int, std::function<void(std::string_view)>>> sinks;
    std::vector<LogCapture*> captures;
    int nextId = 1;
    bool toStderr = true;
};
Sinks& sinks() {
    static Sinks s;
    return s;
}
}  // namespace

namespace {
// Where a cut at `at` keeps whole UTF-8 characters.
size_t charBoundary(std::string_view text, size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    // UTF-8 continuation bytes look like 10xxxxxx, so the loop backs up to a lead byte: a cut at 5
    // inside a character held in bytes 4 and 5 becomes 4.
    return at;
}
}  // namespace

std::string clipOutside(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    return std::string(text.substr(0, charBoundary(text, limit))) + "...";
}

void log(std::string_view line) {
    std::string clipped;
    if (line.size() > kMaxLogLine) {
        const size_t keep = charBoundary(line, kMaxLogLine);
        clipped = std::string(line.substr(0, keep)) + "... (" + std::to_string(line.size() - keep) + " bytes more)";
        // The view now points into clipped, which is declared outside the block so that it lives
        // until delivery ends.
        line = clipped;
    }
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    // Sinks run with the mutex held, so a sink must not call log() or add or remove sinks:
    // std::mutex is not recursive.
    for (auto& [id, fn] : s.sinks) fn(line);
    for (LogCapture* c : s.captures) c->lines_.emplace_back(line);
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(sinks().mutex);
    sinks().captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(sinks().mutex);
    auto& c = sinks().captures;
    std::erase(c, this);
}

bool LogCapture::contains(std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

int addLogSink(std::function<void(std::string_view)> sink) {
    std::lock_guard<std::mutex> lock(sinks().mutex);
    const int id = sinks().nextId++;
    sinks().sinks.emplace_back(id, std::move(sink));
    return id;
}

void removeLogSink(int id) {
    std::lock_guard<std::mutex> lock(sinks().mutex);
    std::erase_if(sinks().sinks, [id](const auto& p) { return p.first == id; });
}

void setLogToStderr(bool on) {
    std::lock_guard<std::mutex> lock(sinks().mutex);
    sinks().toStderr = on;
}

}  // namespace qh
