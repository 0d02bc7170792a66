#pragma once
// A fake Twitter on 127.0.0.1 that speaks real HTTP and checks the signature of every request it
// gets. Its checker is written out here from the rules of RFC 5849, sharing nothing with the
// client's signing code, so a signing fault cannot hide behind its own mirror image. Used by the
// client's own tests and by the tests of the sharing built on it.

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "services/http/httpClient.h"
#include "services/http/loopbackServer.h"
#include "social/fakeFacebook.h"  // its multipart reader, written from RFC 7578

namespace qh::twfake {

using http::ServerRequest;
using http::ServerResponse;
using Pairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr int64_t kNow = 1700000000;
inline const std::string kConsumerKey = "quillhavenConsumer0Key";
inline const std::string kConsumerSecret = "cs+secret&with/odd=bytes~";

// --- the fake service's own OAuth checker -----------------------------------------------------

inline std::string enc(std::string_view s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

inline std::string dec(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline Pairs parseForm(std::string_view s) {
    Pairs out;
    while (!s.empty()) {
        const std::size_t amp = s.find('&');
        const std::string_view piece = s.substr(0, amp);
        const std::size_t eq = piece.find('=');
        if (!piece.empty()) out.emplace_back(dec(piece.substr(0, eq)), eq == std::string_view::npos ? "" : dec(piece.substr(eq + 1)));
        s = amp == std::string_view::npos ? std::string_view() : s.substr(amp + 1);
    }
    return out;
}

// OAuth k1="v1", k2="v2"
inline Pairs parseAuthorization(std::string_view h) {
    Pairs out;
    if (h.rfind("OAuth ", 0) != 0) return out;
    h.remove_prefix(6);
    while (!h.empty()) {
        const std::size_t eq = h.find("=\"");
        const std::size_t close = h.find('"', eq + 2);
        if (eq == std::string_view::npos || close == std::string_view::npos) return {};
        out.emplace_back(dec(h.substr(0, eq)), dec(h.substr(eq + 2, close - eq - 2)));
        h.remove_prefix(close + 1);
        if (h.rfind(", ", 0) == 0) h.remove_prefix(2);
    }
    return out;
}

inline std::string hmacBase64(const std::string& key, const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), md, &len);
    unsigned char out[64];
    const int n = EVP_EncodeBlock(out, md, static_cast<int>(len));
    return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
}

inline std::string get(const Pairs& p, const std::string& key) {
    for (const auto& [k, v] : p)
        if (k == key) return v;
    return {};
}
inline bool has(const Pairs& p, const std::string& key) {
    for (const auto& kv : p)
        if (kv.first == key) return true;
    return false;
}

// Holds a handler until the test lets it go: a peer that does not answer in time.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

class FakeTwitter {
public:
    struct Seen {
        std::string method, path, contentType, authorization, body;
        Pairs params;  // every parameter but oauth_signature, decoded
        bool signatureOk = false;
    };
    struct Grant {
        std::string secret, userId, screenName;
    };

    FakeTwitter() { server_.start(); }
    ~FakeTwitter() {
        gate.release();
        server_.stop();
    }

    std::string base() const { return server_.baseUrl(); }
    std::string marker() const { return "127.0.0.1:" + std::to_string(server_.port()); }

    // The n-th authorization grants these; quotes and semicolons on purpose.
    static std::string accessToken(int n) { return "12-at'\";DROP TABLE auth;--" + std::to_string(n); }
    static std::string accessSecret(int n) { return "ats'\"; --s3cret" + std::to_string(n); }

