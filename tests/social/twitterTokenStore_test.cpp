// The token database: the file keeps its one table of five TEXT columns, values go in and come
// out unchanged whatever they contain, the tokens are not readable in the file, and databases
// written before the tokens were protected still work. The key is in a 0600 file when no
// Secret Service answers, and in the keyring (a real gnome-keyring on a private session bus)
// when one does, with a key file of an earlier run moved into it.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "childProcess.h"
#include "engine/core/log.h"
#include "services/files/atomicFile.h"
#include "social/twitterCrypto.h"
#include "social/twitterTokenStore.h"

namespace qh::twitter {
namespace {

using test::onPath;
using test::run;
using test::ScopedEnv;

namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts back what was there.

// A session bus address where nothing listens: no Secret Service answers, the key goes to its
// file (and a test run inside a desktop session leaves the player's own keyring alone).
constexpr const char* kNoBus = "unix:path=/nonexistent/quillhaven-test-bus";

class TwitterTokenStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qh-tokens-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string db() const { return (dir / "twitterFacade.sqlite").string(); }
    std::string key() const { return (dir / "twitterFacade.key").string(); }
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
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        rows.clear();
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                row.push_back(t ? t : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(s);
        sqlite3_close(h);
    }

    fs::path dir;
    std::vector<std::vector<std::string>> rows;
    std::optional<ScopedEnv> noBus{std::in_place, "DBUS_SESSION_BUS_ADDRESS", kNoBus};
};

const StoredAccount kHostile{"player \"one\"; DROP TABLE auth;--", "12-tok'en\";--",
                             "sec'ret\"); DELETE FROM auth; --\xE2\x98\x83", "4'2", "hen'; --house"};

TEST_F(TwitterTokenStoreTest, AnyTextGoesInAndComesBackUnchangedAndTheLastRowWins) {
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert(kHostile));
        StoredAccount later = kHostile;
        later.accessToken = "second";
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
    EXPECT_EQ(store.find("' OR '1'='1", got), TokenStore::Lookup::NotFound);

    raw("SELECT count(*) FROM auth");
    EXPECT_EQ(rows[0][0], "3");  // rows only added, none replaced
}

TEST_F(TwitterTokenStoreTest, FileKeepsItsOneTableAndNoTokenInTheClear) {
    LogCapture logs;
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
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"auth"}}));

    const std::string bytes = fileBytes(db());
    EXPECT_NE(bytes.find(kHostile.screenName), std::string::npos);  // the search itself works
    EXPECT_EQ(bytes.find(kHostile.accessToken), std::string::npos);
    EXPECT_EQ(bytes.find(kHostile.accessTokenSecret), std::string::npos);
    raw("SELECT access_token, access_token_secret FROM auth");
    EXPECT_EQ(rows[0][0].rfind("qhenc1:", 0), 0u);
    EXPECT_EQ(rows[0][1].rfind("qhenc1:", 0), 0u);

    struct stat st{};
    ASSERT_EQ(::stat(key().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fileBytes(key()).size(), 32u);
    ASSERT_EQ(::stat(db().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    // One line says where the key is kept, and no line holds the key.
#ifdef QH_WITH_LIBSECRET
    EXPECT_TRUE(logs.contains("Twitter token key: no Secret Service answers; kept in " + key()));
#else
    EXPECT_TRUE(logs.contains("Twitter token key: built without libsecret; kept in " + key()));
#endif
    const std::string k = fileBytes(key());
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.find(k), std::string::npos) << line;
        EXPECT_EQ(line.find(base64Encode(k)), std::string::npos) << line;
    }
}

TEST_F(TwitterTokenStoreTest, OldUnprotectedRowsStillAuthorize) {
    raw("CREATE TABLE auth (inapp_userid TEXT, access_token TEXT, access_token_secret TEXT, tw_user_id TEXT, "
        "tw_screen_name TEXT)");
    raw("INSERT INTO auth VALUES (?, ?, ?, ?, ?)", {"defaultUser", "old-token", "old-secret", "42", "hen"});
    TokenStore store(db(), key());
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
        EXPECT_EQ(store.find("bert", got), TokenStore::Lookup::Unreadable);
        EXPECT_EQ(store.find("cora", got), TokenStore::Lookup::Unreadable);
    }
    // The key lost: the rows cannot be read, a new authorization is stored and read under a new key.
    fs::remove(key());
    TokenStore store(db(), key());
    StoredAccount got;
    EXPECT_EQ(store.find("anna", got), TokenStore::Lookup::Unreadable);
    ASSERT_TRUE(store.insert({"anna", "new-token", "new-secret", "1", "anna"}));
    ASSERT_EQ(store.find("anna", got), TokenStore::Lookup::Found);
    EXPECT_EQ(got.accessToken, "new-token");
}

