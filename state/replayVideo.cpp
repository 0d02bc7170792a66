/*
 * Makes a video of a replay by running the game's executable as a child process, one at a time.
 * start() prepares a scratch folder, spawns the child and sets a repeating timer; poll() asks
 * after the child without blocking, and once it has exited cleans up and reports through the
 * callback. child_ is the state both share: above zero means a video is in the making, and start()
 * then refuses.
 */
#include "state/replayVideo.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

extern char** environ;

namespace qh {

namespace fs = std::filesystem;

ReplayVideo::ReplayVideo(Engine& engine, std::string resources, std::string program)
    : engine_(engine), resources_(std::move(resources)), program_(std::move(program)) {}

ReplayVideo::~ReplayVideo() {
    if (timer_) engine_.timers.cancel(timer_);
    if (child_ > 0) {
        // The game is closing: the half-made video is of no use.
        kill(child_, SIGTERM);
        int status = 0;
        // Waits until the child is gone, so it cannot still be writing when the file is removed,
        // and leaves no zombie behind.
        waitpid(child_, &status, 0);
        std::error_code ec;
        fs::remove(out_, ec);
    }
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
}

bool ReplayVideo::start(const fs::path& replay, const fs::path& out, Done done) {
    if (busy()) return false;
    std::error_code ec;
    fs::create_directories(out.parent_path(), ec);
    // The child keeps its log and lock in a folder of its own, never in the player's.
    std::string tmpl = (fs::temp_directory_path(ec) / "quillhaven-video-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so tmpl must be a writable string; afterwards it
    // holds the real folder name.
    if (!mkdtemp(tmpl.data())) {
        log(std::string("video: no scratch folder: ") + std::strerror(errno));
        return false;
    }
    scratch_ = tmpl;
    std::vector<std::string> args{program_, "--replay", replay.string(), "--video", out.string(), "--headless",
                                  "--data-dir", (scratch_ / "docs").string()};
    if (!resources_.empty()) {
        args.push_back("--resources");
        args.push_back(resources_);
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must be complete by now: a later
    // push_back could move them.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        log("video: cannot start " + program_ + ": " + std::strerror(rc));
        fs::remove_all(scratch_, ec);
        scratch_.clear();
        return false;
    }
    child_ = pid;
    out_ = out;
    done_ = std::move(done);
    log("video: making " + out.string() + " from " + replay.string());
    timer_ = engine_.timers.performWithDelay(kPollMs, [this](const TimerEvent&) { poll(); }, 0);
    return true;
}

void ReplayVideo::poll() {
    int status = 0;
    const pid_t r = waitpid(child_, &status, WNOHANG);
    if (r == 0) return;  // still at work
    engine_.timers.cancel(timer_);
    timer_ = 0;
    // busy() is false from here on, which lets the callback below call start().
    child_ = -1;
    std::error_code ec;
    const bool ok = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::is_regular_file(out_, ec);
    log(ok ? "video: " + out_.string() + " is ready" : "video: making " + out_.string() + " failed");
    fs::remove_all(scratch_, ec);
    scratch_.clear();
    // Called last: the callback may start the next video.
    if (auto done = std::move(done_)) done(ok, out_);
}

}  // namespace qh
