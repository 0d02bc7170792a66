#pragma once
// Keeps the player's Twitter tokens unreadable at rest: AES-256-GCM through OpenSSL, under a
// key of our own. No keyring library is part of the desktop build, so the key lives in a file
// beside the token database that only the player may read (mode 0600), made on first need.
// That guards against the database being copied or read on its own (a backup, a bug report);
// it cannot guard against someone who already reads the player's files.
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
    // Reads the key, or makes and writes one when asked to; false when there is none.
    bool haveKey(bool makeIfMissing);

    std::string keyPath_;
    std::string key_;  // 32 bytes once known
};

}  // namespace qh::twitter
