/*
 * Encrypts and decrypts short texts under a 32-byte key that is looked up on first need. seal and
 * open both go through haveKey, which asks the Secret Service where it is built in and otherwise
 * turns to the key file through haveFileKey. Once found, the key stays in key_ and is not looked
 * up again by this object. Only seal may cause a key to be made, since a new key could not open an
 * older value. If keyring and file hold different keys, the file's goes into fileKey_ as a second
 * try for open.
 */
#include "social/twitterTokenSeal.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"
#include "social/twitterCrypto.h"

#ifdef QH_WITH_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace qh::twitter {

namespace {

// isSealed goes by this prefix alone, so with another marker the values already stored would be
// taken for plain text.
constexpr std::string_view kMarker = "qhenc1:";
constexpr std::size_t kKeyBytes = 32;
// seal lays a value out as nonce, cipher text and tag, and openWith cuts it apart by these same
// lengths; they have to change together, and stored values would no longer open.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Gives a key only if the file holds exactly 32 bytes. The damaged flag tells the two empty
// results apart: false means nothing is there, true that something is there but cannot be used as
// a key.
std::optional<std::string> readKeyFile(const std::string& path, bool& damaged) {
    damaged = false;
    std::string why;
    // Never through a symlink: one planted here would have us read a file elsewhere and change
    // its mode. Nor a FIFO or a device, which could block or hand out anything.
    const int fd = openRegular(path, O_RDONLY | O_NOFOLLOW, why);
    if (fd < 0) {
        // The failed open alone does not tell a missing file from an unusable one. lstat looks at
        // the name itself, so a symlink that points nowhere is found too.
        struct stat there{};
        if (::lstat(path.c_str(), &there) == 0) {
            log("Twitter token key: " + why + (S_ISLNK(there.st_mode) ? " (a symlink, not followed)" : ""));
            damaged = true;
        }
        return std::nullopt;
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);  // others had no business reading it
    // One byte more than a key is asked for, so that a file that is too long shows: it reads as 33
    // bytes and is refused just as one of 10 bytes is.
    std::string key(kKeyBytes + 1, '\0');
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(kKeyBytes)) {
        damaged = true;
        return std::nullopt;
    }
    key.resize(kKeyBytes);
    return key;
}

// Written whole to a temporary file and renamed over, so a crash never leaves half a key.
bool writeKeyFile(const std::string& path, const std::string& key) {
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    // O_EXCL insists on a new file, which is why a leftover temporary file is removed first.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A short write counts as a failure, and the data is synced before the rename so that the
    // final name does not come to stand for bytes not yet on disk.
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

#ifdef QH_WITH_LIBSECRET

const SecretSchema* keySchema() {
    // Static, because the caller gets a pointer to it. The zeroed attributes after the first end
    // the list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.quillhaven.TokenKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The folder the key belongs to: the one of the token database and the key file.
std::string keyFolder(const std::string& keyPath) {
    std::error_code ec;
    // Different spellings of a path must lead to one key: "data/../data/key" and "data/key" give
    // the same folder. Symlinks are not resolved.
    const auto abs = std::filesystem::absolute(keyPath, ec);
    return (ec ? std::filesystem::path(keyPath) : abs).lexically_normal().parent_path().string();
}

struct Keyring {
    // None and Absent lead haveKey different ways: only with Absent does it try to put a key into
    // the keyring, while None goes straight to the file.
    enum class Answer { None, Absent, Found };
    Answer answer = Answer::None;
    std::string key;
};

// The key kept for that folder. None: no Secret Service answers (no session bus, no keyring).
Keyring lookUpKey(const std::string& folder) {
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(keySchema(), nullptr, &error, "folder", folder.c_str(), nullptr);
    Keyring out;
    if (error) {
        g_error_free(error);
        return out;
    }
    // No error means the service answered, so a missing entry, or one that is not 32 bytes after
    // decoding, counts as Absent.
    out.answer = Keyring::Answer::Absent;
    if (text) {
        auto key = base64Decode(text);
        secret_password_free(text);
        if (key && key->size() == kKeyBytes) {
            out.answer = Keyring::Answer::Found;
            out.key = std::move(*key);
        } else {
            log("Twitter token key in the Secret Service is damaged; a new one takes its place");
        }
    }
    return out;
}

bool storeKey(const std::string& folder, const std::string& key) {
    GError* error = nullptr;
    // The keyring takes a null-terminated string, and a raw key may contain a zero byte, so it is
    // stored as Base64.
    const std::string text = base64Encode(key);
    const gboolean ok = secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT,
                                                   "Quillhaven Twitter token key", text.c_str(), nullptr, &error,
                                                   "folder", folder.c_str(), nullptr);
    if (error) g_error_free(error);
    // Read back: a keyring that took it but cannot give it back is no place for it.
    return ok && lookUpKey(folder).key == key;
}

#endif

}  // namespace

