// The file a long job makes under a name the player gives (a replay's video, --video OUT): what
// is at the name is looked at without following a link, the job writes beside it, and only a
// whole file takes the name. Then the game's own --video and --replay runs: refused names, and
// SIGTERM or SIGINT ending them at once with nothing left behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/files/outputFile.h"
#include "tests/support/tempDir.h"

namespace qh {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Everything in the folder but the names given.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OutputFile, WhatIsAtTheNameDecidesAndOnlyAWholeFileTakesIt) {
    const struct Case {
        const char* what;
        const char* at;  // what is at OUT before: "", "file", "link", "dangling", "fifo", "folder", "device"
        bool replace;
        const char* refused;  // a fragment of the one line, or nullptr when it goes ahead
    } cases[] = {
        {"nothing there", "", false, nullptr},
        {"a file, not asked to replace", "file", false, "--force replaces it"},
        {"a file, asked to replace", "file", true, nullptr},
        {"a link, not asked", "link", false, "is a link"},
        {"a link, asked: the link goes, its target stays", "link", true, nullptr},
        {"a dangling link, asked", "dangling", true, nullptr},
        {"a FIFO, even asked", "fifo", true, "a FIFO"},
        {"a folder, even asked", "folder", true, "a folder"},
        {"a link to a device, not asked", "device", false, "is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dirFolder{"outfile"};
        const fs::path& dir = dirFolder.path;
        const fs::path out = dir / "game.mp4", target = dir / "elsewhere.txt";
        put(target, "the link's target");
        const std::string at = c.at;
        if (at == "file") put(out, "an older video");
        if (at == "link") fs::create_symlink(target, out);
        if (at == "dangling") fs::create_symlink(dir / "nothing", out);
        if (at == "fifo") {
            ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
        }
        if (at == "folder") fs::create_directory(out);
        if (at == "device") fs::create_symlink("/dev/null", out);
        std::string why;
        auto file = OutputFile::prepare(out, c.replace, why);
        if (c.refused) {
            EXPECT_FALSE(file);
            EXPECT_NE(why.find(c.refused), std::string::npos) << why;
            EXPECT_EQ(why.find('\n'), std::string::npos);
            EXPECT_EQ(namesIn(dir).size(), at.empty() ? 1u : 2u) << "a refused name left a file behind";
        } else {
            ASSERT_TRUE(file) << why;
            EXPECT_EQ(file->temporary().parent_path(), dir) << "not beside its name";
            EXPECT_EQ(file->temporary().extension(), ".mp4") << "the encoder tells the kind by the ending";
            put(file->temporary(), "the new video");
            if (at == "file") {
                EXPECT_EQ(readAll(out), "an older video") << "the name changed before the end";
            }
            ASSERT_TRUE(file->commit(why)) << why;
            EXPECT_FALSE(fs::is_symlink(out));
            EXPECT_EQ(readAll(out), "the new video");
            EXPECT_EQ(readAll(target), "the link's target") << "a link was followed";
            EXPECT_FALSE(fs::exists(file->temporary()));
        }
        fs::remove_all(dir);
    }
    // A name like an option, and a job that stops half-way: nothing is ever at the name.
    const TempDir dirFolder{"outfile"};
    const fs::path& dir = dirFolder.path;
    std::string why;
    EXPECT_FALSE(OutputFile::prepare(dir / "-version", true, why));
    EXPECT_NE(why.find("looks like an option"), std::string::npos) << why;
    {
        auto file = OutputFile::prepare(dir / "cut.mp4", false, why);
        ASSERT_TRUE(file) << why;
        put(file->temporary(), "half a vid");
    }
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{}) << "a job that never finished left its file";
    // One that was killed (its pid is gone) is cleared by the next job for the same name.
    const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0) _exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }();
    put(dir / (".cut.mp4." + std::to_string(gone) + ".Ab12Cd.mp4"), "killed half-way");
    put(dir / (".cut.mp4." + std::to_string(::getpid()) + ".Ab12Ce.mp4"), "a job still running");
    {
        auto file = OutputFile::prepare(dir / "cut.mp4", false, why);
        ASSERT_TRUE(file) << why;
        ASSERT_TRUE(file->commit(why));
    }
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{".cut.mp4." + std::to_string(::getpid()) + ".Ab12Ce.mp4",
                                                      "cut.mp4"}));
    fs::remove_all(dir);
}

// --- the game's own runs ---------------------------------------------------------------------

fs::path gameBinary() {
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {};
    return fs::path(self).parent_path() / "quillhaven";
}

struct Child {
    pid_t pid = -1;
    int out = -1;  // its stdout and stderr
};

