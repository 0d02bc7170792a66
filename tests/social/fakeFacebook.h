#pragma once
// A fake Facebook on 127.0.0.1 that speaks real HTTP: the login dialog (which answers with a
// redirect, as the real one does once the player has said yes or no), the code exchange and the
// Graph photo upload. It verifies every request it gets the way the service would: the dialog's
// application, permission and PKCE challenge; the exchange's application, redirect address,
// code and verifier against that challenge; the upload's bearer token and its multipart body,
// parsed here from RFC 7578 without any of the game's own code.

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "services/facebook/facebookConnector.h"
#include "services/http/httpClient.h"
#include "services/http/loopbackServer.h"
#include "tests/support/scriptedWebPopup.h"

namespace qh::fbfake {

using Form = std::vector<std::pair<std::string, std::string>>;

inline std::string pct(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

inline std::string unpct(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

inline Form parse(std::string_view s) {
    Form out;
    while (!s.empty()) {
        const std::size_t amp = s.find('&');
        const std::string_view piece = s.substr(0, amp);
        const std::size_t eq = piece.find('=');
        if (!piece.empty()) out.emplace_back(unpct(piece.substr(0, eq)), eq == std::string_view::npos ? "" : unpct(piece.substr(eq + 1)));
        s = amp == std::string_view::npos ? std::string_view() : s.substr(amp + 1);
    }
    return out;
}

inline std::string value(const Form& f, const std::string& k) {
    for (const auto& [a, b] : f)
        if (a == k) return b;
    return {};
}

inline std::string s256(const std::string& verifier) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), md);
    unsigned char b64[64];
    const int n = EVP_EncodeBlock(b64, md, sizeof md);
    std::string out(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

struct Part {
    std::string name, filename, contentType, data;
};

// RFC 7578: parts between "--boundary" lines, headers, a blank line, the data up to CRLF
// before the next delimiter; the last delimiter ends in "--". Nothing when it does not parse.
inline std::optional<std::vector<Part>> parseMultipart(const std::string& contentType, const std::string& body) {
    const std::string marker = "multipart/form-data; boundary=";
    if (contentType.rfind(marker, 0) != 0) return std::nullopt;
    const std::string delim = "--" + contentType.substr(marker.size());
    std::vector<Part> parts;
    if (body.rfind(delim + "\r\n", 0) != 0) return std::nullopt;
    std::size_t pos = delim.size() + 2;
    for (;;) {
        const std::size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) return std::nullopt;
        const std::string head = body.substr(pos, headEnd - pos);
        const std::size_t next = body.find("\r\n" + delim, headEnd + 4);
        if (next == std::string::npos) return std::nullopt;
        Part p;
        p.data = body.substr(headEnd + 4, next - headEnd - 4);
        const auto quoted = [&head](const std::string& key) -> std::string {
            const std::size_t at = head.find(key + "=\"");
            if (at == std::string::npos) return {};
            const std::size_t end = head.find('"', at + key.size() + 2);
            return head.substr(at + key.size() + 2, end - at - key.size() - 2);
        };
        p.name = quoted("; name");
        p.filename = quoted("; filename");
        if (const std::size_t ct = head.find("\r\nContent-Type: "); ct != std::string::npos)
            p.contentType = head.substr(ct + 16, head.find("\r\n", ct + 2) == std::string::npos ? std::string::npos
                                                                                         : head.find("\r\n", ct + 2) - ct - 16);
        parts.push_back(std::move(p));
        pos = next + 2 + delim.size();
        // The close delimiter; the CRLF after it belongs to an epilogue and may be left out.
        if (body.compare(pos, 2, "--") == 0 &&
            (pos + 2 == body.size() || (body.compare(pos + 2, 2, "\r\n") == 0 && pos + 4 == body.size())))
            return parts;
        if (body.compare(pos, 2, "\r\n") != 0) return std::nullopt;
        pos += 2;
    }
}

class FakeFacebook {
public:
    struct Seen {
        std::string method, path, target;
        bool verified = false;
    };
    struct Upload {
        std::string message, filename, contentType, data;
    };

    FakeFacebook(std::string appId, std::string redirect) : appId_(std::move(appId)), redirect_(std::move(redirect)) {
        server_.start();
    }
    ~FakeFacebook() { server_.stop(); }
    std::string base() const { return server_.baseUrl() + "/v19.0"; }

    // The token the n-th exchange grants; quotes and semicolons on purpose.
    static std::string token(int n) { return "EAAB'\";tok-" + std::to_string(n); }

    // What the next dialog answers: yes, or the player's no.
    bool decline = false;
    // A fixed answer to the photo upload instead of the real one (status 0: none).
    void failUpload(int status, std::string body) {
        std::lock_guard<std::mutex> lock(m_);
        uploadStatus_ = status;
        uploadBody_ = std::move(body);
    }
    void failExchange(bool on) {
        std::lock_guard<std::mutex> lock(m_);
        failExchange_ = on;
    }

    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(m_);
        return seen_;
    }
    std::vector<Upload> uploads() {
        std::lock_guard<std::mutex> lock(m_);
        return uploads_;
    }
    int count(const std::string& path) {
        int n = 0;
        for (const auto& s : seen()) n += s.path == path;
        return n;
    }
    bool allVerified() {
        for (const auto& s : seen())
            if (!s.verified) return false;
        return true;
    }

