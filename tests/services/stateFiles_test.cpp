// The documents folder shared by more than one process: the lock that keeps a second game off
// it, and the atomic writer's temporary files, which a save clears only once their game is gone.

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "childProcess.h"
#include "engine/core/log.h"
#include "engine/sdl/sdlSheets.h"
#include "services/config/config.h"
#include "services/files/atomicFile.h"
#include "services/files/folderLock.h"
#include "state/replay.h"
#include "state/save.h"
#include "tests/support/tempDir.h"

namespace qh {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A pid that certainly runs no game: a child that has ended and been reaped.
pid_t deadPid() {
    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(FolderLock, ASecondGameOnTheSameFolderIsRefusedAndSaysWhichHoldsIt) {
    const TempDir dirFolder{"lock"};
    const fs::path& dir = dirFolder.path;
    const TempDir otherFolder{"lock-other"};
    const fs::path& other = otherFolder.path;
    {
        FolderLock first(dir);
        ASSERT_TRUE(first.held()) << first.why();
        FolderLock second(dir);
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.busy());
        EXPECT_NE(second.why().find("already running"), std::string::npos) << second.why();
        EXPECT_NE(second.why().find(std::to_string(::getpid())), std::string::npos) << second.why();
        EXPECT_TRUE(FolderLock(other).held()) << "another folder is another game's";
    }
    EXPECT_TRUE(FolderLock(dir).held()) << "the lock outlived the game that held it";
    fs::remove_all(dir);
    fs::remove_all(other);
}

// kill -9 gives the lock code no chance to run: the kernel drops it, the file stays behind.
TEST(FolderLock, AKilledGameLeavesNothingThatBlocksTheNextStart) {
    const TempDir dirFolder{"lock-kill"};
    const fs::path& dir = dirFolder.path;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderLock mine(dir);
        const char c = mine.held() ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) _exit(2);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_FALSE(FolderLock(dir).held()) << "two games held one folder";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(fs::exists(dir / FolderLock::kFile));
    FolderLock next(dir);
    EXPECT_TRUE(next.held()) << next.why();
    ::close(ready[0]);
    ::close(ready[1]);
    fs::remove_all(dir);
}

