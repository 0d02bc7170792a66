#pragma once
// replayVideo: "save as video" from inside the game. The game starts itself once more as a child
// process (quillhaven --replay FILE --video OUT --headless, in a documents folder of its own), so
// the drawing and the encoding run beside the game and never hold up its frames; a timer asks
// after the child until it is done and then says how it went.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/timers.h"

namespace qh {

class Engine;

class ReplayVideo {
public:
    static constexpr int64_t kPollMs = 200;

    // program: the game's executable (this very process's by default); resources: the folder
    // of its data, handed on to the child.
    ReplayVideo(Engine& engine, std::string resources, std::string program = "/proc/self/exe");
    ~ReplayVideo();
    ReplayVideo(const ReplayVideo&) = delete;
    ReplayVideo& operator=(const ReplayVideo&) = delete;

    using Done = std::function<void(bool ok, const std::filesystem::path& video)>;
    // Starts making `out` from `replay`; false (nothing started) while another is being made or
    // when the child cannot be started.
    bool start(const std::filesystem::path& replay, const std::filesystem::path& out, Done done);
    bool busy() const { return child_ > 0; }
    void setProgram(std::string program) { program_ = std::move(program); }

private:
    void poll();

    Engine& engine_;
    std::string resources_, program_;
    pid_t child_ = -1;
    std::filesystem::path out_, scratch_;
    Done done_;
    TimerId timer_ = 0;
};

}  // namespace qh
