// The text work of the Twitter client on what the service (or a page posing as it) sends back:
// the "key=value&..." answers of the token calls, the callback address the pop-up lands on, and
// the encoding and signing of whatever the player typed. Besides not crashing:
// - no key of a split answer holds "&" or "=", no value holds "&";
// - an answer built from keys and values split back into the same map;
// - splitQuery reads exactly the part between the first "?" and the fragment;
// - percent-encoding is reversible and yields only unreserved characters and %XY;
// - withCrlf leaves no bare CR or LF.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzzSupport.h"
#include "social/twitterOauth.h"

namespace {

namespace tw = qh::twitter;

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower-case digits are not what the client sends
}

std::string percentDecodeStrict(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            qh::fuzz::check(unreserved(s[i]), "percentEncode left a reserved character");
            out += s[i];
            continue;
        }
        qh::fuzz::check(i + 2 < s.size(), "percentEncode wrote a cut %XY");
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        qh::fuzz::check(hi >= 0 && lo >= 0, "percentEncode wrote a bad %XY");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

void checkSplit(const std::map<std::string, std::string>& m) {
    for (const auto& [k, v] : m) {
        qh::fuzz::check(k.find('&') == std::string::npos && k.find('=') == std::string::npos, "a split key holds & or =");
        qh::fuzz::check(v.find('&') == std::string::npos, "a split value holds &");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qh::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return -1;
    const std::string whole(reinterpret_cast<const char*>(data), size);

    // The raw bytes as an answer body and as an address.
    const auto answer = tw::splitAnswer(whole);
    checkSplit(answer);
    const auto query = tw::splitQuery(whole);
    checkSplit(query);
    const std::size_t q = whole.find('?');
    if (q == std::string::npos) {
        qh::fuzz::check(query.empty(), "splitQuery read an address without a query");
    } else {
        std::string rest = whole.substr(q + 1);
        rest = rest.substr(0, rest.find('#'));
        qh::fuzz::check(query == tw::splitAnswer(rest), "splitQuery read more or less than the query");
    }

    // Keys and values taken from the bytes, joined as the service would, split back.
    FuzzedDataProvider in(data, size);
    std::map<std::string, std::string> built;
    std::string joined;
    while (in.remaining_bytes() > 0 && built.size() < 16) {
        std::string k = in.ConsumeRandomLengthString(24), v = in.ConsumeRandomLengthString(48);
        std::erase_if(k, [](char c) { return c == '&' || c == '='; });
        std::erase_if(v, [](char c) { return c == '&'; });
        if (k.empty() && v.empty()) continue;
        if (!joined.empty()) joined += '&';
        joined += k + "=" + v;
        built[k] = v;  // a repeated key keeps its last value, as the splitter does
    }
    qh::fuzz::check(tw::splitAnswer(joined) == built, "a joined answer did not split back");

    // What the player typed, on its way out.
    const std::string encoded = tw::percentEncode(whole);
    qh::fuzz::check(percentDecodeStrict(encoded) == whole, "percentEncode is not reversible");
    const std::string crlf = tw::withCrlf(whole);
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] == '\r') qh::fuzz::check(i + 1 < crlf.size() && crlf[i + 1] == '\n', "a bare CR after withCrlf");
        if (crlf[i] == '\n') qh::fuzz::check(i > 0 && crlf[i - 1] == '\r', "a bare LF after withCrlf");
    }
    std::vector<tw::Param> params;
    for (const auto& [k, v] : answer) params.emplace_back(k, v);
    const std::string header = tw::sign("POST", "https://api.example.test/1.1/statuses/update.json", params, whole,
                                        encoded, tw::SignedForm::Header);
    qh::fuzz::check(header.rfind("OAuth ", 0) == 0, "a signed header does not start with OAuth");
    qh::fuzz::check(header.find_first_of("\r\n") == std::string::npos, "a signed header holds a line break");
    return 0;
}
