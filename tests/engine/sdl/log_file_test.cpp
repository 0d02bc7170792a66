/*
 * Opens LogFile on fresh temporary folders and reads the files back to check what lands on disk.
 * Lines arrive through log() while a LogFile is alive, or straight through its write() where the
 * exact byte count matters. The first two tests keep the LogFile in an inner block, so it is gone
 * before the final comparison.
 */
#include "engine/sdl/LogFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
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
        // The newline and the escape byte each come out as '?', while the printable "[31m" stays
        // as it is.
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
    // The second rotation replaced the 200-byte file that the first one had put here, so only one
    // older file is kept.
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

}  // namespace
}  // namespace qh::test