    std::string callback;  // the oauth_callback a request-token call must carry
    // What the player does on the authorization page, for a pop-up that loads it for real: the
    // page answers with a redirect through the sign-in page to where that choice leads.
    enum class Choice { Allow, Decline, LeaveService };
    Choice choice = Choice::Allow;
    std::string outsidePage = "https://help.example.org/faq";
    // The clock the service checks timestamps against: a client with a fixed clock by default.
    std::function<bool(const std::string&)> timestampOk = [](const std::string& t) { return t == std::to_string(kNow + 1); };
    std::map<std::string, ServerResponse> scripted;  // path -> a fixed answer instead of the real one
    std::set<std::string> hang;                      // paths that hold their answer until the gate opens
    Gate gate;

    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(m_);
        return seen_;
    }
    // The service's pages a pop-up loaded, as path?query; kept apart from the signed calls.
    std::vector<std::string> pages() {
        std::lock_guard<std::mutex> lock(m_);
        return pages_;
    }
    // Image uploads as the service read them from their multipart bodies.
    struct Upload {
        std::string filename, contentType, media, status;
    };
    std::vector<Upload> uploads() {
        std::lock_guard<std::mutex> lock(m_);
        return uploads_;
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& s : seen()) out.push_back(s.path);
        return out;
    }
    void clearSeen() {
        std::lock_guard<std::mutex> lock(m_);
        seen_.clear();
        pages_.clear();
    }
    std::string requestToken(int n) const { return "rt-" + std::to_string(n); }
    std::string verifier(int n) const { return "ver-" + std::to_string(n); }
    int grants() {
        std::lock_guard<std::mutex> lock(m_);
        return grantCount_;
    }
    void set(const std::string& path, ServerResponse r) {
        std::lock_guard<std::mutex> lock(m_);
        scripted[path] = std::move(r);
    }
    void clearScripted() {
        std::lock_guard<std::mutex> lock(m_);
        scripted.clear();
    }
    void hangOn(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_);
        hang.insert(path);
    }
    // Later requests are answered again; those already held stay held until the gate opens.
    void clearHang() {
        std::lock_guard<std::mutex> lock(m_);
        hang.clear();
    }

