#pragma once
// OAuth 1.0a request signing with HMAC-SHA1 (RFC 5849) and the other text work of the Twitter
// client: percent-encoding, nonces, timestamps, the service's "key=value&..." answers and the
// multipart body of an image upload. Pure functions, so each is checked against worked examples.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qh::twitter {

// One request parameter, not yet encoded. A list, not a map: a key may repeat.
using Param = std::pair<std::string, std::string>;

// RFC 3986: every byte except A-Z a-z 0-9 - . _ ~ becomes %XY with upper-case hex digits.
// Works byte by byte, so UTF-8 text is encoded per byte and a blank becomes %20, never "+".
std::string percentEncode(std::string_view text);

// Encodes every key and value, sorts by encoded key and then encoded value (plain byte order)
// and joins them as key=value with "&".
std::string normalizedParameters(const std::vector<Param>& params);

// METHOD & encoded address & encoded normalized parameters. The address carries no query: its
// parameters belong in params.
std::string signatureBaseString(std::string_view method, std::string_view url, const std::vector<Param>& params);

// encoded consumer secret & encoded token secret (the latter empty before there is a token).
std::string signingKey(std::string_view consumerSecret, std::string_view tokenSecret);

// Base64 of the raw HMAC-SHA1 of the base string under the key.
std::string signature(std::string_view baseString, std::string_view key);

enum class SignedForm {
    Header,      // the value of an Authorization header: OAuth k="v", ..., oauth_signature="..."
    QueryOrBody  // k=v&...&oauth_signature=...: after "?" for GET, the body for POST
};

// Signs a request. The token secret is kept apart from params because it is part of the key and
// must never be sent.
std::string sign(std::string_view method, std::string_view url, const std::vector<Param>& params,
                 std::string_view consumerSecret, std::string_view tokenSecret, SignedForm form);

// A fresh nonce: Base64 of the hex HMAC-SHA1 of a random fraction, "random" and the time, under a
// fixed key. Only its uniqueness matters; sequence makes two nonces of one second differ even if
// the random generator were to fail.
std::string makeNonce(int64_t unixSeconds, uint64_t sequence);
// The service's clock may run a little ahead of ours; one second ahead is what the client sends.
std::string makeTimestamp(int64_t unixSeconds);

// "key=value&key=value" as the service answers the token calls, split without any decoding.
// A piece without "=" gives an empty value; a repeated key keeps its last value.
std::map<std::string, std::string> splitAnswer(std::string_view text);
// The text after the first "?" of an address, split the same way.
std::map<std::string, std::string> splitQuery(std::string_view url);

// "MPFD-" and the SHA-1 hex of "MultipartFormData", the time and the processor clock.
std::string multipartBoundary(int64_t unixSeconds, long processorClock);

// The upload body: the file part "media_data[]" (its bytes as Base64 in CRLF-ended lines of at
// most 76 characters) and the field "status" (the message with its line breaks sent as CRLF).
std::string multipartBody(std::string_view boundary, std::string_view fileName, std::string_view fileBytes,
                          std::string_view message);

// Line breaks of any kind (LF, CR, CRLF) as CRLF.
std::string withCrlf(std::string_view text);

}  // namespace qh::twitter
