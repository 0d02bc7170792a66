#pragma once
// Keeps the player's Twitter tokens unreadable at rest: AES-256-GCM through OpenSSL, under a
// key of our own, made on first need. The key is kept in the desktop's Secret Service (through
// libsecret, under the schema "org.quillhaven.TokenKey" with the documents folder as attribute)
// when a keyring answers on the session bus; otherwise (no session bus, no keyring, a build
// without libsecret) in a file beside the token database that only the player may read (mode
// 0600). The file guards against the database being copied or read on its own (a backup, a bug
// report); the keyring also against someone who reads the player's files but not the session.
//
// Where both meet: a key file left by a run without a keyring is moved into the keyring the
// first time one answers and holds no key for the folder, and the file removed, so the tokens
// sealed under it keep opening. When the keyring already holds a different key the file stays,
// and values that do not open under the keyring's key are tried under the file's.
//
// A sealed value is "qhenc1:" and the Base64 of nonce, cipher text and tag. The context (which
// column, which in-app user) is authenticated with it, so a value moved to another column or
// another user does not open. Values without the marker are taken as they are: databases
// written before the tokens were protected keep working.

#include <optional>
#include <string>
#include <string_view>

namespace qh::twitter {

class TokenSeal {
public:
    explicit TokenSeal(std::string keyPath);

    // nullopt only when no key could be had and none could be made, not even for this run.
    std::optional<std::string> seal(std::string_view plain, std::string_view context);
    // nullopt when the value carries the marker but does not open (other key, damaged, moved).
    std::optional<std::string> open(std::string_view stored, std::string_view context);

    static bool isSealed(std::string_view stored);

private:
    // Finds the key, or makes and keeps one when asked to; false when there is none.
    bool haveKey(bool makeIfMissing);
    bool haveFileKey(bool makeIfMissing);
    std::optional<std::string> openWith(const std::string& key, std::string_view raw, std::string_view context);

    std::string keyPath_;
    std::string key_;       // 32 bytes once known
    std::string fileKey_;   // a key file's other key, still tried when opening
    bool saidWhere_ = false;  // the one log line of where the key is kept
};

}  // namespace qh::twitter