// The game itself: while the folder is held it says so in one line and stops before it touches
// a file there.
TEST(FolderLock, TheGameStopsWithOneLineWhenItsFolderIsHeld) {
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const fs::path game = fs::path(self).parent_path() / "quillhaven";
    if (!fs::exists(game)) GTEST_SKIP() << "no game binary beside the tests";
    const TempDir dirFolder{"lock-game"};
    const fs::path& dir = dirFolder.path;
    FolderLock held(dir);
    ASSERT_TRUE(held.held());
    const std::string out = test::run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + game.string() +
                                      "' --headless --answer-alerts 1 --screenshot '" + (dir / "shot.png").string() +
                                      "' --data-dir '" + dir.string() + "' 2>&1; echo \"exit $?\"");
    EXPECT_NE(out.find("already running on " + dir.string()), std::string::npos) << out;
    EXPECT_NE(out.find("exit 3"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << "one line, then the exit status: " << out;
    EXPECT_FALSE(fs::exists(dir / "settings.json"));
    EXPECT_FALSE(fs::exists(dir / "quillhaven.log"));
    fs::remove_all(dir);
}

// A save clears what a killed save left, and only that: another running game's file in the
// middle of its own save stays.
// A documents folder that takes no writes (a read-only share, a finished player's archive): the
// game plays as before, with one line that says the folder could not be locked. Root writes
// anywhere, so as root the game runs without the capabilities that override a file's mode (it
// then meets the folder's mode as a player does, and still reaches a build that only root may
// read, such as one under /root); where they cannot be given up it runs as nobody.
namespace {
bool dropModeOverrides() {
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    // Out of the bounding set too: an exec as root would take them back from there.
    for (int cap : caps)
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : caps) {
        const auto bit = ~(1u << (cap % 32));
        data[cap / 32].effective &= bit;
        data[cap / 32].permitted &= bit;
        data[cap / 32].inheritable &= bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}
}  // namespace

TEST(FolderLock, AReadOnlyFolderWithoutALockFilePlaysWithOneLine) {
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const fs::path game = fs::path(self).parent_path() / "quillhaven";
    if (!fs::exists(game)) GTEST_SKIP() << "no game binary beside the tests";
    const TempDir baseFolder{"lock-ro"};
    const fs::path& base = baseFolder.path;
    const fs::path dir = base / "docs";
    fs::create_directories(dir);
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        if (::geteuid() == 0 && !dropModeOverrides() && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(120);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("HOME", dir.c_str(), 1);
        execl(game.c_str(), game.c_str(), "--headless", "--answer-alerts", "1", "--at", "3000", "--data-dir",
              dir.c_str(), static_cast<char*>(nullptr));
        _exit(121);
    }
    ::close(out[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    size_t lines = 0;
    for (size_t at = said.find("cannot lock " + dir.string()); at != std::string::npos;
         at = said.find("cannot lock " + dir.string(), at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_NE(said.find("nothing can be saved there anyway"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(dir)) << "a read-only folder got a file";
    // The lock itself, in this process: not held, not busy, read-only.
    if (::geteuid() != 0) {
        const FolderLock lock(dir);
        EXPECT_FALSE(lock.held());
        EXPECT_TRUE(lock.readOnly()) << lock.why();
    }
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(base);
}

TEST(AtomicWriter, ClearsOnlyTheTemporaryFilesOfGamesThatAreGone) {
    const TempDir dirFolder{"tmpfiles"};
    const fs::path& dir = dirFolder.path;
    const fs::path target = dir / "settings.json";
    auto make = [&](const std::string& name) {
        std::ofstream(dir / name) << "half a record";
        return dir / name;
    };
    const fs::path running = make(".settings.json." + std::to_string(::getppid()) + ".a1b2c3");
    const fs::path gone = make(".settings.json." + std::to_string(deadPid()) + ".d4e5f6");
    const fs::path oldStyleFresh = make(".settings.json.g7h8i9");
    const fs::path oldStyleStale = make(".settings.json.j0k1l2");
    fs::last_write_time(oldStyleStale, fs::file_time_type::clock::now() - std::chrono::hours(2));
    const fs::path otherTarget = make(".achievements.json." + std::to_string(deadPid()) + ".m3n4o5");

    ASSERT_TRUE(writeFileAtomically(target, "the record"));
    EXPECT_TRUE(fs::exists(running)) << "another running game's save in progress was deleted";
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(oldStyleFresh));
    EXPECT_FALSE(fs::exists(oldStyleStale));
    EXPECT_TRUE(fs::exists(otherTarget)) << "a save of one file cleared another file's";
    EXPECT_EQ(*readWholeFile(target), "the record");
    fs::remove_all(dir);
}


// Every file the game opens by name, planted as a link to a file of the kernel's, a device or a
// FIFO (a shared archive is enough to bring one): refused with one line naming it, nothing read.
// (/proc/self/pagemap reads as gigabytes; /dev/zero never ends; a FIFO blocks.)
TEST(OpenedByName, ALinkToTheKernelsFilesADeviceOrAFifoIsRefused) {
    const TempDir dirFolder{"byname"};
    const fs::path& dir = dirFolder.path;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct Opener {
        const char* what;
        const char* name;
        std::function<bool(const fs::path& dir)> reads;  // true when something was read
    } openers[] = {
        {"settings", "settings.json", [](const fs::path& d) { return Save(d).loadTable("settings.json").has_value(); }},
        {"achievements", "achievements.json",
         [](const fs::path& d) { return Save(d).loadTable1("achievements.json").has_value(); }},
        {"a replay", "game.qhreplay",
         [](const fs::path& d) {
             // Its reader gives the line to its caller, which says it (watching logs it, the
             // command line prints it).
             const auto read = readReplayFile(d / "game.qhreplay", buildVersion());
             if (!read.replay) log(read.error);
             return read.replay.has_value();
         }},
        {"the replays' list", "replays.json", [](const fs::path& d) { return readWholeFile(d / "replays.json").has_value(); }},
        {"the configuration", "quillhaven.conf",
         [](const fs::path& d) {
             const Config c = Config::load(d / "no-resources", d, [](const std::string&) { return std::nullopt; });
             return c.text("ad_server_base") != Config().text("ad_server_base");
         }},
        {"an atlas", "sheet.json",
         [](const fs::path& d) { return SdlSheetLoader(d.string()).loadSheet("sheet.png", "sheet.json") != nullptr; }},
        {"a picture", "picture.png", [](const fs::path& d) { return loadRgba((d / "picture.png").string()) != nullptr; }},
    };
    const struct Target {
        const char* what;
        fs::path path;
    } targets[] = {
        {"/proc/self/pagemap", "/proc/self/pagemap"},
        {"/proc/self/status", "/proc/self/status"},
        {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/mm/transparent_hugepage/enabled"},
        {"/dev/zero", "/dev/zero"},
        {"a FIFO", fifo},
    };
    for (const Target& t : targets) {
        std::error_code ec;
        if (!fs::exists(t.path, ec)) continue;  // a root without /sys
        for (const Opener& o : openers) {
            SCOPED_TRACE(std::string(o.what) + " linked to " + t.what);
            const fs::path link = dir / o.name;
            fs::remove(link, ec);
            fs::create_symlink(t.path, link);
            LogCapture said;
            EXPECT_FALSE(o.reads(dir));
            size_t lines = 0;
            for (const std::string& line : said.lines()) lines += line.find(link.string()) != std::string::npos;
            EXPECT_EQ(lines, 1u) << "the refusal is one line that names the file";
            fs::remove(link, ec);
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qh