private:
    ServerResponse handle(const ServerRequest& r) {
        std::unique_lock<std::mutex> lock(m_);
        if (r.path == "/oauth/authorize" || r.path == "/login") return page(r);
        Seen s;
        s.method = r.method;
        s.path = r.path;
        s.contentType = r.header("Content-Type");
        s.authorization = r.header("Authorization");
        s.body = r.body;
        Pairs all = parseForm(r.query);
        if (s.contentType == "application/x-www-form-urlencoded")
            for (auto& kv : parseForm(r.body)) all.push_back(kv);
        for (auto& kv : parseAuthorization(s.authorization)) all.push_back(kv);
        std::string signature;
        for (auto& kv : all) {
            if (kv.first == "oauth_signature")
                signature = kv.second;
            else
                s.params.push_back(kv);
        }
        const std::string token = get(s.params, "oauth_token");
        std::string tokenSecret;
        if (requests_.count(token)) tokenSecret = requests_[token].first;
        if (grants_.count(token)) tokenSecret = grants_[token].secret;

        Pairs sorted;
        for (auto& [k, v] : s.params) sorted.emplace_back(enc(k), enc(v));
        std::sort(sorted.begin(), sorted.end());
        std::string normalized;
        for (auto& [k, v] : sorted) normalized += (normalized.empty() ? "" : "&") + k + "=" + v;
        const std::string baseString = r.method + "&" + enc(base() + r.path) + "&" + enc(normalized);
        const std::string nonce = get(s.params, "oauth_nonce");
        s.signatureOk = !signature.empty() && hmacBase64(enc(kConsumerSecret) + "&" + enc(tokenSecret), baseString) == signature &&
                        get(s.params, "oauth_consumer_key") == kConsumerKey &&
                        get(s.params, "oauth_signature_method") == "HMAC-SHA1" && get(s.params, "oauth_version") == "1.0" &&
                        timestampOk(get(s.params, "oauth_timestamp")) && !nonce.empty() &&
                        nonces_.insert(nonce).second;
        seen_.push_back(s);

        if (hang.count(r.path)) {
            lock.unlock();
            gate.wait();
            return {200, {}, "too late"};
        }
        if (scripted.count(r.path)) return scripted[r.path];
        if (!s.signatureOk) return {401, {}, R"({"errors":[{"code":32,"message":"Could not authenticate you."}]})"};

        if (r.path == "/oauth/request_token") {
            if (get(s.params, "oauth_callback") != callback) return {401, {}, "callback mismatch"};
            const int n = ++requestCount_;
            requests_[requestToken(n)] = {"rts-" + std::to_string(n), verifier(n)};
            return {200, {}, "oauth_token=" + requestToken(n) + "&oauth_token_secret=rts-" + std::to_string(n) +
                                 "&oauth_callback_confirmed=true"};
        }
        if (r.path == "/oauth/access_token") {
            if (!requests_.count(token) || requests_[token].second != get(s.params, "oauth_verifier"))
                return {401, {}, "bad verifier"};
            requests_.erase(token);
            const int n = ++grantCount_;
            grants_[accessToken(n)] = {accessSecret(n), std::to_string(41 + n), "hen'house;" + std::to_string(n)};
            return {200, {}, "oauth_token=" + accessToken(n) + "&oauth_token_secret=" + accessSecret(n) +
                                 "&user_id=" + std::to_string(41 + n) + "&screen_name=hen'house;" + std::to_string(n)};
        }
        if (!grants_.count(token)) return {401, {}, R"({"errors":[{"code":89,"message":"Invalid token"}]})"};
        if (r.path == "/1.1/statuses/update_with_media.json") {
            const auto parts = fbfake::parseMultipart(s.contentType, r.body);
            if (!parts || parts->size() != 2 || (*parts)[0].name != "media_data[]" || (*parts)[1].name != "status")
                return {400, {}, R"({"errors":[{"code":44,"message":"media_data parameter is invalid."}]})"};
            std::string base64;
            for (char ch : (*parts)[0].data)
                if (ch != '\r' && ch != '\n') base64 += ch;
            std::string media(base64.size() / 4 * 3 + 3, '\0');
            const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(media.data()),
                                          reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
            if (n < 0) return {400, {}, R"({"errors":[{"code":44,"message":"media_data is no Base64."}]})"};
            std::size_t pad = 0;
            for (std::size_t i = base64.size(); i > 0 && base64[i - 1] == '='; --i) ++pad;
            media.resize(static_cast<std::size_t>(n) - pad);
            uploads_.push_back({(*parts)[0].filename, (*parts)[0].contentType, media, (*parts)[1].data});
            return {200, {{"Content-Type", "application/json"}}, R"({"id_str":"778"})"};
        }
        if (r.path == "/1.1/statuses/update.json" || r.path == "/1.1/statuses/update_with_media.json")
            return {200, {{"Content-Type", "application/json"}}, R"({"id_str":"777"})"};
        if (r.path == "/1.1/friendships/create.json") return {200, {}, R"({"id_str":"7"})"};
        if (r.path == "/1.1/followers/ids.json" || r.path == "/1.1/friends/ids.json")
            return {200, {}, r.path == "/1.1/followers/ids.json" ? R"({"ids":[1,2,3]})" : R"({"ids":[9]})"};
        return {404, {}, "no such page"};
    }

    // The browser's side of the authorization: no signatures here, only the request token.
    ServerResponse page(const ServerRequest& r) {
        pages_.push_back(r.path + "?" + r.query);
        const std::string token = get(parseForm(r.query), "oauth_token");
        if (!requests_.count(token)) return {403, {}, "<html>This page is no longer valid.</html>"};
        if (r.path == "/oauth/authorize") return {302, {{"Location", "/login?oauth_token=" + enc(token)}}, ""};
        std::string to;
        switch (choice) {
            case Choice::Allow:
                to = callback + "?oauth_token=" + enc(token) + "&oauth_verifier=" + enc(requests_[token].second);
                break;
            case Choice::Decline: to = callback + "?denied=" + enc(token); break;
            case Choice::LeaveService: to = outsidePage; break;
        }
        return {302, {{"Location", to}}, ""};
    }

    std::mutex m_;
    std::vector<std::string> pages_;
    std::vector<Upload> uploads_;
    std::vector<Seen> seen_;
    std::set<std::string> nonces_;
    std::map<std::string, std::pair<std::string, std::string>> requests_;  // token -> secret, verifier
    std::map<std::string, Grant> grants_;
    int requestCount_ = 0;
    int grantCount_ = 0;
    http::LoopbackServer server_{[this](const ServerRequest& r) { return handle(r); }};
};


// The client's requests run on a worker and their answers are handled by a frame, so a test
// moves the engine on until they are in. settle() runs one frame for each answer as soon as it is
// ready (waiting in real time, bounded, between them) and stops when nothing is left on the
// network: the frame that handled the last answer is the last one run, so a callback it
// scheduled is still the client's callbackDelay away. False when the answers did not come in time.
template <class Client>
bool settle(Engine& engine, const Client& client, std::chrono::milliseconds atMost = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + atMost;
    while (client.pendingRequests() > 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (client.waitForAnswer(std::chrono::milliseconds(50))) engine.advanceToNextFrame();
    }
    return true;
}

// At least ms of engine time, a millisecond at a time, every answer handled by the first frame
// after it came, the way a running game would: for a flow whose exact timing is not the point.
template <class Client>
bool runFor(Engine& engine, const Client& client, int64_t ms) {
    const int64_t end = engine.now() + ms;
    while (engine.now() < end) {
        if (!settle(engine, client)) return false;
        engine.advance(1);
    }
    return settle(engine, client);
}

}  // namespace qh::twfake
