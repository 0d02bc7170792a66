/*
 * Checks the analytics service through its public calls: which keys init accepts, what logEvent
 * appends to the file, how times are written and what happens when the file cannot be opened. The
 * fixture gives each test its own folder and a clock that reads a variable, so whole log lines can
 * be compared to the millisecond. logEvent records only after init has accepted a key; until then
 * it returns false.
 */
#include "services/analytics/analytics.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "tests/support/tempDir.h"

namespace qh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr const char* kGoodKey = "QH7X2K9M4P1R8T6W3Z5B";

// Adds the parts up to a UTC instant. No time zone enters into it, so the expected texts hold on
// any machine.
sys_time<milliseconds> at(year_month_day date, hours h, minutes m, seconds s, milliseconds ms) {
    return sys_days{date} + h + m + s + ms;
}

class AnalyticsTest : public ::testing::Test {
protected:
    test::TempDir tmp{"analytics"};
    fs::path root = tmp.path;
    fs::path documents = root / "docs";  // not there yet: the first event makes it
    system_clock::time_point now = at(2013y / June / 15, 12h, 34min, 56s, 789ms);
    // Reads now at each call, so a test moves time by assigning to now, even after a service was
    // built with this clock.
    Analytics::WallClock clock = [this] { return now; };

    // Gives an empty string when the file is not there. Binary mode keeps the line endings as they
    // were written.
    std::string logText() const {
        std::ifstream in(documents / Analytics::kFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(AnalyticsTest, KeyMustBeTwentyUpperCaseLettersAndDigits) {
    struct Case {
        std::string key;
        bool valid;
    };
    // The row ending in a zero byte passes its length: 19 characters and the zero make 20, so the
    // zero alone can fail it. Built from the literal without a length, the string would stop at 19
    // and repeat an earlier row.
    const std::vector<Case> cases = {
        {kGoodKey, true},
        {"ABCDEFGHIJKLMNOPQRST", true},
        {"01234567890123456789", true},
        {"QH7X2K9M4P1R8T6W3Z5", false},    // 19
        {"QH7X2K9M4P1R8T6W3Z5BB", false},  // 21
        {"qh7x2k9m4p1r8t6w3z5b", false},   // lower case
        {"QH7X2K9M4P1R8T6W3Z5b", false},
        {"QH7X2K9M4P-R8T6W3Z5B", false},
        {"QH7X2K9M4P R8T6W3Z5B", false},
        {" QH7X2K9M4P1R8T6W3Z5", false},
        {std::string("QH7X2K9M4P1R8T6W3Z5\0", 20), false},
        {"QH7X2K9M4P1R8T6W3Z\xC3\x84", false},  // 20 bytes, one of them a letter outside A to Z
        {"", false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.key);
        EXPECT_EQ(Analytics::isValidKey(tc.key), tc.valid);
        // A new service for each key, so that one accepted key cannot leave the next row already
        // started.
        Analytics a(documents, clock);
        EXPECT_EQ(a.init(tc.key), tc.valid);
        EXPECT_EQ(a.started(), tc.valid);
    }
}

TEST_F(AnalyticsTest, ABadKeyLogsOneLineWithoutTheKeyAndRecordsNothing) {
    // Twenty characters long, so the lower-case letters are the one thing wrong with it.
    const std::string badKey = "LOWERCASEkey00000000";
    LogCapture logged;
    Analytics a(documents, clock);
    EXPECT_FALSE(a.init(badKey));
    EXPECT_FALSE(a.logEvent("Linux enUS"));
    EXPECT_FALSE(a.logEvent("Linux enUS"));

    ASSERT_EQ(logged.lines().size(), 1u);
    EXPECT_EQ(logged.lines()[0],
              "analytics: the application key is not 20 upper-case letters and digits, analytics stays off");
    EXPECT_FALSE(fs::exists(documents / Analytics::kFileName));
}

TEST_F(AnalyticsTest, EventsAreAppendedOneLineEachWithTheInjectedTime) {
    LogCapture logged;
    Analytics a(documents, clock);
    EXPECT_FALSE(a.logEvent("before init")) << "nothing is recorded before the service is started";
    ASSERT_TRUE(a.init(kGoodKey));
    EXPECT_TRUE(a.logEvent("Android enUS"));
    now = at(2013y / June / 16, 0h, 0min, 1s, 5ms);
    // The line break and the tab each become one space; a raw line break would spread one event
    // over two lines.
    EXPECT_TRUE(a.logEvent("two\nlines\tand a tab"));

    EXPECT_EQ(logText(),
              "2013-06-15T12:34:56.789Z Android enUS\n"
              "2013-06-16T00:00:01.005Z two lines and a tab\n");

    // A new service on the same folder adds to the log instead of starting it over.
    Analytics again(documents, clock);
    ASSERT_TRUE(again.init(kGoodKey));
    EXPECT_TRUE(again.logEvent("iPhone OS frFR"));
    EXPECT_TRUE(logText().ends_with("2013-06-15T12:34:56.789Z Android enUS\n"
                                    "2013-06-16T00:00:01.005Z two lines and a tab\n"
                                    "2013-06-16T00:00:01.005Z iPhone OS frFR\n"));
    EXPECT_FALSE(logged.contains(kGoodKey));
    EXPECT_EQ(logText().find(kGoodKey), std::string::npos);
}

TEST_F(AnalyticsTest, TimestampsAreUtcWithMilliseconds) {
    struct Case {
        system_clock::time_point t;
        const char* text;
    };
    // The last row needs rounding down: one millisecond before the epoch is second -1 plus 999 ms,
    // where rounding towards zero would give second 0 and -1 ms.
    const std::vector<Case> cases = {
        {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
        {at(2016y / February / 29, 23h, 59min, 59s, 999ms), "2016-02-29T23:59:59.999Z"},
        {at(1999y / December / 31, 23h, 59min, 59s, 0ms) + 1s, "2000-01-01T00:00:00.000Z"},
        // A time before 1970 still counts its milliseconds forwards within its second.
        {system_clock::time_point{} - 1ms, "1969-12-31T23:59:59.999Z"},
    };
    for (const Case& tc : cases) EXPECT_EQ(Analytics::timestamp(tc.t), tc.text);
}

TEST_F(AnalyticsTest, AnUnwritableLogIsReportedOnceAndTheGameGoesOn) {
    fs::create_directories(documents);
    fs::create_directories(documents / Analytics::kFileName);  // a folder in the way
    LogCapture logged;
    Analytics a(documents, clock);
    // init succeeds because it does not depend on a writable log. Both events then fail, but only
    // the first one adds a line.
    ASSERT_TRUE(a.init(kGoodKey));
    EXPECT_FALSE(a.logEvent("first"));
    EXPECT_FALSE(a.logEvent("second"));
    ASSERT_EQ(logged.lines().size(), 1u);
    EXPECT_TRUE(logged.lines()[0].starts_with("analytics: cannot write "));
}

}  // namespace
}  // namespace qh
