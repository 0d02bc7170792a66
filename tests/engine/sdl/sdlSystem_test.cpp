#include "engine/sdl/sdlSystem.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "sdl_fixture.h"

namespace qh::test {
namespace {

TEST(SdlSystem, LocaleStringsGiveLanguageAndCountry) {
    struct Case {
        const char* locale;
        const char* lang;
        const char* country;
    } cases[] = {
        {"pl_PL.UTF-8", "pl", "PL"}, {"en_US", "en", "US"},   {"de", "de", ""},      {"sr_RS@latin", "sr", "RS"},
        {"pt-br", "pt", "BR"},       {"C", "", ""},           {"POSIX", "", ""},     {"C.UTF-8", "", ""},
        {"", "", ""},                {"x", "", ""},           {"en_USA", "en", ""},  {"fil_PH", "fil", "PH"},
    };
    for (const Case& c : cases) {
        auto [lang, country] = SdlSystem::parseLocale(c.locale);
        EXPECT_EQ(lang, c.lang) << c.locale;
        EXPECT_EQ(country, c.country) << c.locale;
    }
}

TEST(SdlSystem, DocumentsFollowTheXdgRuleAndNeverTheWorkingFolder) {
    struct Case {
        const char *xdg, *home, *account;
        std::string dir;
    } cases[] = {
        {"/data", "/home/a", "/home/b", "/data/quillhaven"},
        // A relative XDG_DATA_HOME is invalid by the XDG rule and is ignored.
        {"rel/data", "/home/a", "/home/b", "/home/a/.local/share/quillhaven"},
        {nullptr, "/home/a", nullptr, "/home/a/.local/share/quillhaven"},
        // No HOME (a service, a cron job): the account's own home folder.
        {"", "", "/home/b", "/home/b/.local/share/quillhaven"},
        {nullptr, "rel/home", "/home/b", "/home/b/.local/share/quillhaven"},
        // Nothing absolute anywhere: no folder, never one below the working folder.
        {"", "", "", ""},
        {"data", "home", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlSystem::defaultDocumentsDir(c.xdg, c.home, c.account), c.dir)
            << (c.xdg ? c.xdg : "null") << " " << (c.home ? c.home : "null");
}

TEST(SdlSystem, ResourcesAreFoundBesideTheExecutableOrAboveIt) {
    TempDir t;
    const fs::path root = t.path;
    fs::create_directories(root / "game" / "graph");
    fs::create_directories(root / "game" / "build" / "release");
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(root / "prefix" / "share" / "quillhaven" / "graph");
    fs::create_directories(root / "bare" / "bin");
    // Build folders outside the tree, each with the marker that names its source tree.
    const auto marked = [&](const std::string& name, const std::string& line) {
        fs::create_directories(root / name);
        std::ofstream(root / name / SdlSystem::kSourceTreeMarker) << line << "\n";
    };
    marked("out-of-tree", (root / "game").string());
    marked("moved-source", (root / "gone").string());   // the tree is not there any more
    marked("relative", "game");                          // only an absolute folder counts
    struct Case {
        fs::path exeDir;
        std::string found;
    } cases[] = {
        {root / "game", (root / "game").string()},                          // beside it
        {root / "game" / "build", (root / "game").string()},                // its parent
        {root / "game" / "build" / "release", (root / "game").string()},    // the build tree
        {root / "game" / "build" / "release" / "", (root / "game").string()},  // SDL's trailing slash
        {root / "prefix" / "bin", (root / "prefix" / "share" / "quillhaven").string()},  // installed
        {root / "bare" / "bin", ""},
        {root / "out-of-tree", (root / "game").string()},
        {root / "moved-source", ""},
        {root / "relative", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SdlSystem::findResourceDir(c.exeDir.string()), c.found) << c.exeDir;
    // What the start-up names when nothing is found: every folder it tried, the marked one too.
    const auto tried = SdlSystem::resourceCandidates((root / "moved-source").string());
    EXPECT_NE(std::find(tried.begin(), tried.end(), (root / "gone").string()), tried.end());
    EXPECT_NE(std::find(tried.begin(), tried.end(), (root / "moved-source").string()), tried.end());
    EXPECT_TRUE(SdlSystem::resourceCandidates("").empty());
}

TEST(SdlSystem, HeadlessOpenUrlOnlyLogsAndOverridesApply) {
    TempDir t;
    SdlSystem system;
    EXPECT_EQ(system.platformName(), "Linux");
    EXPECT_FALSE(system.language().empty());
    EXPECT_FALSE(system.country().empty());
    system.setHeadless(true);
    LogCapture logged;
    system.openUrl("https://example.org/a b?c=1&d='x'");
    EXPECT_TRUE(logged.contains("open url: https://example.org/a b?c=1&d='x'"));

    // A documents folder that does not exist yet is made, so the first save can go there.
    const std::string docs = (t.path / "new" / "docs").string();
    system.setDocumentsDir(docs);
    EXPECT_EQ(system.documentsDir(), docs);
    EXPECT_TRUE(fs::is_directory(docs));
    system.setResourceDir("/opt/quillhaven");
    EXPECT_EQ(system.resourceDir(), "/opt/quillhaven");

    EXPECT_FALSE(system.exitRequested());
    system.exitApp();
    EXPECT_TRUE(system.exitRequested());
}

// A run killed before its end leaves its private temporary folder behind; the next start clears
// those of runs that are gone, and nothing else.
TEST(SdlSystem, TheNextStartClearsTheTemporaryFoldersOfKilledRuns) {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("qh_tmpfolders_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0) _exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }();
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
    auto folder = [&](const std::string& name, bool withFile) {
        fs::create_directories(base / name);
        if (withFile) std::ofstream(base / name / "something") << "x";
    };
    const struct Case {
        std::string name;
        bool withFile, cleared;
    } cases[] = {
        {"quillhaven-" + dead + "-a1b2c3", false, true},          // a killed run's own, empty
        {"quillhaven-" + dead + "-d4e5f6", true, false},          // not empty: not ours to judge
        {"quillhaven-video-" + dead + "-g7h8i9", true, true},     // a killed game's video scratch
        {"quillhaven-" + alive + "-j1k2l3", false, false},        // a run that is still there
        {"quillhaven-video-" + alive + "-m4n5o6", true, false},
        {"quillhaven-a1b2c3", false, false},                      // an older build's: no pid to ask
        {"quillhaven-" + dead + "-toolong1", false, false},       // not a name the game gives
        {"quillhaven-notapid-p7q8r9", false, false},
    };
    for (const Case& c : cases) folder(c.name, c.withFile);
    fs::create_symlink(base / ("quillhaven-" + dead + "-d4e5f6"), base / ("quillhaven-" + dead + "-s1s2s3"));

    // A game run killed at once: its folder is there, and it has its pid in the name.
    const pid_t run = ::fork();
    if (run == 0) {
        ::setenv("TMPDIR", base.c_str(), 1);
        SdlSystem system;
        for (;;) ::pause();
    }
    std::string runFolder;
    for (int i = 0; i < 2000 && runFolder.empty(); ++i) {
        for (const auto& e : fs::directory_iterator(base))
            if (e.path().filename().string().rfind("quillhaven-" + std::to_string(run) + "-", 0) == 0)
                runFolder = e.path().filename().string();
        if (runFolder.empty()) ::usleep(5000);
    }
    ::kill(run, SIGKILL);
    int status = 0;
    ::waitpid(run, &status, 0);
    ASSERT_FALSE(runFolder.empty()) << "the run made no folder of its own in " << base;
    ASSERT_TRUE(fs::is_directory(base / runFolder));

    SdlSystem::clearFoldersOfGoneRuns(base.string());
    EXPECT_FALSE(fs::exists(base / runFolder)) << "the killed run's folder stayed";
    for (const Case& c : cases) EXPECT_EQ(fs::exists(base / c.name), !c.cleared) << c.name;
    EXPECT_TRUE(fs::is_symlink(base / ("quillhaven-" + dead + "-s1s2s3"))) << "a link is no run's folder";
    fs::remove_all(base);
}

}  // namespace
}  // namespace qh::test