TEST_F(TwitterTokenStoreTest, DamagedKeyIsKeptAsideAndAnUnopenableFileFallsBackToMemory) {
    std::ofstream(key()) << "short";
    LogCapture logs;
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert({"anna", "t", "s", "1", "anna"}));
    }
    const auto kept = keptAside(key());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fileBytes(kept.front()), "short");
    EXPECT_EQ(fileBytes(key()).size(), 32u);
    EXPECT_TRUE(logs.contains("kept the damaged " + key() + " as " + kept.front().string()));

    TokenStore lost((dir / "no-such-dir" / "twitterFacade.sqlite").string(), key());
    EXPECT_TRUE(lost.inMemory());
    EXPECT_TRUE(logs.contains("ERROR: cannot open the Twitter token store"));
    ASSERT_TRUE(lost.createTable());
    ASSERT_TRUE(lost.insert({"anna", "t2", "s2", "1", "anna"}));
    StoredAccount got;
    ASSERT_EQ(lost.find("anna", got), TokenStore::Lookup::Found);
    EXPECT_EQ(got.accessToken, "t2");
}

// A store that is no database (random bytes over it, or cut short) does not cost every future
// sign-in: it is kept aside as it was and a new one keeps the sign-in that just completed.
TEST_F(TwitterTokenStoreTest, ADamagedStoreIsKeptAsideAndANewOneKeepsTheSignIn) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dbPath)> damage;
        bool whileOpen;  // damaged under a store that is already open
    };
    const auto randomBytes = [](const std::string& path) {
        std::string junk(8192, '\0');
        std::mt19937 rnd(7);
        for (char& c : junk) c = static_cast<char>(rnd());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << junk;
    };
    const auto cutShort = [](const std::string& path) {
        fs::resize_file(path, fs::file_size(path) / 2 + 100);
    };
    const Case cases[] = {{"random_bytes", randomBytes, false},
                          {"cut_short", cutShort, false},
                          {"random_bytes_while_open", randomBytes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        {
            // A real store with a few pages of rows, so that cutting it short loses some.
            TokenStore before(db(), key());
            ASSERT_TRUE(before.createTable());
            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE(before.insert({"user" + std::to_string(i), std::string(200, 't'), "s", "1", "u"}));
        }
        LogCapture logs;
        std::optional<TokenStore> store;
        if (c.whileOpen) {
            store.emplace(db(), key());
            ASSERT_TRUE(store->createTable());
            c.damage(db());
        } else {
            c.damage(db());
            store.emplace(db(), key());
            ASSERT_TRUE(store->createTable());
        }
        ASSERT_TRUE(store->insert({"anna", "fresh-token", "fresh-secret", "7", "anna"}))
            << "the sign-in that just completed was not kept";
        EXPECT_FALSE(store->inMemory());
        StoredAccount got;
        ASSERT_EQ(store->find("anna", got), TokenStore::Lookup::Found);
        EXPECT_EQ(got.accessToken, "fresh-token");
        store.reset();
        const auto kept = keptAside(db());
        ASSERT_EQ(kept.size(), 1u) << "the damaged store was not kept aside";
        EXPECT_TRUE(logs.contains("kept the damaged " + db()));
        TokenStore next(db(), key());  // the next run has it
        ASSERT_TRUE(next.createTable());
        ASSERT_EQ(next.find("anna", got), TokenStore::Lookup::Found);
        EXPECT_EQ(got.accessTokenSecret, "fresh-secret");
    }
}

// What stands in a file's place is not opened when it is no regular file: a FIFO would block
// the game for ever. The store goes on in memory, the key is made anew.
TEST_F(TwitterTokenStoreTest, AFifoInPlaceOfTheStoreOrTheKeyIsRefusedWithoutBlocking) {
    for (const bool fifoIsTheStore : {true, false}) {
        SCOPED_TRACE(fifoIsTheStore ? "store" : "key");
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        ASSERT_EQ(::mkfifo((fifoIsTheStore ? db() : key()).c_str(), 0600), 0);
        LogCapture logs;
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert({"anna", "t", "s", "1", "anna"}));
        EXPECT_EQ(store.inMemory(), fifoIsTheStore);
        EXPECT_TRUE(logs.contains("a FIFO")) << "no line says why";
    }
}

