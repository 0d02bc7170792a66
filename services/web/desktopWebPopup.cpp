#include "services/web/desktopWebPopup.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "engine/core/log.h"

namespace qh::web {

namespace {

constexpr const char* kDonePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Quillhaven</title></head>"
    "<body><p>All done. You can close this tab and go back to Quillhaven.</p></body></html>";
constexpr const char* kLatePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Quillhaven</title></head>"
    "<body><p>This sign-in has ended. Go back to Quillhaven and try again.</p></body></html>";

constexpr const char* kNotOursPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Quillhaven</title></head>"
    "<body><p>This is not the sign-in Quillhaven is waiting for.</p></body></html>";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// name=value pairs of a query, decoded; a name given twice keeps every value.
std::vector<std::pair<std::string, std::string>> queryPairs(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        if (part.empty()) continue;
        const std::size_t eq = part.find('=');
        out.emplace_back(percentDecode(part.substr(0, eq)),
                         eq == std::string_view::npos ? std::string() : percentDecode(part.substr(eq + 1)));
    }
    return out;
}

// The values that only this game's own sign-in carries back: the request token an OAuth 1.0a
// authorization page was opened with, and the state an OAuth 2 dialog was.
constexpr const char* kProofNames[] = {"oauth_token", "state"};

}  // namespace

DesktopWebPopup::DesktopWebPopup(Engine& engine, std::string callbackUrl)
    : engine_(engine), given_(std::move(callbackUrl)) {
    // http://HOST:PORT/PATH, HOST on loopback. No TLS: the browser only ever talks to us here.
    constexpr std::string_view scheme = "http://";
    std::string_view rest = given_;
    if (rest.rfind(scheme, 0) != 0) return;
    rest.remove_prefix(scheme.size());
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    pathAndQuery_ = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) return;
    host_ = std::string(authority.substr(0, colon));
    const std::string_view portText = authority.substr(colon + 1);
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port_);
    if (ec != std::errc() || end != portText.data() + portText.size() || port_ < 0 || port_ > 65535) return;
    if (host_ != "127.0.0.1" && host_ != "localhost") return;
    path_ = pathAndQuery_.substr(0, pathAndQuery_.find('?'));
    valid_ = true;
}

DesktopWebPopup::~DesktopWebPopup() {
    close();
    if (server_) server_->stop();
}

bool DesktopWebPopup::listen() {
    if (server_ && server_->running()) return true;
    if (!valid_) return false;
    server_ = std::make_unique<http::LoopbackServer>([this](const http::ServerRequest& r) { return onRequest(r); });
    const int bound = server_->start(port_);
    if (bound == 0) {
        server_.reset();
        return false;
    }
    port_ = bound;
    return true;
}

std::string DesktopWebPopup::callbackUrl() const {
    if (!server_) return given_;
    return "http://" + host_ + ":" + std::to_string(port_) + pathAndQuery_;
}

void DesktopWebPopup::show(const std::string& url, UrlEventHandler onUrlEvent) {
    close();
    open_ = true;
    const unsigned generation = ++generation_;
    handler_ = std::move(onUrlEvent);
    const UrlEventHandler handler = handler_;

    if (!listen()) {
        log("ERROR: cannot wait for the browser on " + given_ +
            " (it must be http://127.0.0.1:PORT/... or http://localhost:PORT/..., with a free port)");
        open_ = false;
        if (handler) handler(UrlEvent{UrlEvent::Type::Closed, {}, true});
        return;
    }
    if (!handler || !handler(UrlEvent{UrlEvent::Type::Loading, url})) return;
    if (!open_ || generation != generation_) return;  // the handler closed it, or opened another
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arrived_.clear();
        accepting_ = true;
        proofs_.clear();
        const std::size_t q = url.find('?');
        if (q != std::string::npos)
            for (auto& [name, value] : queryPairs(std::string_view(url).substr(q + 1)))
                for (const char* proof : kProofNames)
                    if (name == proof && !value.empty()) proofs_.emplace_back(name, value);
    }
    frameHandler_ = engine_.enterFrame.add([this] { deliver(); });
    engine_.system().openUrl(url);
}

void DesktopWebPopup::close() {
    if (!open_) return;
    open_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        accepting_ = false;
        arrived_.clear();
    }
    if (frameHandler_) engine_.enterFrame.remove(frameHandler_);
    frameHandler_ = 0;
    handler_ = nullptr;
}

http::ServerResponse DesktopWebPopup::onRequest(const http::ServerRequest& req) {
    // Listener thread: hand the address over and let the main thread do the rest.
    if (req.path != path_) return {404, {}, "not here"};
    if (req.method != "GET") return {405, {}, "GET only"};
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepting_) return {410, {{"Content-Type", "text/html; charset=utf-8"}}, kLatePage};
    if (!genuine(req.query)) {
        // Anyone on this machine can call the port: only the return of the sign-in this game
        // started ends the wait, anything else is turned away and the wait goes on.
        log("web pop-up: a call to the callback address without this sign-in's token, turned away");
        return {400, {{"Content-Type", "text/html; charset=utf-8"}}, kNotOursPage};
    }
    arrived_.push_back("http://" + host_ + ":" + std::to_string(port_) + req.target);
    // One return ends one sign-in. A page that proved nothing may still be walked through by
    // the handler (each call reported); one that did is over with its genuine return, and a
    // second tab or a replayed call is told so, never "done" again.
    if (!proofs_.empty()) accepting_ = false;
    return {200, {{"Content-Type", "text/html; charset=utf-8"}}, kDonePage};
}

bool DesktopWebPopup::genuine(const std::string& query) const {
    if (proofs_.empty()) return true;  // a page that issued nothing to come back with
    const auto pairs = queryPairs(query);
    for (const auto& [name, value] : proofs_) {
        bool found = false;
        for (const auto& [n, v] : pairs) {
            // A refused Twitter authorization comes back as denied=<the request token>.
            if (n != name && !(name == "oauth_token" && n == "denied")) continue;
            // Given twice, both must be this sign-in's: a reader downstream may take either.
            if (v != value) return false;
            found = true;
        }
        if (!found) return false;
    }
    return true;
}

void DesktopWebPopup::deliver() {
    // No browser took the page: nobody will ever come back, and the player must hear why.
    if (open_ && engine_.system().lastUrlFailed()) {
        const UrlEventHandler handler = handler_;
        close();
        if (handler) handler(UrlEvent{UrlEvent::Type::Closed, {}, true});
        return;
    }
    std::vector<std::string> urls;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        urls.swap(arrived_);
    }
    const unsigned generation = generation_;
    for (const std::string& url : urls) {
        if (!open_ || generation != generation_) return;  // closed by an earlier event
        const UrlEventHandler handler = handler_;
        // Nothing is left to load once the browser is back with us; the answer is only advice.
        if (handler) handler(UrlEvent{UrlEvent::Type::Loading, url});
    }
}

}  // namespace qh::web
