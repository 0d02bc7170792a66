// Signing, encoding and body building of the Twitter client, checked against published OAuth 1.0a
// examples. Every expected value here was worked out outside this code: the base strings by hand
// from the rules of RFC 5849, the digests with "openssl dgst -sha1 -hmac KEY -binary | base64",
// the encodings with Python's urllib.parse.quote, the Base64 lines with "base64 -w 76" and the
// boundary digest with sha1sum.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "social/twitterOauth.h"

namespace qh::twitter {
namespace {

// Encoding works byte by byte and keeps only letters, digits and "-._~" as they are. A space
// becomes "%20" rather than the "+" of form encoding, and "*" and "!" are escaped although many
// URL encoders leave them alone. A multi-byte UTF-8 character gives one escape per byte, so é,
// bytes C3 A9, becomes "%C3%A9". The FF case also catches a signed char being widened to a
// negative number before it is turned into hex.
TEST(OAuthPercentEncode, UnreservedStayOthersBecomeUpperHex) {
    const struct {
        // These are std::string rather than const char* so that the NUL case can exist: a plain
        // literal would end at the zero byte and test the empty string instead.
        std::string in, out;
    } cases[] = {
        {" ", "%20"},          {"+", "%2B"},      {"/", "%2F"},   {"&", "%26"},
        {"~-._", "~-._"},      {"AZaz09", "AZaz09"}, {"*", "%2A"}, {"!", "%21"},
        {"%", "%25"},          {"=", "%3D"},      {"a b+c", "a%20b%2Bc"},
        {"\xC3\xA9", "%C3%A9"} /* é */,          {"\xE2\x98\x83", "%E2%98%83"} /* snowman */,
        {std::string(1, '\0'), "%00"},            {"\x7F", "%7F"}, {"\xFF", "%FF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << "input: " << c.in;
}

// One request taken through both stages of signing. The base string is the expected result of the
// first stage and also the input of the second, so each stage is checked by itself.
struct SigningCase {
    const char* name;
    const char* method;
    const char* url;
    // Names and values are given raw and in no particular order; sorting and encoding belong to
    // signatureBaseString. In the first case "status" is listed first but ends up last in the base
    // string.
    std::vector<Param> params;
    const char* consumerSecret;
    // Empty when no token has been issued yet, which is a valid input and not an error.
    const char* tokenSecret;
    // Values appear encoded twice here: once as parameters, then again when the joined parameter
    // list becomes the third "&" field. A space in the status goes to "%20" and then to "%2520".
    const char* baseString;
    // Plain Base64 of the 20-byte SHA-1 digest, so 28 characters ending in one "=". It is not
    // percent-encoded at this stage; sign() does that when it places the value in a request.
    const char* signature;
};

TEST(OAuthSigning, PublishedExamples) {
    const SigningCase cases[] = {
        // Twitter's documentation, "Creating a signature".
        {"twitter-docs",
         "POST",
         "https://api.twitter.com/1.1/statuses/update.json",
         {{"status", "Hello Ladies + Gentlemen, a signed OAuth request!"},
          {"include_entities", "true"},
          {"oauth_consumer_key", "xvz1evFS4wEEPTGEFPHBog"},
          {"oauth_nonce", "kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "1318622958"},
          {"oauth_token", "379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd"},
          {"oauth_version", "1.0"}},
         "kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw",
         "LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE",
         "POST&https%3A%2F%2Fapi.twitter.com%2F1.1%2Fstatuses%2Fupdate.json&include_entities%3Dtrue%26"
         "oauth_consumer_key%3Dxvz1evFS4wEEPTGEFPHBog%26oauth_nonce%3DkYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg%26"
         "oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1318622958%26"
         "oauth_token%3D379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd%26oauth_version%3D1.0%26"
         "status%3DHello%2520Ladies%2520%252B%2520Gentlemen%252C%2520a%2520signed%2520OAuth%2520request%2521",
         "hCtSmYh+iHYCEqBWrE7C7hYmtUk="},
        // RFC 5849 section 1.2: the temporary-credentials request (no token yet: empty token secret).
        {"rfc5849-initiate",
         "POST",
         "https://photos.example.net/initiate",
         {{"oauth_consumer_key", "dpf43f3p2l4k3l03"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "137131200"},
          {"oauth_nonce", "wIjqoS"},
          {"oauth_callback", "http://printer.example.com/ready"}},
         "kd94hf93k423kf44",
         "",
         "POST&https%3A%2F%2Fphotos.example.net%2Finitiate&oauth_callback%3Dhttp%253A%252F%252Fprinter.example.com"
         "%252Fready%26oauth_consumer_key%3Ddpf43f3p2l4k3l03%26oauth_nonce%3DwIjqoS%26"
         "oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131200",
         "74KNZJeDHnMBp0EMJ9ZHt/XKycU="},
        // RFC 5849 section 1.2: the protected-resource request.
        {"rfc5849-photos",
         "GET",
         "http://photos.example.net/photos",
         {{"file", "vacation.jpg"},
          {"size", "original"},
          {"oauth_consumer_key", "dpf43f3p2l4k3l03"},
          {"oauth_token", "nnpp935s01sl7vtp"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "137131202"},
          {"oauth_nonce", "chapoH"}},
         "kd94hf93k423kf44",
         "pfkkdhi9sl3r4s00",
         "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03%26"
         "oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131202%26"
         "oauth_token%3Dnnpp935s01sl7vtp%26size%3Doriginal",
         "MdpQcU8iPSUjWoN/UDMsK2sui9I="},
        // The OAuth Core 1.0 appendix example, with oauth_version.
        {"oauth-core-appendix",
         "GET",
         "http://photos.example.net/photos",
         {{"size", "original"},
          {"file", "vacation.jpg"},
          {"oauth_version", "1.0"},
          {"oauth_consumer_key", "dpf43f3p2l4k3l03"},
          {"oauth_token", "nnpp935s01sl7vtp"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "1191242096"},
          {"oauth_nonce", "kllo9940pd9333jh"}},
         "kd94hf93k423kf44",
         "pfkkdhi9sl3r4s00",
         "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03%26"
         "oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1191242096%26"
         "oauth_token%3Dnnpp935s01sl7vtp%26oauth_version%3D1.0%26size%3Doriginal",
         "tR3+Ty81lMeYAr/Fid0kMTYa/WM="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(signatureBaseString(c.method, c.url, c.params), c.baseString);
        // Signs the expected base string, not the computed one, so a mistake in normalization
        // fails only the check above and the digest check still tells whether key and HMAC are
        // right.
        EXPECT_EQ(signature(c.baseString, signingKey(c.consumerSecret, c.tokenSecret)), c.signature);
    }
}

// Pins that encoding comes before sorting. Raw "@" (0x40) is above "2" (0x32), so sorting the raw
// names would put "c2" ahead of "c@". Empty values keep their "=", and the value "=%3D" becomes
// "%3D%253D" and then "%253D%25253D".
TEST(OAuthSigning, NormalizesRepeatedKeysEmptyValuesAndEncodedNames) {
    // RFC 5849 section 3.4.1.1: a repeated key sorts by value, "c%40" sorts before "c2" because
    // "%" is the lower byte, and already-encoded text is encoded again.
    const std::vector<Param> params = {
        {"b5", "=%3D"}, {"a3", "a"}, {"c@", ""}, {"a2", "r b"},
        {"oauth_consumer_key", "9dagj38o78pch4q4"}, {"oauth_token", "kkg2d1bg8f75shh5"},
        {"oauth_signature_method", "HMAC-SHA1"}, {"oauth_timestamp", "137131201"},
        {"oauth_nonce", "7d8f3e4a"}, {"c2", ""}, {"a3", "2 q"},
    };
    EXPECT_EQ(signatureBaseString("POST", "http://example.com/request", params),
              "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26"
              "c%2540%3D%26c2%3D%26oauth_consumer_key%3D9dagj38o78pch4q4%26oauth_nonce%3D7d8f3e4a%26"
              "oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
}

// The inputs match the "rfc5849-initiate" case, so the signature must be the same one, now with
// "/" and "=" escaped as "%2F" and "%3D". In both forms oauth_signature is appended after the
// sorted parameters; sorted in with them, it would come before oauth_signature_method.
TEST(OAuthSigning, HeaderAndBodyFormsCarryTheSameSignature) {
    const std::vector<Param> params = {{"oauth_consumer_key", "dpf43f3p2l4k3l03"},
                                       {"oauth_signature_method", "HMAC-SHA1"},
                                       {"oauth_timestamp", "137131200"},
                                       {"oauth_nonce", "wIjqoS"},
                                       {"oauth_callback", "http://printer.example.com/ready"}};
    const std::string url = "https://photos.example.net/initiate";
    EXPECT_EQ(sign("POST", url, params, "kd94hf93k423kf44", "", SignedForm::Header),
              "OAuth oauth_callback=\"http%3A%2F%2Fprinter.example.com%2Fready\", "
              "oauth_consumer_key=\"dpf43f3p2l4k3l03\", oauth_nonce=\"wIjqoS\", "
              "oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"137131200\", "
              "oauth_signature=\"74KNZJeDHnMBp0EMJ9ZHt%2FXKycU%3D\"");
    // Here the callback is encoded once, as it travels in the request, while the base string holds
    // it encoded twice.
    EXPECT_EQ(sign("POST", url, params, "kd94hf93k423kf44", "", SignedForm::QueryOrBody),
              "oauth_callback=http%3A%2F%2Fprinter.example.com%2Fready&oauth_consumer_key=dpf43f3p2l4k3l03&"
              "oauth_nonce=wIjqoS&oauth_signature_method=HMAC-SHA1&oauth_timestamp=137131200&"
              "oauth_signature=74KNZJeDHnMBp0EMJ9ZHt%2FXKycU%3D");
}

TEST(OAuthSigning, SecretsWithReservedBytesAreEncodedIntoTheKey) {
    // Each secret is encoded before joining, which leaves exactly one raw "&" in the key: the
    // separator.
    EXPECT_EQ(signingKey("a&b c", "d=e/f"), "a%26b%20c&d%3De%2Ff");
    // The separator stays even with an empty token secret; dropping it would change the HMAC key
    // and so every signature made before a token exists.
    EXPECT_EQ(signingKey("kd94hf93k423kf44", ""), "kd94hf93k423kf44&");
}

TEST(OAuthNonce, FreshForEveryRequestAndSafeToSend) {
    std::set<std::string> seen;
    // The time is held fixed while the second argument changes, so nonces made within the same
    // second must still differ.
    for (uint64_t i = 0; i < 200; ++i) {
        const std::string nonce = makeNonce(1700000000, i);
        // Base64 of 40 hex digits.
        EXPECT_EQ(nonce.size(), 56u);
        seen.insert(nonce);
    }
    // The set drops duplicates, so a size of 200 means that no nonce was repeated.
    EXPECT_EQ(seen.size(), 200u);
    // The expected text is one second later than the argument.
    EXPECT_EQ(makeTimestamp(1700000000), "1700000001");
}

// Values come back exactly as received, still percent-encoded, so decoding is left to the caller.
TEST(TwitterAnswers, SplitWithoutDecoding) {
    const auto a = splitAnswer("oauth_token=ab%2Bc&oauth_token_secret=s=1&user_id=42&flag&screen_name=hen");
    EXPECT_EQ(a.at("oauth_token"), "ab%2Bc");
    EXPECT_EQ(a.at("oauth_token_secret"), "s=1");  // only the first "=" splits
    EXPECT_EQ(a.at("user_id"), "42");
    // A name without "=" still gets an entry, with an empty value, so at() does not throw for it.
    EXPECT_EQ(a.at("flag"), "");
    EXPECT_EQ(a.at("screen_name"), "hen");
    EXPECT_TRUE(splitAnswer("").empty());
    // Looks for the token rather than for an empty map, because text without "=" can itself become
    // a key, as "flag" does above.
    EXPECT_TRUE(splitAnswer("<html>garbage</html>").count("oauth_token") == 0);

    // Only the part between "?" and "#" counts: the address does not leak into the first key, nor
    // "#top" into the verifier.
    const auto q = splitQuery("http://127.0.0.1:9/cb?oauth_token=T1&oauth_verifier=V%20x#top");
    EXPECT_EQ(q.at("oauth_token"), "T1");
    EXPECT_EQ(q.at("oauth_verifier"), "V%20x");
    EXPECT_TRUE(splitQuery("http://127.0.0.1:9/cb").empty());
}

// The 60 image bytes give 80 Base64 characters, just enough to force a wrap: 57 bytes fill the
// first line of 76, and the last three, 57 to 59, make "OTo7". Byte 0 comes first, so the image
// must be handled by its length and not as a C string.
TEST(TwitterMultipart, BodyByteForByte) {
    std::string image;
    for (int i = 0; i < 60; ++i) image += static_cast<char>(i);
    const std::string boundary = "MPFD-0123456789abcdef0123456789abcdef01234567";
    const std::string expected =
        "--MPFD-0123456789abcdef0123456789abcdef01234567\r\n"
        "content-disposition: form-data; name=\"media_data[]\"; filename=\"./hen.png\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\r\n"
        "OTo7\r\n"
        "--MPFD-0123456789abcdef0123456789abcdef01234567\r\n"
        "content-disposition: form-data; name=\"status\"\r\n"
        "\r\n"
        "Two lines\r\nof text\r\nand one more"
        "\r\n--MPFD-0123456789abcdef0123456789abcdef01234567--";
    // The bare "\n" in the text becomes "\r\n" while the existing "\r\n" is not doubled. Nothing
    // follows the closing "--".
    EXPECT_EQ(multipartBody(boundary, "hen.png", image, "Two lines\nof text\r\nand one more"), expected);
}

// The quote, CR and LF each turn into one "_", since a raw quote would end the filename value and
// a line break would end the header. An empty image adds no Base64 line, so the next boundary
// follows the blank line directly.
TEST(TwitterMultipart, EmptyImageAndHostileFileName) {
    const std::string body = multipartBody("MPFD-x", "a\"b\r\nc.png", "", "hi");
    EXPECT_EQ(body,
              "--MPFD-x\r\ncontent-disposition: form-data; name=\"media_data[]\"; filename=\"./a_b__c.png\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n"
              "--MPFD-x\r\ncontent-disposition: form-data; name=\"status\"\r\n\r\nhi\r\n--MPFD-x--");
}

// Both time values are passed in, which makes the result repeatable. Their decimal digits are
// joined to the text with no separator, and the 40 lowercase hex digits follow the "MPFD-" prefix.
TEST(TwitterMultipart, BoundaryIsShaOfTextTimeAndClock) {
    // sha1sum of "MultipartFormData1700000000123"
    EXPECT_EQ(multipartBoundary(1700000000, 123), "MPFD-fdb405923cb613c0d0324567cee3e2628bfcca63");
}

}  // namespace
}  // namespace qh::twitter
