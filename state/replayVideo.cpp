#include "state/replayVideo.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/sdl/sdlSystem.h"

namespace qh {

namespace fs = std::filesystem;

ReplayVideo::ReplayVideo(Engine& engine, std::string resources, std::string program)
    : engine_(engine), resources_(std::move(resources)), program_(std::move(program)) {}

ReplayVideo::~ReplayVideo() {
    if (timer_) engine_.timers.cancel(timer_);
    if (child_ > 0) {
        // The game is closing: the child stops at once on this, stops its encoder and removes its
        // half-made file (the one at the video's name, if any, was never touched).
        kill(child_, SIGTERM);
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
}

bool ReplayVideo::start(const fs::path& replay, const fs::path& out, Done done) {
    if (busy()) return false;
    std::error_code ec;
    fs::create_directories(out.parent_path(), ec);
    // The child keeps its log and lock in a folder of its own, never in the player's.
    // Named after this game's pid, so a start after a kill clears it (SdlSystem).
    std::string tmpl = (fs::temp_directory_path(ec) /
                        (SdlSystem::kVideoFolderPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) {
        log(std::string("video: no scratch folder: ") + std::strerror(errno));
        return false;
    }
    scratch_ = tmpl;
    // --force: making the video of a replay again replaces the one made before, and only once the
    // new one is whole.
    std::vector<std::string> args{program_, "--replay", replay.string(), "--video", out.string(), "--force",
                                  "--headless", "--data-dir", (scratch_ / "docs").string()};
    if (!resources_.empty()) {
        args.push_back("--resources");
        args.push_back(resources_);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child goes with the game: should the game be killed, the kernel sends the child the
    // SIGTERM that stops it, so no encoder goes on writing into the player's videos/ for nobody.
    // Between fork and exec only calls that are safe in a copy of a threaded process.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
        execv(program_.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) {
        log("video: cannot start " + program_ + ": " + std::strerror(errno));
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