    // The player at the dialog page the pop-up shows: the browser asks our fake for it, and the
    // redirect it answers with is where the pop-up goes next. True when the pop-up let it load.
    bool answerDialog(web::ScriptedWebPopup& popup, const http::HttpClient& http) {
        if (popup.shown.empty()) return false;
        http::Request r;
        r.url = popup.shown.back();
        r.timeoutMs = 5000;
        const http::Response a = http.perform(r);
        const std::string location = a.header("Location");
        if (a.status != 302 || location.empty()) return false;
        return popup.navigate(location);
    }

private:
    http::ServerResponse handle(const http::ServerRequest& r) {
        std::lock_guard<std::mutex> lock(m_);
        Seen s{r.method, r.path, r.target, false};
        const auto json = [](int status, const std::string& body) {
            return http::ServerResponse{status, {{"Content-Type", "application/json"}}, body};
        };
        const auto refuse = [&](int status, const std::string& message, int code) {
            seen_.push_back(s);
            return json(status, R"({"error":{"message":")" + message + R"(","type":"OAuthException","code":)" +
                                    std::to_string(code) + "}}");
        };

        if (r.method == "GET" && r.path == "/v19.0/dialog/oauth") {
            const Form q = parse(r.query);
            const std::string state = value(q, "state");
            const bool ok = value(q, "client_id") == appId_ && value(q, "redirect_uri") == redirect_ &&
                            value(q, "response_type") == "code" && value(q, "scope") == "publish_stream" &&
                            value(q, "code_challenge_method") == "S256" && value(q, "code_challenge").size() == 43 &&
                            !state.empty();
            if (!ok) return refuse(400, "Invalid dialog request", 100);
            s.verified = true;
            seen_.push_back(s);
            if (decline)
                return {302, {{"Location", redirect_ + "?error=access_denied&error_code=200&error_reason=user_denied&state=" + pct(state)}}, {}};
            const std::string code = "code-" + std::to_string(++codes_);
            challenges_[code] = value(q, "code_challenge");
            return {302, {{"Location", redirect_ + "?code=" + pct(code) + "&state=" + pct(state) + "#_=_"}}, {}};
        }
        if (r.method == "POST" && r.path == "/v19.0/oauth/access_token") {
            const Form f = parse(r.body);
            const std::string code = value(f, "code");
            const auto it = challenges_.find(code);
            const bool ok = r.header("Content-Type") == "application/x-www-form-urlencoded" &&
                            value(f, "client_id") == appId_ && value(f, "redirect_uri") == redirect_ &&
                            it != challenges_.end() && s256(value(f, "code_verifier")) == it->second &&
                            r.query.empty();
            if (!ok || failExchange_) return refuse(400, "Invalid verification code format.", 100);
            challenges_.erase(it);  // a code is good once
            const std::string t = token(++tokens_);
            granted_.insert(t);
            s.verified = true;
            seen_.push_back(s);
            return json(200, R"({"access_token":")" + jsonEscape(t) + R"(","token_type":"bearer","expires_in":5183944})");
        }
        if (r.method == "POST" && r.path == "/v19.0/me/photos") {
            const std::string auth = r.header("Authorization");
            if (auth.rfind("Bearer ", 0) != 0 || !granted_.count(auth.substr(7)) || !r.query.empty())
                return refuse(400, "Invalid OAuth access token.", 190);
            const auto parts = parseMultipart(r.header("Content-Type"), r.body);
            if (!parts) return refuse(400, "(#324) Requires upload file", 324);
            Upload u;
            for (const Part& p : *parts) {
                if (p.name == "message") u.message = p.data;
                if (p.name == "source") {
                    u.filename = p.filename;
                    u.contentType = p.contentType;
                    u.data = p.data;
                }
            }
            if (u.data.empty()) return refuse(400, "(#324) Requires upload file", 324);
            s.verified = true;
            seen_.push_back(s);
            uploads_.push_back(u);
            if (uploadStatus_) return json(uploadStatus_, uploadBody_);
            return json(200, R"({"id":")" + std::to_string(100 + uploads_.size()) + R"(","post_id":"7_1"})");
        }
        seen_.push_back(s);
        return json(404, R"({"error":{"message":"Unknown path","code":803}})");
    }

    static std::string jsonEscape(const std::string& t) {
        std::string out;
        for (char c : t) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }

    std::string appId_, redirect_;
    std::mutex m_;
    std::vector<Seen> seen_;
    std::vector<Upload> uploads_;
    std::map<std::string, std::string> challenges_;  // code -> challenge
    std::set<std::string> granted_;
    int codes_ = 0, tokens_ = 0;
    int uploadStatus_ = 0;
    std::string uploadBody_;
    bool failExchange_ = false;
    http::LoopbackServer server_{[this](const http::ServerRequest& r) { return handle(r); }};
};

// Runs the engine until the connector has nothing under way: a bounded wait on the loopback
// round trip, then a frame to deliver what came back (which may start the next request).
inline void settle(Engine& engine, const facebook::Connector& c) {
    for (int i = 0; i < 20 && c.pendingRequests() > 0; ++i) {
        c.waitForAnswer(std::chrono::seconds(30));
        engine.advance(40);
    }
    engine.advance(40);
}

}  // namespace qh::fbfake
