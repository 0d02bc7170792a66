/*
 * Logs a player in to Facebook through a web pop-up and then sends Graph requests with the access
 * token it obtained. login opens the dialog, onPopupEvent watches the addresses it visits, and
 * exchange trades the returned code for token_, which request puts in its header. Endings found by
 * the pop-up or the timer go through endLogin, while HTTP answers arrive when the frame listener
 * polls http_. attempt_ ties late callbacks to the login that started them, and awaiting_ is true
 * only while the dialog's answer is outstanding.
 */
#include "services/facebook/facebookConnector.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/boundedJson.h"
#include "engine/core/log.h"

namespace qh::facebook {

namespace {

// 16 << 20 is 16,777,216 bytes. The limit applies to each file on its own, not to the sum of a
// request's parts, and a file of exactly this size still passes.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

std::string clip(const std::string& text) { return clipOutside(text, 300); }

// Empty means the generator failed; callers must then give up, since the zero-filled buffer would
// make a predictable state or verifier.
std::optional<std::string> randomBytes(std::size_t n) {
    std::string out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) return std::nullopt;
    return out;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a plain char may be negative from 0x80 up, and c >> 4 would then
    // index before the table. 0xAF gives digits[10] and digits[15], "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string base64url(const std::string& bytes) {
    // EVP_EncodeBlock writes four characters per started group of three bytes and then a
    // terminating NUL, hence the + 1. For 32 bytes that is 4 * 11 + 1 = 45; it returns 44, which
    // leaves the NUL out of the resize, and dropping the one "=" leaves 43.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

// "https://host:port/path" -> "https://host:port/"; the whole text when it has no path.
std::string originOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    // scheme + 3 steps over "://", so the slash found is the one that ends the host. The result
    // keeps that slash so that a prefix test cannot match a longer host name that merely begins
    // the same way.
    const std::size_t slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? url + "/" : url.substr(0, slash + 1);
}

void dropTrailingSlash(std::string& s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
}

// The words a Graph error answer gives, if it is one: {"error":{"message":...,"code":...}}.
std::optional<std::string> graphError(const std::string& body, int* code = nullptr) {
    // A body that is not JSON, or has no "error" member, counts as no Graph error; callers judge
    // the HTTP status separately. code is written only when an integer is present, so the caller
    // must set its default first.
    const auto j = parseBoundedJson(body).value;
    if (j.is_discarded() || !j.is_object() || !j.contains("error")) return std::nullopt;
    const auto& e = j["error"];
    if (code && e.is_object() && e.contains("code") && e["code"].is_number_integer()) *code = e["code"].get<int>();
    if (e.is_object() && e.contains("message") && e["message"].is_string()) return e["message"].get<std::string>();
    if (e.is_string()) return e.get<std::string>();
    return std::string("Facebook refused the request.");
}

// Keeps the last path component only, so the player's folders are not sent along. Quotes,
// backslashes and line breaks would end or corrupt the quoted filename in the part header, so each
// becomes "_".
std::string safeFileName(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    for (char& c : name)
        if (c == '"' || c == '\\' || c == '\r' || c == '\n') c = '_';
    return name;
}

std::optional<std::string> readFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before the buffer is allocated. The error code covers a missing file or a folder,
    // where file_size gives no usable size.
    if (ec || size > kMaxFileBytes) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    // Reads exactly the size measured above: a file that shrank in between fails here, and one
    // that grew is cut at the old size. An empty file succeeds with an empty string.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

}  // namespace

// Hashes the verifier's text as sent, not the random bytes behind it, because the service repeats
// this sum on the code_verifier it receives. The 32-byte digest comes out as 43 characters.
std::string pkceChallenge(const std::string& verifier) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), md);
    return base64url(std::string(reinterpret_cast<char*>(md), sizeof md));
}