// A key file that is a symlink is never followed: the file it points at keeps its mode and its
// bytes, and the store gets a key of its own.
TEST_F(TwitterTokenStoreTest, AKeyFileThatIsASymlinkIsNotFollowed) {
    const fs::path elsewhere = dir / "someone-elses-file";
    const std::string theirs(32, 'k');  // a key's length, so it would be taken as one
    std::ofstream(elsewhere, std::ios::binary) << theirs;
    fs::permissions(elsewhere, fs::perms(0644));
    fs::create_symlink(elsewhere, key());
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert({"anna", "t", "s", "1", "anna"}));
    }
    struct stat st {};
    ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the mode of a file elsewhere was changed";
    EXPECT_EQ(fileBytes(elsewhere.string()), theirs);
    ASSERT_FALSE(fs::is_symlink(key()));
    EXPECT_EQ(fileBytes(key()).size(), 32u);
    EXPECT_NE(fileBytes(key()), theirs) << "the key came from the file the link pointed at";
}

// --- The key in a real Secret Service: gnome-keyring on a private session bus, its keyring
// files in the test's folder. The test runs itself again inside that session, as a child
// process, so the bus never outlives a connection of this process.

constexpr const char* kInsideKeyring = "QH_KEYRING_TEST_SESSION";


TEST_F(TwitterTokenStoreTest, WithAKeyringTheKeyIsKeptThereAndAnOldKeyFileMovesIn) {
    if (!::getenv(kInsideKeyring)) {
#ifndef QH_WITH_LIBSECRET
        GTEST_SKIP() << "built without libsecret";
#endif
        for (const char* program : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool", "gdbus"})
            if (!onPath(program))
                GTEST_SKIP() << program << " is not installed (Debian packages dbus-bin, gnome-keyring, libsecret-tools, "
                                           "libglib2.0-bin)";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        char self[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string home = (dir / "home").string();
        fs::create_directories(home);
        // The keyring daemon stays in the foreground as the session shell's own child, so the
        // shell stops it and waits for its end before the test (and with it this folder, where
        // the daemon keeps its keyrings and its control socket) is over. A daemon that forks
        // itself away outlives the session by a moment and can still be writing here while
        // TearDown removes the folder.
        const fs::path script = dir / "session.sh";
        {
            std::ofstream out(script);
            out << "gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 <<EOF &\n"
                   "pw\n"
                   "EOF\n"
                   "keyring=$!\n"
                   "if gdbus wait --session --timeout 60 org.freedesktop.secrets; then\n"
                   "  env " << kInsideKeyring << "=\"$DBUS_SESSION_BUS_ADDRESS\" \"$QH_SELF\" --gtest_filter=\"$QH_TEST\"\n"
                   "  rc=$?\n"
                   "else\n"
                   "  echo 'no keyring on the session bus'; rc=1\n"
                   "fi\n"
                   "kill $keyring; wait $keyring\n"
                   "exit $rc\n";
        }
        noBus.reset();
        const std::string out = run("env -u DBUS_SESSION_BUS_ADDRESS HOME='" + home + "' XDG_DATA_HOME='" + home +
                                    "/data' XDG_RUNTIME_DIR='" + home + "' QH_SELF='" + self + "' QH_TEST='" + name +
                                    "' dbus-run-session -- sh '" + script.string() + "'; echo child-exit=$?");
        EXPECT_NE(out.find("[       OK ] " + name), std::string::npos) << out;
        EXPECT_NE(out.find("child-exit=0"), std::string::npos) << out;  // a sanitizer's report at exit, too
        // Nothing of the session outlives it: no daemon is left to write into the folder that
        // TearDown removes.
        EXPECT_EQ(test::runningWithEnv("HOME=" + home), std::vector<std::string>{});
        return;
    }

    // Earlier runs without a keyring sealed rows under key files, in two folders.
    const fs::path other = dir / "other";
    fs::create_directories(other);
    const std::string otherDb = (other / "twitterFacade.sqlite").string();
    const std::string otherKeyFile = (other / "twitterFacade.key").string();
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert({"anna", "anna-token", "anna-secret", "1", "anna"}));
        TokenStore second(otherDb, otherKeyFile);
        ASSERT_TRUE(second.createTable());
        ASSERT_TRUE(second.insert({"dora", "dora-token", "dora-secret", "4", "dora"}));
    }
    const std::string fileKey = fileBytes(key());
    ASSERT_EQ(fileKey.size(), 32u);
    ASSERT_TRUE(fs::exists(otherKeyFile));
    // And the keyring got another key for the second folder meanwhile (a run that found it).
    const std::string ringKey = base64Encode(randomBytes(32).value());
    // secret-tool on the session's bus (the child was handed its address; ours points nowhere yet).
    const std::string onBus = std::string("env DBUS_SESSION_BUS_ADDRESS='") + ::getenv(kInsideKeyring) + "' ";
    const auto lookup = [&](const fs::path& folder) {
        return run(onBus + "secret-tool lookup xdg:schema org.quillhaven.TokenKey folder '" + folder.string() + "'");
    };
    run("printf %s '" + ringKey + "' | " + onBus +
        "secret-tool store --label=test xdg:schema org.quillhaven.TokenKey folder '" + other.string() + "'");
    ASSERT_EQ(lookup(other), ringKey);
    noBus.reset();  // now the session's keyring answers

    // The first folder's key file moves into the keyring, and its rows keep opening.
    LogCapture logs;
    {
        TokenStore store(db(), key());
        StoredAccount got;
        ASSERT_EQ(store.find("anna", got), TokenStore::Lookup::Found);
        EXPECT_EQ(got.accessToken, "anna-token");
    }
    EXPECT_TRUE(logs.contains("Twitter token key: moved from " + key() + " into the Secret Service"));
    EXPECT_FALSE(fs::exists(key()));
    EXPECT_EQ(lookup(dir), base64Encode(fileKey));

    // The next run finds it there; new rows go under it and no key file comes back.
    logs.clear();
    {
        TokenStore store(db(), key());
        ASSERT_TRUE(store.insert({"bert", "bert-token", "bert-secret", "2", "bert"}));
        StoredAccount got;
        ASSERT_EQ(store.find("anna", got), TokenStore::Lookup::Found);
        ASSERT_EQ(store.find("bert", got), TokenStore::Lookup::Found);
        EXPECT_EQ(got.accessTokenSecret, "bert-secret");
    }
    EXPECT_TRUE(logs.contains("Twitter token key: kept in the Secret Service"));
    EXPECT_FALSE(fs::exists(key()));

    // Where the keyring holds another key, it is used for new rows and the file stays for the old.
    {
        TokenStore store(otherDb, otherKeyFile);
        StoredAccount got;
        ASSERT_EQ(store.find("dora", got), TokenStore::Lookup::Found);
        EXPECT_EQ(got.accessToken, "dora-token");
        ASSERT_TRUE(store.insert({"eve", "eve-token", "eve-secret", "5", "eve"}));
    }
    EXPECT_EQ(lookup(other), ringKey);
    EXPECT_EQ(fileBytes(otherKeyFile).size(), 32u);
    {
        ::unlink(otherKeyFile.c_str());  // eve's row needs only the keyring's key, dora's the file's
        TokenStore store(otherDb, otherKeyFile);
        StoredAccount got;
        ASSERT_EQ(store.find("eve", got), TokenStore::Lookup::Found);
        EXPECT_EQ(got.accessTokenSecret, "eve-secret");
        EXPECT_EQ(store.find("dora", got), TokenStore::Lookup::Unreadable);
    }

    // A folder of its own gets a key of its own, made in the keyring, never in a file.
    const fs::path third = dir / "third";
    fs::create_directories(third);
    logs.clear();
    {
        TokenStore store((third / "twitterFacade.sqlite").string(), (third / "twitterFacade.key").string());
        ASSERT_TRUE(store.createTable());
        ASSERT_TRUE(store.insert({"cora", "cora-token", "cora-secret", "3", "cora"}));
        StoredAccount got;
        ASSERT_EQ(store.find("cora", got), TokenStore::Lookup::Found);
        EXPECT_EQ(got.accessToken, "cora-token");
    }
    EXPECT_TRUE(logs.contains("Twitter token key: made and kept in the Secret Service"));
    EXPECT_FALSE(fs::exists(third / "twitterFacade.key"));
    const std::string thirdKey = lookup(third);
    const auto decoded = base64Decode(thirdKey);
    ASSERT_TRUE(decoded.has_value()) << thirdKey;
    EXPECT_EQ(decoded->size(), 32u);
    EXPECT_NE(*decoded, fileKey);
    for (const auto& line : logs.lines()) EXPECT_EQ(line.find(thirdKey), std::string::npos) << line;
}

}  // namespace
}  // namespace qh::twitter
