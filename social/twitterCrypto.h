#pragma once
// The few cryptographic pieces the Twitter client needs, all done by OpenSSL: we never write our
// own digests or ciphers. Everything takes and gives byte strings held in std::string.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qh::twitter {

// Standard Base64 with padding and without line breaks.
std::string base64Encode(std::string_view bytes);
// Strict decoding of what base64Encode writes; nullopt for anything else.
std::optional<std::string> base64Decode(std::string_view text);

// The raw 20-byte HMAC-SHA1 digest.
std::string hmacSha1(std::string_view key, std::string_view text);
// 40 lower-case hexadecimal digits.
std::string sha1Hex(std::string_view bytes);
std::string hexLower(std::string_view bytes);

// Bytes from OpenSSL's generator; nullopt in the (unheard-of) case that it refuses.
std::optional<std::string> randomBytes(std::size_t count);

}  // namespace qh::twitter