std::string formEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte, so a UTF-8 letter becomes several escapes: "é" is sent as "%C3%A9". A
    // space becomes "%20", never "+".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> splitForm(std::string_view text) {
    const auto decode = [](std::string_view s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto hexValue = [](char c) {
                return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            };
            // The length test comes first so that the two digits are never read past the end.
            // "%2C" gives 2 * 16 + 12 = 44, a comma; a broken escape such as "%4" or "%zz" is kept
            // as it stands.
            if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
                out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
                i += 2;
            } else {
                out += s[i] == '+' ? ' ' : s[i];
            }
        }
        return out;
    };
    // An address: its query and its fragment both count, the way the dialog may answer.
    if (const std::size_t q = text.find_first_of("?#"); q != std::string_view::npos && text.find("://") != std::string_view::npos)
        text.remove_prefix(q + 1);
    std::vector<std::pair<std::string, std::string>> out;
    while (!text.empty()) {
        // Pieces are cut before they are decoded, so an escaped "%26" stays inside its value. "#"
        // also separates, which joins query and fragment: "a=1#b=2" gives both a and b.
        const std::size_t amp = text.find_first_of("&#");
        const std::string_view piece = text.substr(0, amp);
        if (!piece.empty()) {
            // Only the first "=" divides, so a value may contain more of them. A piece without one
            // becomes a name with an empty value.
            const std::size_t eq = piece.find('=');
            out.emplace_back(decode(piece.substr(0, eq)), eq == std::string_view::npos ? "" : decode(piece.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return out;
}

// An absent name and an empty value look the same to the caller.
std::string formValue(const std::vector<std::pair<std::string, std::string>>& form, std::string_view name) {
    for (const auto& [k, v] : form)
        if (k == name) return v;
    return {};
}

Connector::Connector(Engine& engine, web::WebPopup& popup, const http::HttpClient& http, Service service)
    : engine_(engine), popup_(popup), http_(http), service_(std::move(service)) {
    // Paths are appended with their own leading "/", so a slash left here would double it.
    dropTrailingSlash(service_.dialogBase);
    dropTrailingSlash(service_.graphBase);
    // Answers wait on the worker's queue until the next frame picks them up here.
    frame_ = engine_.enterFrame.add([this] { http_.poll(); });
}

// The frame listener and the timer hold this, so they are taken down here. The pop-up belongs to
// someone else and is closed only if a dialog of ours is still awaited.
Connector::~Connector() {
    engine_.enterFrame.remove(frame_);
    if (loginTimer_) engine_.timers.cancel(loginTimer_);
    if (awaiting_) popup_.close();
}

void Connector::login(const std::string& appId, const std::vector<std::string>& permissions, Listener listener) {
    // Makes callbacks of the earlier login stale at once: they carry the old number and return
    // without reporting, even if cancelling comes too late.
    ++attempt_;
    if (exchange_) http_.cancel(exchange_);
    exchange_ = 0;
    if (loginTimer_) engine_.timers.cancel(loginTimer_);
    loginTimer_ = 0;
    awaiting_ = false;
    token_.clear();
    listener_ = std::move(listener);
    // Kept because the exchange must name the same application as the dialog did.
    appId_ = appId;

    const auto state = randomBytes(16);
    const auto verifier = randomBytes(32);
    if (!state || !verifier) {
        log("Facebook login: no random bytes for the request");
        deliverLater(Event{Event::Type::Session, "loginFailed", true, "The login could not be started."});
        return;
    }
    // 16 bytes become 32 hex digits, which need no encoding in the address. onPopupEvent compares
    // them with what the dialog returns.
    state_ = hex(*state);
    verifier_ = base64url(*verifier);  // 43 characters, as PKCE asks
    std::string scope;
    for (const auto& p : permissions) scope += (scope.empty() ? "" : ",") + p;
    const std::string url = service_.dialogBase + "/dialog/oauth?client_id=" + formEncode(appId) +
                            "&redirect_uri=" + formEncode(service_.redirectUrl) + "&response_type=code" +
                            "&scope=" + formEncode(scope) + "&state=" + state_ + "&code_challenge=" +
                            pkceChallenge(verifier_) + "&code_challenge_method=S256";
    // Set before show, because onPopupEvent drops whatever arrives while this is false.
    awaiting_ = true;
    const unsigned attempt = attempt_;
    loginTimer_ = engine_.timers.performWithDelay(
        loginTimeout,
        [this, attempt](const TimerEvent&) {
            // The timer has already fired, so its id is forgotten before endLogin could try to
            // cancel it.
            loginTimer_ = 0;
            if (attempt != attempt_ || !awaiting_) return;
            popup_.close();
            endLogin("loginCancelled", "not finished in time");
        },
        1, life_.token());
    popup_.show(url, [this, attempt](const web::UrlEvent& e) { return onPopupEvent(e, attempt); });
}

bool Connector::atRedirect(const std::string& url) const {
    const std::string& r = service_.redirectUrl;
    // It must start the address, not merely appear in it: a page could carry it in a parameter.
    if (r.empty() || url.rfind(r, 0) != 0) return false;
    // After the prefix matches, the next character must end the path: with a redirect of
    // ".../back", ".../back?code=1" matches but ".../backup" does not. "&" is for a redirect
    // address that has a query of its own, and a final "?" means parameters may follow directly.
    if (url.size() == r.size()) return true;
    const char next = url[r.size()];
    return next == '?' || next == '#' || next == '&' || r.back() == '?';
}

// Returns true only for a page under the dialog's origin. The other ways out return false, whether
// the event is stale, the pop-up closed, the redirect was reached or the login strayed.
bool Connector::onPopupEvent(const web::UrlEvent& e, unsigned attempt) {
    if (attempt != attempt_ || !awaiting_) return false;
    if (e.type == web::UrlEvent::Type::Closed) {
        if (e.failed)
            endLogin("loginFailed", "the browser could not be reached", kNoBrowser);
        else
            endLogin("loginCancelled", "the login was closed");
        return false;
    }
    // Tested before the origin check below, since the redirect address normally lies outside
    // Facebook's pages and would be taken for leaving the login.
    if (atRedirect(e.url)) {
        popup_.close();
        const auto answer = splitForm(e.url);
        const std::string error = formValue(answer, "error");
        const std::string code = formValue(answer, "code");
        // Compared before error or code is looked at, so an answer belonging to another dialog can
        // neither supply a code nor choose how this login is reported.
        if (formValue(answer, "state") != state_) {
            endLogin("loginFailed", "the dialog came back for another request");
        } else if (!error.empty()) {
            endLogin(error == "access_denied" ? "loginCancelled" : "loginFailed", "the dialog answered " + clip(error));
        } else if (code.empty()) {
            endLogin("loginFailed", "the dialog gave no code");
        } else {
            exchange(code, attempt);
        }
        return false;
    }
    // Facebook's own pages may load (its sign-in form, a second factor); a page anywhere else
    // has left the login, and that ends it.
    if (e.url.rfind(originOf(service_.dialogBase), 0) == 0) return true;
    popup_.close();
    endLogin("loginCancelled", "the login left Facebook's pages");
    return false;
}

// why goes to the log only. The event is marked as an error just when toPlayer has words to show,
// so a listener must read phase to tell the endings apart.
void Connector::endLogin(const std::string& phase, const std::string& why, const std::string& toPlayer) {
    awaiting_ = false;
    if (loginTimer_) engine_.timers.cancel(loginTimer_);
    loginTimer_ = 0;
    state_.clear();
    verifier_.clear();
    log("Facebook login: " + phase + " (" + why + ")");
    deliverLater(Event{Event::Type::Session, phase, !toPlayer.empty(), toPlayer});
}

void Connector::exchange(const std::string& code, unsigned attempt) {
    // From here loginUnderWay rests on exchange_ instead, and the dialog's time limit no longer
    // applies; the request has its own timeouts.
    awaiting_ = false;
    if (loginTimer_) engine_.timers.cancel(loginTimer_);
    loginTimer_ = 0;
    http::Request r;
    r.method = "POST";
    r.url = service_.graphBase + "/oauth/access_token";
    // In the body, not the address: a code is as good as a token for the next few minutes.
    r.body = "client_id=" + formEncode(appId_) + "&redirect_uri=" + formEncode(service_.redirectUrl) +
             "&code_verifier=" + formEncode(verifier_) + "&code=" + formEncode(code);
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    r.connectTimeoutMs = service_.connectTimeoutMs;
    r.timeoutMs = service_.timeoutMs;
    // Both serve a single login and are cleared only now because the body above needed the
    // verifier.
    state_.clear();
    verifier_.clear();
    exchange_ = http_.send(std::move(r), [this, attempt](const http::Response& a) {
        // Leaves exchange_ alone, since by now it may hold the id of a newer login's request.
        if (attempt != attempt_) return;
        // Cleared before any event goes out: the listener may call login from inside it, and a
        // later reset would wipe the new login's id.
        exchange_ = 0;
        if (!a.answered()) {
            log("Facebook login: no answer to the code exchange: " + a.error);
            deliver(Event{Event::Type::Session, "loginFailed", true, "Could not reach Facebook: " + a.error});
            return;
        }
        const auto j = parseBoundedJson(a.body).value;
        const bool hasToken = a.ok() && j.is_object() && j.contains("access_token") && j["access_token"].is_string() &&
                              !j["access_token"].get<std::string>().empty();
        if (!hasToken) {
            // Only the status and the service's own words: a half-right answer may hold a token.
            const std::string words = graphError(a.body).value_or("Facebook gave no access token.");
            log("Facebook login: the code was not accepted (HTTP " + std::to_string(a.status) + "): " + clip(words));
            deliver(Event{Event::Type::Session, "loginFailed", true, words});
            return;
        }
        // Stored before the event is delivered, so the listener can make its first request
        // straight away.
        token_ = j["access_token"].get<std::string>();
        log("Facebook login: login");
        deliver(Event{Event::Type::Session, "login", false, {}});
    });
}

void Connector::logout() { token_.clear(); }

void Connector::request(const std::string& path, const std::string& method, const std::vector<Param>& params) {
    // Reports through the timer queue, so the listener is not called while request is still
    // running.
    const auto fail = [this](const std::string& words) {
        deliverLater(Event{Event::Type::Request, {}, true, words});
    };
    if (token_.empty()) {
        log("Facebook request " + path + ": not logged in");
        fail("You are not logged in to Facebook.");
        return;
    }
    std::string clean = path;
    while (!clean.empty() && clean.front() == '/') clean.erase(clean.begin());

    http::Request r;
    r.method = method;
    r.url = service_.graphBase + "/" + clean;
    r.connectTimeoutMs = service_.connectTimeoutMs;
    r.timeoutMs = service_.timeoutMs;
    r.headers = {{"Authorization", "Bearer " + token_}, {"Accept", "application/json"}};

    // One file parameter turns the whole request into multipart, whatever the method.
    bool anyFile = false;
    for (const Param& p : params) anyFile = anyFile || p.isFile;
    if (anyFile) {
        // Text parts and file parts with a boundary found in none of them.
        struct Part {
            // Points into params, which is enough because the body is finished before this call
            // returns.
            const Param* param;
            std::string bytes;
        };
        std::vector<Part> parts;
        for (const Param& p : params) {
            if (!p.isFile) {
                parts.push_back({&p, p.value});
                continue;
            }
            auto bytes = readFile(p.value);
            if (!bytes) {
                log("Facebook request " + clean + ": cannot read the file " + p.value);
                fail("Cannot read the file " + safeFileName(p.value) + ".");
                return;
            }
            parts.push_back({&p, std::move(*bytes)});
        }
        std::string boundary;
        // A boundary that occurs in a part would cut that part short for the receiver, so another
        // is drawn, up to eight times. Without random bytes the loop stops and boundary stays
        // empty, which is the failure tested below.
        for (int tries = 0; tries < 8 && boundary.empty(); ++tries) {
            const auto noise = randomBytes(16);
            if (!noise) break;
            boundary = "----QuillhavenBoundary" + hex(*noise);
            // Once a clash has cleared boundary, searching later parts for the empty string
            // succeeds at position 0 and just clears it again, so the clash is not lost.
            for (const Part& part : parts)
                if (part.bytes.find(boundary) != std::string::npos) boundary.clear();
        }
        if (boundary.empty()) {
            fail("The request could not be put together.");
            return;
        }
        std::string body;
        for (const Part& part : parts) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.param->name + "\"";
            if (part.param->isFile)
                body += "; filename=\"" + safeFileName(part.param->value) + "\"\r\nContent-Type: " + part.param->contentType;
            body += "\r\n\r\n" + part.bytes + "\r\n";
        }
        // The two extra hyphens after the boundary mark the end of the body; each part before it
        // opens with "--" and the bare boundary.
        body += "--" + boundary + "--\r\n";
        r.body = std::move(body);
        r.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    } else {
        std::string form;
        for (const Param& p : params) form += (form.empty() ? "" : "&") + formEncode(p.name) + "=" + formEncode(p.value);
        // These two methods carry their parameters in the address; the others send the same
        // encoded text as a body. The comparison is exact, so the method must be given in
        // capitals.
        if (method == "GET" || method == "DELETE") {
            if (!form.empty()) r.url += "?" + form;
        } else {
            r.body = std::move(form);
            r.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        }
    }

    // The answer goes to the listener of the login this request was made in.
    http_.send(std::move(r), [this, clean, listener = listener_](const http::Response& a) {
        if (!a.answered()) {
            log("Facebook request " + clean + ": no answer: " + a.error);
            deliverTo(listener, Event{Event::Type::Request, {}, true, "Could not reach Facebook: " + a.error});
            return;
        }
        // Stays 0 unless the answer holds an integer error code.
        int code = 0;
        const auto error = graphError(a.body, &code);
        // An error object counts as a failure even under a successful HTTP status, and a bad
        // status counts even when the body explains nothing; then the status itself becomes the
        // message.
        if (error || !a.ok()) {
            const std::string words = error.value_or("Facebook answered HTTP " + std::to_string(a.status) + ".");
            log("Facebook request " + clean + ": HTTP " + std::to_string(a.status) + ": " + clip(words));
            // A token the service no longer takes is of no further use this run.
            if (a.status == 401 || code == 190) token_.clear();
            deliverTo(listener, Event{Event::Type::Request, {}, true, words});
            return;
        }
        // The body is passed on as received; reading the JSON is the listener's task.
        deliverTo(listener, Event{Event::Type::Request, {}, false, a.body});
    });
}

// Calls the listener at once. That suits the exchange's answer, which comes in from the frame's
// poll rather than from inside login.
void Connector::deliver(Event e) { deliverTo(listener_, e); }

void Connector::deliverTo(Listener listener, const Event& e) {
    // A copy: the listener may start a new login, which replaces listener_.
    if (listener) listener(e);
}

// For outcomes found while a caller may still be inside login or request: the zero-delay timer
// hands over a copy of the event afterwards.
void Connector::deliverLater(Event e) {
    // To the listener of the moment, even if a new login comes first.
    engine_.timers.performWithDelay(
        0, [this, e, listener = listener_](const TimerEvent&) { deliverTo(listener, e); }, 1, life_.token());
}

}  // namespace qh::facebook
