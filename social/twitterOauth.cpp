/*
 * Builds signed OAuth requests, splits the service's answers and assembles upload bodies. When
 * signing, each key and value is percent-encoded, the pairs are sorted and joined, and the result
 * is encoded again into the base string whose HMAC becomes oauth_signature. sign keeps the encoded
 * list, so the parameters it writes out are the very text that was signed. No state is shared and
 * no clock is read: times and counters are passed in.
 */
#include "social/twitterOauth.h"

#include <algorithm>
#include <cstring>

#include "social/twitterCrypto.h"

namespace qh::twitter {

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // The unsigned type matters: where char is signed, a byte above 0x7F would give a negative
    // index at c >> 4. The UTF-8 bytes C3 BC become %C3%BC.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

std::vector<Param> encodedSorted(const std::vector<Param>& params) {
    std::vector<Param> encoded;
    encoded.reserve(params.size());
    // Encoding comes before sorting because it can change the order: '{' sorts after 'z', but its
    // encoded form "%7B" sorts before it.
    for (const auto& [k, v] : params) encoded.emplace_back(percentEncode(k), percentEncode(v));
    // std::string compares as unsigned bytes through char_traits, which is the order RFC 5849
    // asks for.
    std::sort(encoded.begin(), encoded.end());
    return encoded;
}

std::string joinQuery(const std::vector<Param>& encoded) {
    std::string out;
    for (const auto& [k, v] : encoded) {
        // An empty string marks the first pair. Every pair adds at least '=', so even an empty key
        // and value count.
        if (!out.empty()) out += '&';
        out += k;
        out += '=';
        out += v;
    }
    return out;
}

}  // namespace

std::string normalizedParameters(const std::vector<Param>& params) { return joinQuery(encodedSorted(params)); }

std::string signatureBaseString(std::string_view method, std::string_view url, const std::vector<Param>& params) {
    std::string out(method);
    out += '&';
    out += percentEncode(url);
    out += '&';
    // The joined text is encoded as a whole, so values are encoded twice: "a b" is "a%20b" after
    // the first pass and "a%2520b" here.
    out += percentEncode(normalizedParameters(params));
    return out;
}

std::string signingKey(std::string_view consumerSecret, std::string_view tokenSecret) {
    // The '&' stays even when the token secret is empty: "ab" and "" give "ab&".
    return percentEncode(consumerSecret) + '&' + percentEncode(tokenSecret);
}

std::string signature(std::string_view baseString, std::string_view key) {
    return base64Encode(hmacSha1(key, baseString));
}

// Nothing here adds a nonce or timestamp: params must already hold them, and must not hold
// oauth_signature, which is appended after signing.
std::string sign(std::string_view method, std::string_view url, const std::vector<Param>& params,
                 std::string_view consumerSecret, std::string_view tokenSecret, SignedForm form) {
    const std::vector<Param> encoded = encodedSorted(params);
    const std::string normalized = joinQuery(encoded);
    std::string base(method);
    base += '&';
    base += percentEncode(url);
    base += '&';
    base += percentEncode(normalized);
    // Base64 may contain '+', '/' and '=', so the signature is encoded too: 20 HMAC bytes give 28
    // characters, the last an '=' sent as %3D.
    const std::string sig = percentEncode(signature(base, signingKey(consumerSecret, tokenSecret)));

    if (form == SignedForm::QueryOrBody) return normalized + "&oauth_signature=" + sig;

    std::string header = "OAuth ";
    bool first = true;
    for (const auto& [k, v] : encoded) {
        if (!first) header += ", ";
        first = false;
        header += k;
        header += "=\"";
        header += v;
        header += '"';
    }
    header += ", oauth_signature=\"";
    header += sig;
    header += '"';
    return header;
}

std::string makeNonce(int64_t unixSeconds, uint64_t sequence) {
    uint64_t bits = 0;
    // Without random bytes, bits stays 0 and the nonce rests on the time and sequence alone.
    if (auto r = randomBytes(sizeof bits)) std::memcpy(&bits, r->data(), sizeof bits);
    // A fraction in [0, 1) from the top 53 bits, written out like a script's random().
    const double fraction = static_cast<double>(bits >> 11) / static_cast<double>(uint64_t{1} << 53);
    const std::string text = std::to_string(fraction) + std::to_string(bits) + "random" + std::to_string(unixSeconds) +
                             "." + std::to_string(sequence);
    return base64Encode(hexLower(hmacSha1("qhaven", text)));
}

std::string makeTimestamp(int64_t unixSeconds) { return std::to_string(unixSeconds + 1); }

std::map<std::string, std::string> splitAnswer(std::string_view text) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    // The last piece sets pos to size + 1, which ends the loop. "a=1&&b" gives a the value "1" and
    // b an empty one; the empty piece is skipped.
    while (pos <= text.size()) {
        std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) amp = text.size();
        const std::string_view piece = text.substr(pos, amp - pos);
        if (!piece.empty()) {
            // Only the first '=' separates, so "a=b=c" gives a the value "b=c".
            const std::size_t eq = piece.find('=');
            if (eq == std::string_view::npos)
                out[std::string(piece)] = "";
            else
                out[std::string(piece.substr(0, eq))] = std::string(piece.substr(eq + 1));
        }
        pos = amp + 1;
    }
    return out;
}

std::map<std::string, std::string> splitQuery(std::string_view url) {
    const std::size_t q = url.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view rest = url.substr(q + 1);
    // A fragment is the browser's, never part of what the service sent.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    return splitAnswer(rest);
}

std::string multipartBoundary(int64_t unixSeconds, long processorClock) {
    return "MPFD-" + sha1Hex("MultipartFormData" + std::to_string(unixSeconds) + std::to_string(processorClock));
}

std::string withCrlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The '\n' after a '\r' is swallowed so that the pair counts as one break, while
            // "\n\r" counts as two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string multipartBody(std::string_view boundary, std::string_view fileName, std::string_view fileBytes,
                          std::string_view message) {
    const std::string encoded = base64Encode(fileBytes);
    std::string body;
    body.reserve(encoded.size() + encoded.size() / 38 + message.size() + 512);
    body += "--";
    body += boundary;
    body += "\r\n";
    body += "content-disposition: form-data; name=\"media_data[]\"; filename=\"./";
    // A quote or a line break in the name would end the header line early.
    for (char c : fileName) body += (c == '"' || c == '\r' || c == '\n') ? '_' : c;
    body += "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n";
    body += "\r\n";
    // 57 file bytes fill one line of 76 characters; 58 make 80, sent as lines of 76 and 4. The
    // CRLF after the last line also serves as the one needed before the next boundary.
    for (std::size_t pos = 0; pos < encoded.size(); pos += 76) {
        body.append(encoded, pos, 76);
        body += "\r\n";
    }
    body += "--";
    body += boundary;
    body += "\r\n";
    body += "content-disposition: form-data; name=\"status\"\r\n";
    body += "\r\n";
    body += withCrlf(message);
    // This CRLF belongs to the boundary, not to the message; the "--" after the boundary ends the
    // body.
    body += "\r\n--";
    body += boundary;
    body += "--";
    return body;
}

}  // namespace qh::twitter
