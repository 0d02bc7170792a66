#include "services/config/config.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "services/analytics/analytics.h"
#include "tests/support/tempDir.h"

namespace qh {
namespace {

namespace fs = std::filesystem;

// A resource and a documents folder of our own; ctest runs the tests in parallel processes.
class ConfigTest : public ::testing::Test {
protected:
    test::TempDir tmp{"config"};
    fs::path root = tmp.path, resources = root / "res", documents = root / "docs";

    void SetUp() override {
        fs::create_directories(resources);
        fs::create_directories(documents);
    }
    // The temporary stream is closed at the end of the statement, so a load right after it reads
    // the whole text.
    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
};

// Replaces the process environment with a map, which moves into the closure and so outlives this
// call. A name not in the map gives nullopt, which keeps an unset variable apart from one set to
// nothing.
Config::Environment envOf(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

const Config::Environment noEnv = envOf({});

TEST_F(ConfigTest, ReadsKeyValueLinesWithCommentsBlanksAndOddEndings) {
    LogCapture logged;
    Config c;
    // Only the first equals sign splits a line, and # starts a comment only at the front, so the
    // link keeps both a=1&b=2 and #reviews. Blanks, tabs and the carriage return around a value
    // are dropped, and YES reads as true. An empty value still counts as set, so its source is the
    // file.
    c.applyText(
        "\xEF\xBB\xBF# a comment first, behind a byte-order mark\n"
        "\n"
        "   \t\n"
        "  # an indented comment with = in it\n"
        "store_link =   https://example.test/page?a=1&b=2#reviews   \r\n"
        "package_id=com.example.game\n"
        "ad_server_base\t=\thttp://localhost:9000/\n"
        "gamenet_answer_delay_ms = 120\n"
        "gamenet_fail_login = YES\n"
        "video_ad_app_id =",  // last line without a newline, and an empty value
        "test.conf", Config::Source::ResourceFile);

    EXPECT_EQ(c.storeLink(), "https://example.test/page?a=1&b=2#reviews");
    EXPECT_EQ(c.packageId(), "com.example.game");
    EXPECT_EQ(c.adServerBase(), "http://localhost:9000/");
    EXPECT_EQ(c.gameNetworkAnswerDelayMs(), 120);
    EXPECT_TRUE(c.gameNetworkFailLogin());
    EXPECT_EQ(c.videoAdAppId(), "");
    EXPECT_EQ(c.sourceOf("video_ad_app_id"), Config::Source::ResourceFile);
    // Untouched keys keep their built-in value.
    EXPECT_EQ(c.facebookAppId(), Config().facebookAppId());
    EXPECT_EQ(c.sourceOf("facebook_app_id"), Config::Source::BuiltIn);
    // front() runs only when the check fails, and then there is a line to show.
    EXPECT_TRUE(logged.lines().empty()) << logged.lines().front();
}

TEST_F(ConfigTest, BadLinesAndValuesAreLoggedByLineAndSkipped) {
    struct Case {
        std::string line;
        std::string logFragment;
    };
    // The value 12ms begins with digits but is refused as a whole, not read as 12.
    const std::vector<Case> cases = {
        {"just some words", "x.conf:2: not a `key = value` line"},
        {"= value without a key", "x.conf:2: not a `key = value` line"},
        {"two words = value", "x.conf:2: not a `key = value` line"},
        {"gamenet_answer_delay_ms = soon", "x.conf:2: gamenet_answer_delay_ms wants a whole number"},
        {"gamenet_answer_delay_ms = 12ms", "x.conf:2: gamenet_answer_delay_ms wants a whole number"},
        {"gamenet_fail_init = maybe", "x.conf:2: gamenet_fail_init wants true or false"},
        {"no_such_key = 1", "x.conf:2: unknown key \"no_such_key\""},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.line);
        LogCapture logged;
        Config c;
        // The line under test is the second of three, hence the :2 in each fragment. The good
        // lines on either side show that reading goes on after it.
        c.applyText("package_id = before\n" + tc.line + "\nstore_link = after\n", "x.conf",
                    Config::Source::DocumentsFile);
        ASSERT_EQ(logged.lines().size(), 1u);
        EXPECT_NE(logged.lines()[0].find(tc.logFragment), std::string::npos) << logged.lines()[0];
        // The lines around the bad one still count, and a bad value leaves the default.
        EXPECT_EQ(c.packageId(), "before");
        EXPECT_EQ(c.storeLink(), "after");
        EXPECT_EQ(c.gameNetworkAnswerDelayMs(), 50);
        EXPECT_FALSE(c.gameNetworkFailInit());
    }
}

TEST_F(ConfigTest, AnUnknownKeyIsReportedOnceAcrossBothFiles) {
    // Three uses of one unknown key, two here and one in the other file, must give a single
    // message, so what was reported for the first file has to be remembered while the second is
    // read.
    write(resources / Config::kFileName, "colour = red\ncolour = blue\n");
    write(documents / Config::kFileName, "colour = green\n");
    LogCapture logged;
    Config::load(resources, documents, noEnv);
    const auto mentions = std::count_if(logged.lines().begin(), logged.lines().end(),
                                        [](const std::string& l) { return l.find("\"colour\"") != std::string::npos; });
    EXPECT_EQ(mentions, 1);
}

TEST_F(ConfigTest, EnvironmentBeatsDocumentsFileWhichBeatsResourceFile) {
    write(resources / Config::kFileName,
          "store_link = res-store\npackage_id = res-package\nad_server_base = res-ads\n");
    write(documents / Config::kFileName, "package_id = docs-package\nad_server_base = docs-ads\n");
    // A variable is named by a prefix and the key in upper case, so the plain ad_server_base entry
    // has no effect. Values are trimmed as in the files: the blanks around env-ads go.
    const Config c = Config::load(resources, documents,
                                  envOf({{"QUILLHAVEN_AD_SERVER_BASE", " env-ads "},
                                         {"QUILLHAVEN_GAMENET_FAIL_INIT", "on"},
                                         {"QUILLHAVEN_GAMENET_ANSWER_DELAY_MS", "never"},
                                         {"ad_server_base", "lower-case names are not ours"}}));
    struct Case {
        const char* key;
        std::string value;
        Config::Source source;
    };
    // ad_server_base is set in all three places and package_id in both files, so each step of the
    // order is seen. A flag's text comes back in one form: on is read as true.
    const std::vector<Case> cases = {
        {"facebook_app_id", Config().facebookAppId(), Config::Source::BuiltIn},
        {"store_link", "res-store", Config::Source::ResourceFile},
        {"package_id", "docs-package", Config::Source::DocumentsFile},
        {"ad_server_base", "env-ads", Config::Source::Environment},
        {"gamenet_fail_init", "true", Config::Source::Environment},
        // A bad environment value is skipped like a bad line: the default stays.
        {"gamenet_answer_delay_ms", "50", Config::Source::BuiltIn},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.key);
        EXPECT_EQ(c.text(tc.key), tc.value);
        EXPECT_EQ(c.sourceOf(tc.key), tc.source);
    }
    EXPECT_TRUE(c.gameNetworkFailInit());
}

TEST_F(ConfigTest, SecretsNeverReachTheLog) {
    const std::string analyticsKey = "ANALYTICSKEY00000001";
    const std::string consumerKey = "ConsumerKeyValue00001";
    const std::string secret = "TopSecretConsumerSecretValue0000000000001";
    // Three lines carry the secret in ways that make load complain: a colon in place of the equals
    // sign, a misspelt key, and a value that is no number.
    write(resources / Config::kFileName,
          "analytics_key = " + analyticsKey + "\n" + "twitter_consumer_key = " + consumerKey + "\n" +
              // Mistyped lines that hold a secret: their text must not be echoed.
              "twitter_consumer_secret: " + secret + "\n" + "twiter_consumer_secret = " + secret + "\n" +
              "gamenet_answer_delay_ms = " + secret + "\n");
    LogCapture logged;
    Config c = Config::load(resources, documents, envOf({{"QUILLHAVEN_TWITTER_CONSUMER_SECRET", secret}}));
    // No line of the file sets this key, so the value came from the environment.
    ASSERT_EQ(c.twitterConsumerSecret(), secret);
    // Sends the description to the captured log, so the loop below checks it together with the
    // complaints from load.
    c.logDescription();

    const std::vector<std::string> description = c.describe();
    EXPECT_EQ(description.size(), Config::keys().size());
    for (const std::string& line : logged.lines()) {
        SCOPED_TRACE(line);
        for (const std::string& hidden : {analyticsKey, consumerKey, secret})
            EXPECT_EQ(line.find(hidden), std::string::npos);
    }
    const auto lineFor = [&](const std::string& key) {
        // The prefix runs on to the equals sign, so a longer key that begins with this name does
        // not match. A missing line gives an empty string, which fails the comparison instead of
        // dereferencing the end.
        const auto it = std::find_if(description.begin(), description.end(),
                                     [&](const std::string& l) { return l.starts_with("config: " + key + " = "); });
        return it == description.end() ? std::string() : *it;
    };
    EXPECT_EQ(lineFor("twitter_consumer_secret"), "config: twitter_consumer_secret = <hidden> (environment)");
    EXPECT_EQ(lineFor("analytics_key"), "config: analytics_key = <hidden> (resource file)");
    // Ordinary values are shown as they are, so the description is worth reading.
    EXPECT_EQ(lineFor("package_id"), "config: package_id = " + c.packageId() + " (built-in)");
}

TEST_F(ConfigTest, MissingOrUnreadableFilesLeaveTheBuiltInDefaults) {
    {
        LogCapture logged;
        const Config c = Config::load(resources, documents, noEnv);
        EXPECT_TRUE(logged.contains("not found, using the built-in defaults"));
        EXPECT_EQ(logged.lines().size(), 1u);  // an absent documents file is normal
        // Without the shipped file there is no key or secret at all: none lives in the source.
        EXPECT_EQ(c.analyticsKey(), "");
        EXPECT_EQ(c.twitterConsumerKey(), "");
        EXPECT_EQ(c.twitterConsumerSecret(), "");
        EXPECT_EQ(c.adServerBase(), "http://localhost:8782/");
    }
    {
        fs::create_directories(resources / Config::kFileName);  // a folder where the file should be
        static constexpr char garbage[] = "\x00\x01\xff\xfe=\x00garbage\n";
        // The length is given because the text holds zero bytes, where a plain C string would end;
        // one is taken off for the terminator.
        write(documents / Config::kFileName, std::string(garbage, sizeof garbage - 1));
        LogCapture logged;
        const Config c = Config::load(resources, documents, noEnv);
        EXPECT_TRUE(logged.contains("is not a file, ignored"));
        EXPECT_TRUE(logged.contains("not a `key = value` line"));
        EXPECT_EQ(c.packageId(), Config().packageId());
    }
}

// The shipped file is the one place where every default is written down: it must name every
// key, parse without a complaint, agree with the built-in values and document each one.
TEST_F(ConfigTest, ShippedFileDocumentsEveryKeyAndAgreesWithTheBuiltInDefaults) {
    const fs::path shipped = fs::path(QH_SOURCE_DIR) / Config::kFileName;
    std::ifstream in(shipped);
    ASSERT_TRUE(in.is_open()) << shipped;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    LogCapture logged;
    // The source folder serves as the resource folder. The documents folder is empty and the
    // environment too, so each value is either shipped or built in.
    const Config c = Config::load(QH_SOURCE_DIR, documents, noEnv);
    EXPECT_TRUE(logged.lines().empty()) << logged.lines().front();

    const Config builtIn;
    for (const Config::Key& key : Config::keys()) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(c.sourceOf(key.name), Config::Source::ResourceFile);
        // A key without a built-in value must have a secret's name and get its value from the
        // shipped file. The others must agree in both places, so a default changed in one has to
        // be changed in the other.
        if (std::string(key.builtIn).empty()) {
            EXPECT_TRUE(Config::isSecretName(key.name)) << "only secrets may lack a built-in value";
            EXPECT_FALSE(c.text(key.name).empty());
        } else {
            EXPECT_EQ(c.text(key.name), builtIn.text(key.name));
        }
        // Each key line comes right after a "# Default: <value>" comment that tells the truth.
        const std::string entry = "# Default: " + c.text(key.name) + "\n" + key.name + " = " + c.text(key.name) + "\n";
        EXPECT_NE(text.find(entry), std::string::npos);
    }
    // The shipped key has to pass the check that init applies, or analytics would stay off.
    EXPECT_TRUE(Analytics::isValidKey(c.analyticsKey()));
    EXPECT_TRUE(c.adServerBase().ends_with("/"));
    EXPECT_TRUE(c.storeLink().starts_with("https://"));
    EXPECT_FALSE(c.gameNetworkFailInit());
    EXPECT_FALSE(c.gameNetworkFailLogin());
}

}  // namespace
}  // namespace qh
