/*
 * Hands each log line to standard error, the registered sinks and the live LogCapture objects, all
 * kept in one shared state behind a single mutex.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace qh {

namespace {
struct Sinks {
    std::mutex mutex;
    std::vector<std::pair<int, std::function<void(std::string_view)>>> sinks;
    std::vector<LogCapture*> captures;
    int nextId = 1;
    bool toStderr = true;
};
// Built on first use, so a call made while other statics are still being constructed finds it
// ready.
Sinks& sinks() {
    static Sinks s;
    return s;
}
}  // namespace

void log(std::string_view line) {
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    // Sinks run with the mutex held: a sink must not call log() or add or remove sinks, since one
    // thread cannot take a std::mutex twice.
    for (auto& [id, fn] : s.sinks) fn(line);
    for (LogCapture* c : s.captures) c->lines_.emplace_back(line);
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(sinks().mutex);
    sinks().captures.push_back(this);
}

// Unlisting here keeps log() from writing through a pointer to a dead capture.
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
    // Ids only count up, so removing an old id cannot hit a newer sink.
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