TokenSeal::TokenSeal(std::string keyPath) : keyPath_(std::move(keyPath)) {}

bool TokenSeal::isSealed(std::string_view stored) { return stored.substr(0, kMarker.size()) == kMarker; }

// On true, key_ is filled; on false it is still empty. A key already in the file is preferred to
// making a new one, because values sealed under it must still open.
bool TokenSeal::haveKey(bool makeIfMissing) {
    if (!key_.empty()) return true;
#ifdef QH_WITH_LIBSECRET
    const std::string folder = keyFolder(keyPath_);
    Keyring ring = lookUpKey(folder);
    if (ring.answer == Keyring::Answer::Found) {
        key_ = std::move(ring.key);
        bool damaged = false;
        // A differing file key is neither deleted nor overwritten here, since values sealed under
        // it could be opened in no other way.
        if (auto file = readKeyFile(keyPath_, damaged)) {
            if (*file == key_)
                ::unlink(keyPath_.c_str());  // a move that was cut short
            else
                fileKey_ = std::move(*file);
        }
        if (!saidWhere_) log("Twitter token key: kept in the Secret Service");
        saidWhere_ = true;
        return true;
    }
    if (ring.answer == Keyring::Answer::Absent) {
        bool damaged = false;
        if (auto file = readKeyFile(keyPath_, damaged)) {
            // key_ is set before the keyring is tried, so a refusal still leaves a working key.
            // The file goes only after storeKey has read the same key back.
            key_ = std::move(*file);
            if (storeKey(folder, key_)) {
                ::unlink(keyPath_.c_str());
                log("Twitter token key: moved from " + keyPath_ + " into the Secret Service");
            } else {
                log("Twitter token key: the Secret Service did not take it; kept in " + keyPath_);
            }
            saidWhere_ = true;
            return true;
        }
        // A caller that only wants to open a value stops here, before a damaged file is moved.
        if (!makeIfMissing) return false;
        auto fresh = randomBytes(kKeyBytes);
        if (!fresh) return false;
        // If the keyring refuses the fresh key, it is dropped and haveFileKey below makes one for
        // the file instead.
        if (storeKey(folder, *fresh)) {
            key_ = std::move(*fresh);
            if (damaged && keepAside(keyPath_)) log("Twitter token key file was damaged and is kept aside");
            log("Twitter token key: made and kept in the Secret Service");
            saidWhere_ = true;
            return true;
        }
        if (!saidWhere_) log("Twitter token key: the Secret Service did not take it; kept in " + keyPath_);
        saidWhere_ = true;
    } else if (!saidWhere_) {
        log("Twitter token key: no Secret Service answers; kept in " + keyPath_);
        saidWhere_ = true;
    }
#else
    if (!saidWhere_) log("Twitter token key: built without libsecret; kept in " + keyPath_);
    saidWhere_ = true;
#endif
    return haveFileKey(makeIfMissing);
}

