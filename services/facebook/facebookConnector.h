#pragma once
// Our Facebook connector: what a phone build gets from the platform's Facebook library, made
// small for the desktop. It logs the player in for an application with a list of permissions
// and then makes Graph requests with the session's access token; everything it has to say comes
// back to the one listener given at login, always on the main thread and never from inside the
// call that caused it.
//
// The login is the usual one for a native app: the login dialog opens in the web pop-up (the
// system browser on the desktop), asks for an authorization code with a PKCE challenge and a
// state of our own, and the pop-up catches the return to the redirect address. The code is then
// exchanged, with the challenge's verifier and no application secret, for the access token. The
// token is held in memory for the run only and goes out in an Authorization header, never in an
// address, and never into a log.
//
// Network traffic runs off the main thread through AsyncHttp (libcurl, TLS peers verified,
// timeouts on every request); the answers are turned into events on the engine's next frame.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/lifetime.h"
#include "services/http/asyncHttp.h"
#include "services/http/httpClient.h"
#include "services/web/webPopup.h"

namespace qh::facebook {

struct Event {
    enum class Type {
        Session,  // a login ended: phase "login", "loginCancelled" or "loginFailed"
        Request,  // a Graph request ended
    };
    Type type = Type::Session;
    std::string phase;
    bool isError = false;
    // Request: the body of the answer. With isError: what went wrong, in words a player may be
    // shown (the service's own message when it gave one).
    std::string response;
};
using Listener = std::function<void(const Event&)>;

// What a player is told when the sign-in page could not be shown at all.
inline constexpr const char* kNoBrowser = "The browser could not be opened for the Facebook sign-in.";

// One parameter of a Graph request. A file parameter is sent as a file part of a multipart body
// (value: its path), with the content type given.
struct Param {
    std::string name;
    std::string value;
    bool isFile = false;
    std::string contentType = "application/octet-stream";
};

struct Service {
    // The login dialog is dialogBase + "/dialog/oauth"; Graph paths go under graphBase, and so
    // does the code exchange ("/oauth/access_token"). No trailing "/" (one is dropped).
    std::string dialogBase = "https://www.facebook.com/v19.0";
    std::string graphBase = "https://graph.facebook.com/v19.0";
    // Where the dialog sends the browser back; it must be registered with the application and,
    // for the desktop pop-up, be on loopback.
    std::string redirectUrl;
    int64_t connectTimeoutMs = 10000;
    int64_t timeoutMs = 60000;  // an upload over a slow line takes a while
};

class Connector {
public:
    Connector(Engine& engine, web::WebPopup& popup, const http::HttpClient& http, Service service);
    ~Connector();
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    // Starts a login; the listener then hears of it and of every later request. A login under
    // way is abandoned (it reports nothing more), and so is the token of an earlier session.
    void login(const std::string& appId, const std::vector<std::string>& permissions, Listener listener);
    // A Graph request on the session's behalf; path without a leading "/" ("me/photos"). Its
    // result is a Request event. Without a session, an error event says so.
    void request(const std::string& path, const std::string& method, const std::vector<Param>& params);
    // Forgets the token. Requests already sent still report.
    void logout();
    bool isLoggedIn() const { return !token_.empty(); }
    bool loginUnderWay() const { return awaiting_ || exchange_ != 0; }

    // An abandoned dialog (a browser tab left open) ends as a cancellation after this long.
    int64_t loginTimeout = 10 * 60 * 1000;

    // For tests and shutdown: requests not yet delivered, and a bounded wait for one to finish.
    std::size_t pendingRequests() const { return http_.pending(); }
    bool waitForAnswer(std::chrono::milliseconds atMost) const { return http_.waitForAnswer(atMost); }

private:
    bool onPopupEvent(const web::UrlEvent& e, unsigned attempt);
    void endLogin(const std::string& phase, const std::string& why, const std::string& toPlayer = {});
    void exchange(const std::string& code, unsigned attempt);
    void deliver(Event e);
    void deliverTo(Listener listener, const Event& e);
    void deliverLater(Event e);
    bool atRedirect(const std::string& url) const;

    Engine& engine_;
    web::WebPopup& popup_;
    http::AsyncHttp http_;
    Service service_;
    Listener listener_;
    std::string appId_;
    std::string token_;
    // The login under way: which one it is, and what the dialog must give back.
    unsigned attempt_ = 0;
    bool awaiting_ = false;
    std::string state_, verifier_;
    http::AsyncHttp::RequestId exchange_ = 0;
    TimerId loginTimer_ = 0;
    ListenerId frame_ = 0;
    Lifetime life_;
};

// Pieces of the login, for the connector and for a test's stand-in of the service.
// The PKCE challenge of a verifier: unpadded base64url of its SHA-256.
std::string pkceChallenge(const std::string& verifier);
// RFC 3986 encoding for a query or form value: everything but letters, digits and "-._~".
std::string formEncode(std::string_view text);
// The decoded parameters of an address's query (and fragment), or of a form body; the first
// value of a repeated name wins.
std::vector<std::pair<std::string, std::string>> splitForm(std::string_view text);
std::string formValue(const std::vector<std::pair<std::string, std::string>>& form, std::string_view name);

}  // namespace qh::facebook
