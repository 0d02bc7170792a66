#include "engine/sdl/logFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sstream>

#include "engine/core/log.h"
#include "sdl_fixture.h"

namespace qh::test {
namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogFile, EveryLineReachesTheFileOneLineEachWithoutControlCharacters) {
    TempDir t;
    {
        LogFile f(t.path);
        ASSERT_TRUE(f.ok());
        log("Network error!");
        log("open url: http://x/\nforged line\x1b[31m");
    }
    log("after the file closed");
    EXPECT_EQ(slurp(t.path / "quillhaven.log"), "Network error!\nopen url: http://x/?forged line?[31m\n");
}

TEST(LogFile, AFullFileBecomesThePreviousOneAtStartAndDuringTheRun) {
    TempDir t;
    t.write("quillhaven.log", std::string(200, 'a') + "\n");
    t.write("quillhaven.log.1", "the oldest run\n");
    {
        LogFile f(t.path, 100);  // full already: rotated before the first line
        f.write("one");
        EXPECT_EQ(slurp(t.path / "quillhaven.log.1"), std::string(200, 'a') + "\n");
        EXPECT_EQ(slurp(t.path / "quillhaven.log"), "one\n");
        // 4 + 96 bytes fill it; the next line starts a new file, the full one goes aside.
        f.write(std::string(95, 'b'));
        f.write("two");
    }
    EXPECT_EQ(slurp(t.path / "quillhaven.log"), "two\n");
    EXPECT_EQ(slurp(t.path / "quillhaven.log.1"), "one\n" + std::string(95, 'b') + "\n");
    EXPECT_FALSE(fs::exists(t.path / "quillhaven.log.2"));
}

TEST(LogFile, AFolderThatCannotTakeTheFileLeavesTheLogOnStderr) {
    TempDir t;
    t.write("quillhaven.log/blocker", "a folder where the file should be");
    LogFile f(t.path);
    EXPECT_FALSE(f.ok());
    log("still said");  // must not crash nor throw
}

// A FIFO in the log's place would block the game in open() until something read it: it is
// refused at once and the log goes to stderr only.
TEST(LogFile, AFifoInTheLogsPlaceIsRefusedWithoutBlocking) {
    TempDir t;
    ASSERT_EQ(::mkfifo((t.path / "quillhaven.log").c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    LogFile f(t.path);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(f.ok());
    EXPECT_NE(said.find("a FIFO"), std::string::npos) << said;
    log("still said");
}

// However long a line is logged, the file gets a clipped one that says how much was left out.
TEST(LogFile, AHugeLineIsClippedBeforeItReachesTheFile) {
    TempDir t;
    {
        LogFile f(t.path);
        ASSERT_TRUE(f.ok());
        log("Twitter error:" + std::string(8u << 20, 'x'));
    }
    const std::string text = slurp(t.path / "quillhaven.log");
    EXPECT_LE(text.size(), kMaxLogLine + 100);
    EXPECT_NE(text.find("bytes more)"), std::string::npos);
    EXPECT_FALSE(fs::exists(t.path / "quillhaven.log.1"));
}

}  // namespace
}  // namespace qh::test