bool TokenSeal::haveFileKey(bool makeIfMissing) {
    bool damaged = false;
    if (auto key = readKeyFile(keyPath_, damaged)) {
        key_ = std::move(*key);
        return true;
    }
    if (!makeIfMissing) return false;
    if (damaged) {
        // Kept aside, not overwritten: it may yet be worth something to whoever looks into it.
        // A symlink moves aside as the link itself; what it pointed at is not touched.
        keepAside(keyPath_);
        log("Twitter token key was damaged; kept it aside and made a new one");
    }
    auto fresh = randomBytes(kKeyBytes);
    if (!fresh) return false;
    key_ = std::move(*fresh);
    // A failed save still returns true: the key in memory serves until the program ends, but
    // values sealed under it will not open in a later run.
    if (!writeKeyFile(keyPath_, key_))
        log("Twitter token key cannot be saved to " + keyPath_ + "; this run's sign-in will not be kept");
    return true;
}

std::optional<std::string> TokenSeal::seal(std::string_view plain, std::string_view context) {
    if (!haveKey(true)) return std::nullopt;
    // Each value needs its own nonce, as GCM loses its protection when one is repeated under the
    // same key. Without random bytes, sealing fails.
    auto nonce = randomBytes(kNonceBytes);
    if (!nonce) return std::nullopt;
    Ctx ctx(EVP_CIPHER_CTX_new());
    std::string out = *nonce;
    // GCM cipher text is as long as the plain text: 50 bytes give 12 + 50 + 16 = 78, which is 104
    // Base64 characters and 111 with the marker.
    out.resize(kNonceBytes + plain.size() + kTagBytes);
    int len = 0;
    int total = 0;
    // The nonce length has to be set after the cipher is chosen and before the nonce is given. The
    // context goes in with a null output: it is covered by the tag but not stored, so open needs
    // the same context again.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key_), bytes(*nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(context), static_cast<int>(context.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), bytes(out) + kNonceBytes, &len, bytes(plain), static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(out) + kNonceBytes + total, &len) != 1) return std::nullopt;
    total += len;
    // The tag exists only once the final step has run; it is written straight after the cipher
    // text.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                            bytes(out) + kNonceBytes + total) != 1)
        return std::nullopt;
    out.resize(kNonceBytes + static_cast<std::size_t>(total) + kTagBytes);
    return std::string(kMarker) + base64Encode(out);
}

std::optional<std::string> TokenSeal::open(std::string_view stored, std::string_view context) {
    if (!isSealed(stored)) return std::string(stored);
    const auto raw = base64Decode(stored.substr(kMarker.size()));
    // The key is asked for last, so a value that is not Base64 or is under 28 bytes fails without
    // a lookup. Exactly 28 bytes is a sealed empty text.
    if (!raw || raw->size() < kNonceBytes + kTagBytes || !haveKey(false)) return std::nullopt;
    // A wrong key and a damaged value fail alike at the tag, so any failure leads on to the second
    // key.
    if (auto plain = openWith(key_, *raw, context)) return plain;
    if (!fileKey_.empty()) return openWith(fileKey_, *raw, context);
    return std::nullopt;
}

// Needs at least 28 bytes of input, which open has checked; with fewer, the subtractions below
// would wrap around.
std::optional<std::string> TokenSeal::openWith(const std::string& key, std::string_view rawView,
                                               std::string_view context) {
    const std::string raw(rawView);
    const std::string_view nonce = std::string_view(raw).substr(0, kNonceBytes);
    const std::string_view cipher = std::string_view(raw).substr(kNonceBytes, raw.size() - kNonceBytes - kTagBytes);
    std::string tag = raw.substr(raw.size() - kTagBytes);
    std::string plain(cipher.size() + 16, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(context), static_cast<int>(context.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, bytes(cipher), static_cast<int>(cipher.size())) != 1)
        return std::nullopt;
    total = len;
    // The decrypted text is already in the buffer, but it may be handed out only after the final
    // step has matched the tag.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + total, &len) != 1)
        return std::nullopt;  // the tag does not match: not ours, or not what we wrote
    total += len;
    plain.resize(static_cast<std::size_t>(total));
    return plain;
}

}  // namespace qh::twitter
