/*
 * Wraps OpenSSL calls so that the Twitter client deals only in byte strings. The functions share
 * no state and need no order of calls; sha1Hex alone builds on another of them, hexLower. A
 * failure comes back as a value: nullopt from base64Decode and randomBytes, an empty string from
 * the two digest functions.
 */
#include "social/twitterCrypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <vector>

namespace qh::twitter {

std::string base64Encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // Each started group of 3 bytes becomes 4 characters: 4 bytes make (4 + 2) / 3 = 2 groups, so
    // 8 characters. EVP_EncodeBlock also writes a closing NUL, which lands on the string's own
    // terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.empty()) return std::string();
    if (text.size() % 4 != 0) return std::nullopt;
    // EVP_DecodeBlock skips blanks around the text and counts the padding as zero bytes; we want
    // neither, so blanks are refused here and the padding is taken off afterwards.
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t pad = 0;
    if (text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    // For "QQ==" n is 3 and pad is 2, which leaves the single byte "A".
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

std::string hmacSha1(std::string_view key, std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // HMAC() wants a non-null key pointer even for an empty key.
    static constexpr unsigned char kNoKey = 0;
    const void* keyData = key.empty() ? static_cast<const void*>(&kNoKey) : key.data();
    if (!HMAC(EVP_sha1(), keyData, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
              text.size(), digest, &len))
        return {};
    return std::string(reinterpret_cast<const char*>(digest), len);
}

std::string hexLower(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes are taken as unsigned, or 0xA5 could shift to a negative index; here it gives "a"
    // and then "5".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string sha1Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha1(), nullptr)) return {};
    return hexLower(std::string_view(reinterpret_cast<const char*>(digest), len));
}

std::optional<std::string> randomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (count == 0) return out;
    // RAND_bytes reports success only as 1, so 0 and -1 both count as a refusal.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) return std::nullopt;
    return out;
}

}  // namespace qh::twitter