// The game with these arguments, its output into a pipe the test reads; `env` added to the
// test's own environment.
Child start(const std::vector<std::string>& args, const std::vector<std::string>& env, int pipeSize = 0,
            bool fillPipe = false) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    if (pipeSize) ::fcntl(fds[0], F_SETPIPE_SZ, pipeSize);
    if (fillPipe) {
        // Full before the game writes a byte: its first line blocks until the test reads.
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        const std::string filler(65536, '.');
        while (::write(fds[1], filler.data(), filler.size()) > 0) {
        }
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        const int fl = ::fcntl(2, F_GETFL);
        ::fcntl(2, F_SETFL, fl & ~O_NONBLOCK);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        const std::string game = gameBinary().string();
        argv.push_back(const_cast<char*>(game.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(game.c_str(), argv.data());
        _exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads the child's output to its end and its exit.
std::pair<std::string, int> finish(Child& c) {
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(c.out, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) said.append(buf, static_cast<size_t>(n));
    ::close(c.out);
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {said, status};
}

std::string lastLine(std::string said) {
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return said.substr(said.rfind('\n') + 1);
}

// A stand-in for ffmpeg that takes the frames' pipe and never reads it, as a stuck encoder does:
// it writes the start of a video into its output file, says its pid, and waits.
fs::path stuckEncoder(const fs::path& dir) {
    fs::create_directories(dir / "bin");
    const fs::path script = dir / "bin" / "ffmpeg";
    put(script,
        "#!/bin/sh\n"
        "for last; do :; done\n"
        "printf 'the first bytes of a video' > \"${last#file:}\"\n"
        "echo $$ > \"" + (dir / "encoder.pid").string() + "\"\n"
        "exec sleep 600\n");
    fs::permissions(script, fs::perms::owner_all);
    return dir / "bin";
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

// Polls for what a child process does next (no fixed wait: it goes on as soon as it is there).
template <class F>
bool eventually(F done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(VideoRun, ANameThatIsNoPlaceForAVideoIsRefusedWithOneLine) {
    if (!fs::exists(gameBinary())) GTEST_SKIP() << "no game binary beside the tests";
    const TempDir dirFolder{"videoname"};
    const fs::path& dir = dirFolder.path;
    const std::string replay = std::string(QH_SOURCE_DIR) + "/tests/replays/classic-bot.qhreplay";
    ASSERT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
    put(dir / "there.mp4", "an older video");
    put(dir / "target", "the link's target");
    fs::create_symlink(dir / "target", dir / "link.mp4");
    const struct Case {
        const char* what;
        std::string out;
        const char* says;
    } cases[] = {
        {"a FIFO (it blocked for ever)", (dir / "fifo.mp4").string(), "a FIFO"},
        {"a device", "/dev/null", "a device"},
        {"an option's name (ffmpeg took it for one)", "-version", "looks like an option"},
        {"an existing file (it was overwritten)", (dir / "there.mp4").string(), "--force replaces it"},
        {"a link (its target was overwritten)", (dir / "link.mp4").string(), "is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Child child = start({"--replay", replay, "--video", c.out, "--data-dir", (dir / "docs").string()},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        const auto [said, status] = finish(child);
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), 2) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    EXPECT_EQ(readAll(dir / "there.mp4"), "an older video");
    EXPECT_EQ(readAll(dir / "target"), "the link's target");
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.mp4"));
    EXPECT_FALSE(fs::exists(dir / "docs" / "settings.json"));
    fs::remove_all(dir);
}

// SIGTERM or SIGINT in the middle of an export whose encoder is stuck: the run ends at once with
// one line, the encoder is stopped, and nothing is left at OUT or beside it.
TEST(VideoRun, ASignalEndsAnExportAtOnceAndLeavesNoFile) {
    if (!fs::exists(gameBinary())) GTEST_SKIP() << "no game binary beside the tests";
    const std::string replay = std::string(QH_SOURCE_DIR) + "/tests/replays/classic-bot.qhreplay";
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const TempDir dirFolder{"videosig"};
        const fs::path& dir = dirFolder.path;
        const fs::path bin = stuckEncoder(dir);
        fs::create_directories(dir / "out");
        const fs::path out = dir / "out" / "game.mp4";
        Child child = start({"--replay", replay, "--video", out.string(), "--data-dir", (dir / "docs").string()},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                             "PATH=" + bin.string() + ":" + (::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin")});
        // The encoder has started and written into the file beside OUT.
        ASSERT_TRUE(eventually([&] { return fs::exists(dir / "encoder.pid"); }));
        const pid_t encoder = std::stoi(readAll(dir / "encoder.pid"));
        ASSERT_TRUE(eventually([&] {
            for (const auto& e : fs::directory_iterator(dir / "out"))
                if (readAll(e.path()) == "the first bytes of a video") return true;
            return false;
        }));
        ::kill(child.pid, sig);
        const auto [said, status] = finish(child);
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << said;
        EXPECT_NE(lastLine(said).find("stopped by"), std::string::npos) << said;
        EXPECT_FALSE(running(encoder)) << "the encoder is still running";
        EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{}) << "the export left a file";
        fs::remove_all(dir);
    }
}

// The same for a headless check, stopped before its first step: the run says so in one line and
// writes no report.
TEST(VideoRun, ASignalEndsAHeadlessCheckAtOnce) {
    if (!fs::exists(gameBinary())) GTEST_SKIP() << "no game binary beside the tests";
    const std::string replay = std::string(QH_SOURCE_DIR) + "/tests/replays/classic-bot.qhreplay";
    const TempDir dirFolder{"checksig"};
    const fs::path& dir = dirFolder.path;
    // Its output goes into a pipe that is full: the game blocks on its first line, after it has
    // read the replay and before it checks it; the signal comes then, and the pipe is read.
    Child child = start({"--replay", replay, "--headless", "--data-dir", (dir / "docs").string(), "--report",
                         (dir / "report.json").string()},
                        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 4096, true);
    ASSERT_TRUE(eventually([&] {
        std::ifstream syscall("/proc/" + std::to_string(child.pid) + "/syscall");
        std::string number, fd;
        syscall >> number >> fd;
        return number == "1" && fd == "0x2";  // write(2, ...), blocked
    }));
    ::kill(child.pid, SIGTERM);
    auto [said, status] = finish(child);
    said = said.substr(said.find_first_not_of('.'));
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << said;
    EXPECT_NE(lastLine(said).find("the check was stopped by"), std::string::npos) << said;
    EXPECT_EQ(said.find("the same result as recorded"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "report.json"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qh
