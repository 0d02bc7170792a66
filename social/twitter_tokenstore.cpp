/*
 * Keeps Twitter accounts in a SQLite table, with both tokens passing through seal_ on the way in
 * and out. The constructor leaves db_ either open or null, and a null handle makes the other
 * methods fail rather than crash. The auth table must exist before insert() or find() can work, so
 * createTable() comes first on a new database. insert() and find() must build identical contexts,
 * or a stored token will not open again.
 */
#include "social/twitter_tokenstore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <memory>

#include "engine/core/Log.h"

namespace qh::twitter {

namespace {

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

Stmt prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Stmt(s);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the call.
bool bind(sqlite3_stmt* s, int index, const std::string& value) {
    return sqlite3_bind_text(s, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

std::string column(sqlite3_stmt* s, int index) {
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its length. NULL becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, index))) : std::string();
}

// Binds the value and the column it belongs to, so a sealed value only opens where it was put.
std::string context(const char* columnName, const std::string& inAppUserId) {
    // For user "42" the access_token column gives "twitterFacade/auth/access_token/42". Changing
    // this format would make sealed rows already stored unreadable.
    return std::string("twitterFacade/auth/") + columnName + "/" + inAppUserId;
}

}  // namespace

TokenStore::TokenStore(const std::string& dbPath, const std::string& keyPath) : seal_(keyPath) {
    // Made by us with mode 0600 before SQLite sees it, which would otherwise follow the umask.
    const int fd = ::open(dbPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Closed before SQLite opens the file: on POSIX, closing a descriptor later would drop the
    // locks SQLite holds on it.
    if (fd >= 0) ::close(fd);
    if (sqlite3_open_v2(dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        log("ERROR: cannot open the Twitter token store " + dbPath + ": " +
            (db_ ? sqlite3_errmsg(db_) : "out of memory") + "; sign-in will last this run only");
        // A failed open can still leave a handle, which supplies the message above and must then
        // be closed.
        sqlite3_close(db_);
        db_ = nullptr;
        inMemory_ = true;
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    if (db_) sqlite3_busy_timeout(db_, 1000);
}

TokenStore::~TokenStore() { sqlite3_close(db_); }

bool TokenStore::createTable() {
    if (!db_) return false;
    char* error = nullptr;
    const int rc = sqlite3_exec(db_,
                                "CREATE TABLE IF NOT EXISTS auth (inapp_userid TEXT, access_token TEXT, "
                                "access_token_secret TEXT, tw_user_id TEXT, tw_screen_name TEXT)",
                                nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        log(std::string("ERROR: cannot create the Twitter token table: ") + (error ? error : "unknown"));
        sqlite3_free(error);
        return false;
    }
    return true;
}

bool TokenStore::insert(const StoredAccount& a) {
    const auto token = seal_.seal(a.accessToken, context("access_token", a.inAppUserId));
    const auto secret = seal_.seal(a.accessTokenSecret, context("access_token_secret", a.inAppUserId));
    if (!token || !secret) {
        log("ERROR: cannot protect the Twitter tokens; they are not stored");
        return false;
    }
    Stmt s = prepare(db_,
                     "INSERT INTO auth (inapp_userid, access_token, access_token_secret, tw_user_id, tw_screen_name) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)");
    // Parameters count from 1, columns in find() from 0. The step runs only if every bind
    // succeeded.
    if (!s || !bind(s.get(), 1, a.inAppUserId) || !bind(s.get(), 2, *token) || !bind(s.get(), 3, *secret) ||
        !bind(s.get(), 4, a.userId) || !bind(s.get(), 5, a.screenName) || sqlite3_step(s.get()) != SQLITE_DONE) {
        log(std::string("ERROR: cannot store the Twitter authorization: ") + (db_ ? sqlite3_errmsg(db_) : "no database"));
        return false;
    }
    return true;
}

TokenStore::Lookup TokenStore::find(const std::string& inAppUserId, StoredAccount& out) {
    Stmt s = prepare(db_,
                     "SELECT access_token, access_token_secret, tw_user_id, tw_screen_name FROM auth "
                     "WHERE inapp_userid = ?1 ORDER BY rowid DESC LIMIT 1");
    // A failed statement is reported like a missing row.
    if (!s || !bind(s.get(), 1, inAppUserId)) return Lookup::NotFound;
    if (sqlite3_step(s.get()) != SQLITE_ROW) return Lookup::NotFound;
    const auto token = seal_.open(column(s.get(), 0), context("access_token", inAppUserId));
    const auto secret = seal_.open(column(s.get(), 1), context("access_token_secret", inAppUserId));
    // An older row is not tried, and out stays untouched.
    if (!token || !secret) return Lookup::Unreadable;
    out = StoredAccount{inAppUserId, *token, *secret, column(s.get(), 2), column(s.get(), 3)};
    return Lookup::Found;
}

}  // namespace qh::twitter
