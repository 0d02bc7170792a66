#include "engine/sdl/videoEncoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

extern char** environ;

namespace qh {

namespace {
constexpr int kPipeBytes = 1 << 20;
}  // namespace

VideoEncoder::~VideoEncoder() {
    if (child_ > 0) finish();
}

bool VideoEncoder::start(const std::string& file, int w, int h, int fps, const std::string& program) {
    if (w <= 0 || h <= 0 || (w % 2) || (h % 2)) {
        log("video: the frame must have an even size, not " + std::to_string(w) + "x" + std::to_string(h));
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        log(std::string("video: no pipe for ffmpeg: ") + std::strerror(errno));
        return false;
    }
    // A frame is 2 MB or more and a pipe holds 64 KB: every 64 KB of it wakes ffmpeg once. The
    // largest pipe an unprivileged process may have (1 MB unless the system says otherwise)
    // wakes it a sixteenth as often; where the system allows less, the pipe stays as it is.
    fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
    // A writer whose reader has gone gets EPIPE from write(), not a signal that ends the game.
    signal(SIGPIPE, SIG_IGN);
    const std::string size = std::to_string(w) + "x" + std::to_string(h), rate = std::to_string(fps);
    std::vector<std::string> args{program, "-hide_banner", "-loglevel", "error", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "rgba", "-s", size, "-r", rate, "-i", "-",
                                  "-an", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
                                  // x264 starts one and a half threads a core by default; at this
                                  // picture size their hand-overs cost more than they bring (the
                                  // 121-s replay on 15 cores: 12.5 s and 23 s of CPU with 4
                                  // threads, 14.6 s and 32 s with the default).
                                  "-threads", "4",
                                  "-pix_fmt", "yuv420p", "-movflags", "+faststart", file};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        log("video: cannot start " + program + " (" + std::strerror(rc) + "); install ffmpeg to make videos");
        return false;
    }
    child_ = pid;
    pipe_ = fds[1];
    w_ = w;
    h_ = h;
    frames_ = 0;
    return true;
}

bool VideoEncoder::write(const std::vector<uint8_t>& rgba) {
    if (rgba.size() != static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4) return false;
    return write(rgba.data());
}

bool VideoEncoder::write(const uint8_t* rgba) {
    if (pipe_ < 0 || !rgba) return false;
    const size_t size = static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(pipe_, rgba + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            log(std::string("video: ffmpeg stopped taking frames: ") + std::strerror(errno));
            close(pipe_);
            pipe_ = -1;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ++frames_;
    return true;
}

bool VideoEncoder::finish() {
    // The close must come before the wait: the child reads until end of input, so the two would
    // otherwise wait for each other.
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
    if (child_ <= 0) return false;
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) log("video: ffmpeg failed (status " + std::to_string(status) + ")");
    return ok;
}

}  // namespace qh
