// The token database: the file keeps its one table of five TEXT columns, values go in and come
// out unchanged whatever they contain, the tokens are not readable in the file, and databases
// written before the tokens were protected still work.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "social/twitter_tokenstore.h"

namespace qh::twitter {
namespace {

namespace fs = std::filesystem;

// Exercises the Twitter token store against a real SQLite file, with a fresh temporary folder for
// each test. Tests write through a TokenStore, usually let it go out of scope, then read back
// through a second store on the same two paths, or look at the file's bytes and rows directly. The
// raw helper opens its own connection and leaves its result in a shared member, which the next
// call replaces, so results are checked straight after the call that fetched them.
class TwitterTokenStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/qh-tokens-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // Runs after the test body has returned, so the stores local to it are already destroyed when
    // their folder goes.
    void TearDown() override { fs::remove_all(dir); }

    std::string db() const { return (dir / "twitterFacade.sqlite").string(); }
    std::string key() const { return (dir / "twitterFacade.key").string(); }
    // A file that cannot be opened reads as an empty string, so a missing key shows up as a failed
    // size check.
    std::string fileBytes(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Straight SQLite, to look at and to write the file the way an older build did.
    void raw(const std::string& sql, const std::vector<std::string>& values = {}) {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db().c_str(), &h), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        // SQLite numbers its parameters from 1, hence i + 1. The length -1 makes it read up to the
        // first NUL, and SQLITE_TRANSIENT makes it take its own copy.
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        rows.clear();
        // A statement without results, such as CREATE or INSERT, does all its work in the first
        // step and leaves rows empty.
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                // The text pointer is good only until the next step, so it is copied here. An SQL
                // NULL becomes "", the same as an empty text.
                row.push_back(t ? t : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(s);
        sqlite3_close(h);
    }

    fs::path dir;
    // A member and not a return value, because the ASSERT macros in raw need a function returning
    // void.
    std::vector<std::vector<std::string>> rows;
};

// Each field carries quotes that would end an SQL literal if values were pasted into the
// statement; the secret also ends in a three-byte UTF-8 character.
const StoredAccount kHostile{"player \"one\"; DROP TABLE auth;--", "12-tok'en\";--",
                             "sec'ret\"); DELETE FROM auth; --\xE2\x98\x83", "4'2", "hen'; --house"};

TEST_F(TwitterTokenStoreTest, AnyTextGoesInAndComesBackUnchangedAndTheLastRowWins) {
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert(kHostile));
        StoredAccount later = kHostile;
        later.accessToken = "second";
        // An empty secret is a value too: it must come back as "" with Found, not give way to the
        // secret in the earlier row.
        later.accessTokenSecret = "";
        ASSERT_TRUE(store.insert(later));
        ASSERT_TRUE(store.insert({"someone else", "x", "y", "1", "z"}));
    }
    TokenStore store(db(), key());  // the next run
    ASSERT_TRUE(store.createTable());
    StoredAccount got;
    ASSERT_EQ(store.find(kHostile.inAppUserId, got), TokenStore::Lookup::Found);
    EXPECT_EQ(got.accessToken, "second");
    EXPECT_EQ(got.accessTokenSecret, "");
    EXPECT_EQ(got.userId, kHostile.userId);
    EXPECT_EQ(got.screenName, kHostile.screenName);
    EXPECT_EQ(store.find("player", got), TokenStore::Lookup::NotFound);  // no partial matches
    // Pasted into a quoted SQL condition, this text would match every row; as a plain value it
    // matches none.
    EXPECT_EQ(store.find("' OR '1'='1", got), TokenStore::Lookup::NotFound);

    raw("SELECT count(*) FROM auth");
    EXPECT_EQ(rows[0][0], "3");  // rows only added, none replaced
}

