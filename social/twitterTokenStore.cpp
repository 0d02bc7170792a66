/*
 * Keeps signed-in accounts in an SQLite table, with the two token columns sealed and the ids and
 * screen name in plain text. The constructor tries openFile and then openInMemory, so a run
 * without a usable file can still hold accounts until it ends. heal replaces a damaged file,
 * called from openFile on opening or from insert on writing. insert and find need the table that
 * createTable makes. insert adds rows without replacing older ones, and find reads the newest.
 */
#include "social/twitterTokenStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"

namespace qh::twitter {

namespace {

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

Stmt prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    // A null database and a failed statement both give null, so callers have one thing to test.
    // Finalizing a null statement does nothing.
    if (!db || sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Stmt(s);
}

bool bind(sqlite3_stmt* s, int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not outlive this
    // call.
    return sqlite3_bind_text(s, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

std::string column(sqlite3_stmt* s, int index) {
    // The text is fetched before its length, because converting a value to text can change its
    // size. A NULL column becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, index))) : std::string();
}

// Binds the value and the column it belongs to, so a sealed value only opens where it was put.
std::string context(const char* columnName, const std::string& inAppUserId) {
    // User "42" gives "twitterFacade/auth/access_token/42". With any other wording, the values
    // already sealed would no longer open.
    return std::string("twitterFacade/auth/") + columnName + "/" + inAppUserId;
}

}  // namespace

TokenStore::TokenStore(const std::string& dbPath, const std::string& keyPath) : path_(dbPath), seal_(keyPath) {
    if (!openFile()) openInMemory();
    if (db_) sqlite3_busy_timeout(db_, 1000);
}

TokenStore::~TokenStore() { sqlite3_close(db_); }

bool TokenStore::openFile() {
    std::string why;
    // Made by us with mode 0600 before SQLite sees it, which would otherwise follow the umask;
    // and refused without blocking when a FIFO, device or socket stands in its place.
    const int fd = openRegular(path_, O_RDWR | O_CREAT, why, 0600);
    if (fd < 0) {
        log("ERROR: cannot open the Twitter token store: " + why + "; sign-in will last this run only");
        return false;
    }
    ::close(fd);
    // SQLite opens its journal by name as well.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        if (!regularOrAbsent(path_ + suffix, why)) {
            log("ERROR: cannot open the Twitter token store: " + why + "; sign-in will last this run only");
            return false;
        }
    }
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        log("ERROR: cannot open the Twitter token store " + path_ + ": " +
            (db_ ? sqlite3_errmsg(db_) : "out of memory") + "; sign-in will last this run only");
        // SQLite can hand back a handle even when opening fails; it must be closed, but only after
        // its error message has been read.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // healing_ stops the recursion: heal calls openFile again, and a second unhealthy file gives
    // false here. A true from heal may also mean a database in memory.
    if (!healthy()) return !healing_ && heal();
    return true;
}

void TokenStore::openInMemory() {
    // openFile may have left an unhealthy database open, so that handle is closed first.
    sqlite3_close(db_);
    db_ = nullptr;
    inMemory_ = true;
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// SQLite opens any file lazily; only reading it shows random bytes or a cut-off file.
bool TokenStore::healthy() {
    Stmt s = prepare(db_, "PRAGMA quick_check");
    if (!s) return false;
    // A sound database answers with the single row "ok", and so does a new, empty file.
    return sqlite3_step(s.get()) == SQLITE_ROW && column(s.get(), 0) == "ok";
}

bool TokenStore::heal() {
    log("ERROR: the Twitter token store " + path_ + " is damaged (" + (db_ ? sqlite3_errmsg(db_) : "not opened") +
        "); it is kept aside and a new one made");
    // Closed only after the log line above, which takes its error text from this handle.
    sqlite3_close(db_);
    db_ = nullptr;
    // Its journal goes with it: replayed into the new file it would damage that one too.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec;
        if (std::filesystem::exists(path_ + suffix, ec)) keepAside(path_ + suffix);
    }
    healing_ = true;
    // If the damaged file cannot be moved away, openFile is not tried, as it would only meet the
    // same file again.
    const bool fresh = keepAside(path_) && openFile();
    healing_ = false;
    if (!fresh) {
        log("ERROR: no new Twitter token store could be made; sign-in will last this run only");
        openInMemory();
    }
    if (!db_) return false;
    // The new database is empty, so the table is made again if createTable had been called before.
    return tableMade_ ? createTable() : true;
}

bool TokenStore::createTable() {
    if (!db_) return false;
    // Set before the statement runs, so that heal knows a table is wanted even if making it fails.
    tableMade_ = true;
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

bool TokenStore::insert(const StoredAccount& a, bool retried) {
    // Both tokens are sealed before the database is touched; if either fails, no row is written.
    const auto token = seal_.seal(a.accessToken, context("access_token", a.inAppUserId));
    const auto secret = seal_.seal(a.accessTokenSecret, context("access_token_secret", a.inAppUserId));
    if (!token || !secret) {
        log("ERROR: cannot protect the Twitter tokens; they are not stored");
        return false;
    }
    Stmt s = prepare(db_,
                     "INSERT INTO auth (inapp_userid, access_token, access_token_secret, tw_user_id, tw_screen_name) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!s || !bind(s.get(), 1, a.inAppUserId) || !bind(s.get(), 2, *token) || !bind(s.get(), 3, *secret) ||
        !bind(s.get(), 4, a.userId) || !bind(s.get(), 5, a.screenName) || sqlite3_step(s.get()) != SQLITE_DONE) {
        // The low byte is the primary code: the extended code 779 gives 779 & 0xff = 11,
        // SQLITE_CORRUPT.
        const int code = db_ ? sqlite3_errcode(db_) & 0xff : SQLITE_ERROR;
        // One retry at most, and none for a database in memory. The statement is finalized before
        // heal, because SQLite refuses to close a connection that still has one.
        if (!retried && !inMemory_ && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)) {
            // Damaged while the game ran: the sign-in that just completed is kept in a new file.
            s.reset();
            if (heal()) return insert(a, true);
        }
        log(std::string("ERROR: cannot store the Twitter authorization: ") + (db_ ? sqlite3_errmsg(db_) : "no database"));
        return false;
    }
    return true;
}

// Fills the account only on Found. NotFound also covers a query that could not run, while
// Unreadable means a row exists but one of its tokens does not open.
TokenStore::Lookup TokenStore::find(const std::string& inAppUserId, StoredAccount& out) {
    Stmt s = prepare(db_,
                     "SELECT access_token, access_token_secret, tw_user_id, tw_screen_name FROM auth "
                     "WHERE inapp_userid = ?1 ORDER BY rowid DESC LIMIT 1");
    if (!s || !bind(s.get(), 1, inAppUserId)) return Lookup::NotFound;
    if (sqlite3_step(s.get()) != SQLITE_ROW) return Lookup::NotFound;
    const auto token = seal_.open(column(s.get(), 0), context("access_token", inAppUserId));
    const auto secret = seal_.open(column(s.get(), 1), context("access_token_secret", inAppUserId));
    if (!token || !secret) return Lookup::Unreadable;
    out = StoredAccount{inAppUserId, *token, *secret, column(s.get(), 2), column(s.get(), 3)};
    return Lookup::Found;
}

}  // namespace qh::twitter
