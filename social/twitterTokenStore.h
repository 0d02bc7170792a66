#pragma once
// The Twitter client's token database "twitterFacade.sqlite": one table, auth, with the five
// TEXT columns inapp_userid, access_token, access_token_secret, tw_user_id, tw_screen_name.
// Rows are only ever inserted, and when an in-app user has several the last one wins. Every
// value goes to SQLite as a bound parameter; the statements themselves are constant text.
// The token and its secret are stored sealed (TokenSeal); the account's id and name are not
// secrets and stay readable.

#include <optional>
#include <string>

#include "social/twitterTokenSeal.h"

struct sqlite3;

namespace qh::twitter {

struct StoredAccount {
    std::string inAppUserId;
    std::string accessToken;
    std::string accessTokenSecret;
    std::string userId;
    std::string screenName;
};

class TokenStore {
public:
    // Opens (or makes) the database and the key file beside it. A file that is no database (or
    // a damaged one) is kept aside and a new one made, at start or when a write finds it so. A
    // database that cannot be opened at all (no folder, a FIFO in its place) is replaced by one
    // in memory for this run, so sign-in still works until exit.
    TokenStore(const std::string& dbPath, const std::string& keyPath);
    ~TokenStore();
    TokenStore(const TokenStore&) = delete;
    TokenStore& operator=(const TokenStore&) = delete;

    bool createTable();
    bool insert(const StoredAccount& account, bool retried = false);

    enum class Lookup { Found, NotFound, Unreadable };
    // The last row of that user. Unreadable: its tokens do not open (a lost key, a damaged row).
    Lookup find(const std::string& inAppUserId, StoredAccount& out);

    bool inMemory() const { return inMemory_; }

private:
    bool openFile();
    void openInMemory();
    bool healthy();
    bool heal();

    std::string path_;
    sqlite3* db_ = nullptr;
    bool inMemory_ = false;
    bool tableMade_ = false;
    bool healing_ = false;  // createTable() has been asked for: a new file gets the table too
    TokenSeal seal_;
};

}  // namespace qh::twitter
