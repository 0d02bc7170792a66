#include "engine/sdl/sdlSystem.h"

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

}  // namespace
}  // namespace qh::test