TEST_F(TwitterTokenStoreTest, FileKeepsItsOneTableAndNoTokenInTheClear) {
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert(kHostile));
    }
    raw("SELECT name, type FROM pragma_table_info('auth') ORDER BY cid");
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"inapp_userid", "TEXT"},
                                                           {"access_token", "TEXT"},
                                                           {"access_token_secret", "TEXT"},
                                                           {"tw_user_id", "TEXT"},
                                                           {"tw_screen_name", "TEXT"}}));
    raw("SELECT name FROM sqlite_master");
    // sqlite_master lists indexes as well as tables, so this also fails if the store adds an
    // index.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"auth"}}));

    const std::string bytes = fileBytes(db());
    EXPECT_NE(bytes.find(kHostile.screenName), std::string::npos);  // the search itself works
    EXPECT_EQ(bytes.find(kHostile.accessToken), std::string::npos);
    EXPECT_EQ(bytes.find(kHostile.accessTokenSecret), std::string::npos);
    raw("SELECT access_token, access_token_secret FROM auth");
    // rfind with position 0 can match only at the very start, so 0 means the value begins with the
    // prefix; otherwise the result is npos.
    EXPECT_EQ(rows[0][0].rfind("qhenc1:", 0), 0u);
    EXPECT_EQ(rows[0][1].rfind("qhenc1:", 0), 0u);

    struct stat st{};
    ASSERT_EQ(::stat(key().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fileBytes(key()).size(), 32u);
    ASSERT_EQ(::stat(db().c_str(), &st), 0);
    // Only the bits of group and others are tested: 0600 gives 0 and passes, 0644 gives 044 and
    // fails.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(TwitterTokenStoreTest, OldUnprotectedRowsStillAuthorize) {
    raw("CREATE TABLE auth (inapp_userid TEXT, access_token TEXT, access_token_secret TEXT, tw_user_id TEXT, "
        "tw_screen_name TEXT)");
    raw("INSERT INTO auth VALUES (?, ?, ?, ?, ?)", {"defaultUser", "old-token", "old-secret", "42", "hen"});
    TokenStore store(db(), key());
    // The table is already there with a row in it, so createTable has to succeed and leave that
    // row alone.
    ASSERT_TRUE(store.createTable());
    StoredAccount got;
    ASSERT_EQ(store.find("defaultUser", got), TokenStore::Lookup::Found);
    EXPECT_EQ(got.accessToken, "old-token");
    EXPECT_EQ(got.accessTokenSecret, "old-secret");
    EXPECT_FALSE(fs::exists(key()));  // reading old rows needs no key, so none is made
}

TEST_F(TwitterTokenStoreTest, SealedValuesOpenOnlyWhereTheyWerePutAndUnderTheirKey) {
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert({"anna", "anna-token", "anna-secret", "1", "anna"}));
    }
    // Anna's sealed values copied into a row of bert's: they do not open for him.
    raw("INSERT INTO auth SELECT 'bert', access_token, access_token_secret, '2', 'bert' FROM auth");
    // And a token moved into the secret's column does not open either.
    raw("INSERT INTO auth SELECT 'cora', access_token, access_token, '3', 'cora' FROM auth WHERE inapp_userid = 'anna'");
    {
        TokenStore store(db(), key());
        StoredAccount got;
        EXPECT_EQ(store.find("anna", got), TokenStore::Lookup::Found);
        // Unreadable is kept apart from NotFound: the row exists, but its values do not open.
        EXPECT_EQ(store.find("bert", got), TokenStore::Lookup::Unreadable);
        EXPECT_EQ(store.find("cora", got), TokenStore::Lookup::Unreadable);
    }
    // The key lost: the rows cannot be read, a new authorization is stored and read under a new key.
    fs::remove(key());
    TokenStore store(db(), key());
    StoredAccount got;
    EXPECT_EQ(store.find("anna", got), TokenStore::Lookup::Unreadable);
    ASSERT_TRUE(store.insert({"anna", "new-token", "new-secret", "1", "anna"}));
    // Anna now has two rows, the older sealed under the lost key. The newest one decides, so the
    // old row does not stand in the way.
    ASSERT_EQ(store.find("anna", got), TokenStore::Lookup::Found);
    EXPECT_EQ(got.accessToken, "new-token");
}

TEST_F(TwitterTokenStoreTest, DamagedKeyIsKeptAsideAndAnUnopenableFileFallsBackToMemory) {
    // Five bytes where a key has 32. The temporary stream closes at the end of the statement, so
    // the bytes are on disk before the store looks.
    std::ofstream(key()) << "short";
    LogCapture logs;
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert({"anna", "t", "s", "1", "anna"}));
    }
    EXPECT_EQ(fileBytes(key() + ".damaged"), "short");
    EXPECT_EQ(fileBytes(key()).size(), 32u);
    EXPECT_TRUE(logs.contains("kept it as"));

    // SQLite creates a missing file but not a missing folder, so this open has to fail.
    TokenStore lost((dir / "no-such-dir" / "twitterFacade.sqlite").string(), key());
    EXPECT_TRUE(lost.inMemory());
    EXPECT_TRUE(logs.contains("ERROR: cannot open the Twitter token store"));
    ASSERT_TRUE(lost.createTable());
    ASSERT_TRUE(lost.insert({"anna", "t2", "s2", "1", "anna"}));
    StoredAccount got;
    ASSERT_EQ(lost.find("anna", got), TokenStore::Lookup::Found);
    EXPECT_EQ(got.accessToken, "t2");
}

}  // namespace
}  // namespace qh::twitter
