/*
 * Drives the command-line parser and the path check through three tables of cases. parseOptions
 * takes an argument list without the program's name and returns a ParsedOptions: ok() tells
 * whether the line was accepted, options holds the values and error the complaint.
 * checkOptionPaths then takes filled-in Options, as a second step, and returns a message that is
 * empty when the paths will do. Refusals are matched by a fragment of their message, so the
 * wording around the fragment is free to change.
 */
#include "engine/sdl/options.h"

#include <gtest/gtest.h>

#include <functional>

#include "sdl_fixture.h"

namespace qh {
namespace {

// A row tests only the fields its own predicate names, so a new option needs no change to the rows
// already here.
struct Good {
    std::vector<std::string> args;
    std::function<bool(const Options&)> check;
    // Printed when a row fails, since the predicate itself cannot be shown; a predicate joining
    // several conditions does not say which of them was false.
    const char* what;
};

// Some rows hold rules beyond plain reading. 18446744073709551615 is 2^64 - 1, so a seed must not
// pass through a signed or floating type on its way. "32000:60000" splits at the colon into a
// start of 32000 and a length of 60000, and turns autoplay on by itself. An ad server ending in
// /qh gains one slash, while one that already ends in a slash gets no second.
TEST(Options, GoodCommandLines) {
    const Good cases[] = {
        {{}, [](const Options& o) { return !o.headless && o.windowW == 960 && o.windowH == 640 && !o.atMs && !o.seed; },
         "defaults"},
        {{"--headless", "--screenshot", "out.png", "--at", "1000"},
         [](const Options& o) { return o.headless && o.screenshot == "out.png" && o.atMs == 1000; }, "screenshot"},
        {{"--at=0", "--screenshot=a b.png"}, [](const Options& o) { return o.atMs == 0 && o.screenshot == "a b.png"; },
         "inline values"},
        {{"--window", "1280x720"}, [](const Options& o) { return o.windowW == 1280 && o.windowH == 720; }, "window"},
        {{"--window", "1X1"}, [](const Options& o) { return o.windowW == 1 && o.windowH == 1; }, "capital X"},
        {{"--seed", "18446744073709551615"},
         [](const Options& o) { return o.seed == 18446744073709551615ull; }, "largest seed"},
        {{"--data-dir", "/tmp/d", "--resources", "/opt/qh"},
         [](const Options& o) { return o.dataDir == "/tmp/d" && o.resourceDir == "/opt/qh"; }, "folders"},
        {{"--answer-alerts", "2", "--scene", "storeScene", "--world", "4"},
         [](const Options& o) { return o.answerAlerts == 2 && o.scene == "storeScene" && o.world == 4; }, "hooks"},
        {{"--open=credits"}, [](const Options& o) { return o.open == "credits" && o.scene.empty(); }, "an overlay"},
        {{"--seed", "5", "--seed", "7"}, [](const Options& o) { return o.seed == 7u; }, "last one wins"},
        {{"-h"}, [](const Options& o) { return o.help; }, "help"},
        {{"--autoplay", "--report", "r.json"},
         [](const Options& o) { return o.autoplay && o.report == "r.json" && o.autoplayReactionMs == 450; }, "bot"},
        {{"--autoplay-reaction", "200", "--autoplay-errors", "0.25"},
         [](const Options& o) { return o.autoplay && o.autoplayReactionMs == 200 && o.autoplayErrorRate == 0.25; },
         "bot tuning switches the bot on"},
        {{"--autoplay-pause", "32000:60000"},
         [](const Options& o) { return o.autoplay && o.autoplayPauseAtMs == 32000 && o.autoplayPauseForMs == 60000; },
         "a bot's break"},
        {{"--fullscreen", "--mute"}, [](const Options& o) { return o.fullscreen == true && o.mute; }, "fullscreen"},
        {{"--fullscreen", "--windowed"}, [](const Options& o) { return o.fullscreen == false; }, "windowed wins last"},
        {{"--version"}, [](const Options& o) { return o.version && !o.fullscreen && !o.mute; }, "version"},
        {{"--ad-server", "https://ads.example:8443/qh"},
         [](const Options& o) { return o.adServer == "https://ads.example:8443/qh/"; }, "the paths go after a slash"},
        {{"--ad-server=http://localhost:8780/"},
         [](const Options& o) { return o.adServer == "http://localhost:8780/"; }, "ad server inline"},
    };
    for (const Good& c : cases) {
        // Parsed afresh for each row, so no value carries over from the row before.
        ParsedOptions p = parseOptions(c.args);
        EXPECT_TRUE(p.ok()) << c.what << ": " << p.error;
        EXPECT_TRUE(c.check(p.options)) << c.what;
    }
}

// "needs a value" is for a value that is absent or empty, as in "--at="; "wants" is for one that
// is there but unusable. Several rows sit just past a limit: 18446744073709551616 is 2^64, one
// more than the largest seed. "12a0x640" must be refused whole, not read as a width of 12.
TEST(Options, BadCommandLinesSayWhatIsWrong) {
    struct Bad {
        std::vector<std::string> args;
        const char* fragment;
    } cases[] = {
        {{"--fulscreen"}, "unknown option \"--fulscreen\""},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--ad-server"}, "--ad-server needs a value"},
        {{"--ad-server", "ftp://ads.example/"}, "--ad-server wants"},
        {{"--ad-server", "localhost:8780"}, "--ad-server wants"},
        {{"--ad-server", "http://"}, "--ad-server wants"},
        {{"--ad-server", "http:///path"}, "--ad-server wants"},
        {{"--ad-server", "http://a b/"}, "--ad-server wants"},
        {{"--ad-server", "http://ads/\r\nHost: evil"}, "--ad-server wants"},
        {{"game.lua"}, "unknown option"},
        {{"--at"}, "--at needs a value"},
        {{"--at", "-5"}, "--at wants"},
        {{"--at", "1s"}, "--at wants"},
        {{"--at="}, "--at needs a value"},
        {{"--window", "1280"}, "--window wants"},
        {{"--window", "0x640"}, "--window wants"},
        {{"--window", "99999x640"}, "--window wants"},
        {{"--window", "12a0x640"}, "--window wants"},
        {{"--seed", "-1"}, "--seed wants"},
        {{"--seed", "18446744073709551616"}, "--seed wants"},
        {{"--answer-alerts", "4"}, "--answer-alerts wants"},
        {{"--answer-alerts", "0"}, "--answer-alerts wants"},
        {{"--world", "5"}, "--world wants"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--scene", ""}, "--scene needs a value"},
        {{"--open"}, "--open needs a value"},
        {{"--autoplay-errors", "1.5"}, "--autoplay-errors wants"},
        {{"--autoplay-errors", "x"}, "--autoplay-errors wants"},
        {{"--autoplay-reaction", "-1"}, "--autoplay-reaction wants"},
        {{"--autoplay=1"}, "--autoplay takes no value"},
        {{"--autoplay-pause", "32000"}, "--autoplay-pause wants AT:FOR"},
        {{"--autoplay-pause", "32000:0"}, "--autoplay-pause wants AT:FOR"},
        {{"--autoplay-pause", "-5:60000"}, "--autoplay-pause wants AT:FOR"},
        {{"--autoplay-pause", "1:2:3"}, "--autoplay-pause wants AT:FOR"},
        {{"--report"}, "--report needs a value"},
    };
    for (const Bad& c : cases) {
        ParsedOptions p = parseOptions(c.args);
        EXPECT_FALSE(p.ok()) << c.fragment;
        // An empty error fails here too, as no fragment in the table is empty.
        EXPECT_NE(p.error.find(c.fragment), std::string::npos) << "got: " << p.error;
    }
}

// res is accepted while res/graph, which exists as well, is refused: being a folder is not enough
// for --resources.
TEST(Options, FoldersAreCheckedBeforeTheRun) {
    test::TempDir t;
    t.write("res/graph/tmap1.json", "{}");
    // A plain file where the path "afile/shot.png" needs a folder.
    t.write("afile", "x");
    // Each lambda is called on the spot to build an Options with one or a few fields set and the
    // rest at their defaults.
    struct Case {
        Options o;
        const char* fragment;  // "" = good
    } cases[] = {
        {Options{}, ""},
        {[&] { Options o; o.resourceDir = t.file("res"); o.screenshot = t.file("shot.png"); o.report = "r.json"; return o; }(), ""},
        {[&] { Options o; o.resourceDir = t.file("none"); return o; }(), "--resources wants"},
        {[&] { Options o; o.resourceDir = t.file("res/graph"); return o; }(), "--resources wants"},
        {[&] { Options o; o.screenshot = t.file("no/such/shot.png"); return o; }(), "--screenshot cannot write"},
        {[&] { Options o; o.screenshot = t.file("afile/shot.png"); return o; }(), "--screenshot cannot write"},
        {[&] { Options o; o.screenshot = t.file("res"); return o; }(), "--screenshot wants a file name"},
        {[&] { Options o; o.report = t.file("gone/r.json"); return o; }(), "--report cannot write"},
    };
    for (const Case& c : cases) {
        const std::string error = checkOptionPaths(c.o);
        // The good rows need a branch of their own: find("") returns 0 for every string, so the
        // search below would pass whatever the error said.
        if (!*c.fragment)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.fragment), std::string::npos) << "got: " << error;
    }
}

}  // namespace
}  // namespace qh
