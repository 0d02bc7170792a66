#pragma once
// twitterfacade: a small client for Twitter's REST API 1.1 with OAuth 1.0a user authorization.
// The first operation that needs an account runs the three-step authorization (request token,
// the service's page in a web pop-up, access token) and keeps the tokens in
// "twitterFacade.sqlite" in the documents directory; later runs find them there. Requests go
// out one at a time on a worker thread (AsyncHttp), never on the game's own: a service that takes
// the connection and stays silent must not hold a single frame. Each answer is read whole there
// and handled here, on the main thread, by the first frame after it came; the caller then hears
// back through exactly one of its callbacks, always from a one-shot engine timer of
// callbackDelay ms after that, never at once.
//
// The game itself uses init and tweet (tw, the sharing component); the rest completes the
// client. The service's address and the pop-up are given at construction, the application's
// credentials and callback address by init, as the sharing component does on every post.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/lifetime.h"
#include "services/http/asyncHttp.h"
#include "services/http/httpClient.h"
#include "services/web/webPopup.h"
#include "social/twitterOauth.h"
#include "social/twitterTokenStore.h"

namespace qh {

using TwitterCallback = std::function<void()>;

// The caller's record: callbacks, the in-app user and the operation's own fields.
struct TwitterRequest {
    TwitterCallback onSuccess;
    TwitterCallback onFail;
    TwitterCallback onUserCancel;
    TwitterCallback onBusy;
    std::optional<std::string> inAppUserId;  // ignored in single-account mode
    std::optional<std::string> message;
    std::optional<std::string> imageFullPath;
    std::optional<std::string> user_id;
    std::optional<std::string> screen_name;
};

// One argument of tweet() as a script would pass it; the checks name these types the way a
// script does: nil, boolean, number, string, table.
using TwitterArg = std::variant<std::monostate, bool, double, std::string, TwitterRequest>;
std::string_view twitterTypeName(const TwitterArg& arg);

// Where the service is and how long a request may take. In the game these come from the build
// configuration; tests point them at a loopback server.
struct TwitterService {
    std::string baseUrl = "https://api.twitter.com";  // scheme and host, no trailing "/"
    // Text that every address of the service's own pages contains; an address without it has
    // left the service and ends the authorization.
    std::string pageMarker = "twitter";
    int64_t connectTimeoutMs = 10000;
    int64_t timeoutMs = 30000;
    // Unix seconds for the OAuth timestamp. The service checks it against its own clock, so it
    // must be the real time; tests may fix it. The system clock when empty.
    std::function<int64_t()> unixTime;
};

class TwitterFacade {
public:
    // Opens the token database in the engine's documents directory at once; it stays open until
    // the client is destroyed. http must outlive the client: its worker sends through it. Answers
    // are picked up by the engine's frames (enterFrame), so the client needs a running engine.
    TwitterFacade(Engine& engine, web::WebPopup& popup, const http::HttpClient& http, TwitterService service = {});
    ~TwitterFacade();
    TwitterFacade(const TwitterFacade&) = delete;
    TwitterFacade& operator=(const TwitterFacade&) = delete;

    // Stores the credentials and callback address, switches single-account mode off when
    // multiAccount is true, and makes the table. May be called again: it only overwrites.
    void init(const std::string& consumerKey, const std::string& consumerSecret, const std::string& callbackUrl,
              bool multiAccount = false);

    void tweet(const TwitterRequest& record);
    void tweet(const std::string& message);
    void tweet(const std::string& message, const std::string& imageFile);
    void tweet(const std::vector<TwitterArg>& args);  // any arguments, checked like a script's
    void follow(const TwitterRequest& record);
    void getFollowersOf(const TwitterRequest& record);
    void getFriendsOf(const TwitterRequest& record);
    void getOwnFollowers(const std::optional<TwitterRequest>& record = std::nullopt);
    void getOwnFriends(const std::optional<TwitterRequest>& record = std::nullopt);

    // The body of the last API answer, and of the last one that was an error (or, when no
    // answer came at all, what went wrong). Empty until there is one.
    const std::string& getLastResponse() const { return last_response; }
    const std::string& getLastError() const { return last_error; }

    bool isInitialized() const { return initialized; }
    bool isBusy() const { return busy; }
    bool isSingleAccount() const { return single_account; }

    // For tests and shutdown: requests sent but not yet handled here, and a bounded wait (real
    // time) for the next answer to be ready for the coming frame.
    std::size_t pendingRequests() const { return http_.pending(); }
    bool waitForAnswer(std::chrono::milliseconds atMost) const { return http_.waitForAnswer(atMost); }

    // Delay of every callback to the caller, in engine milliseconds.
    int64_t callbackDelay = 20;
    // An authorization the player walks away from (a browser tab left open) ends as a
    // cancellation after this long, so the client cannot stay busy for the rest of the run.
    int64_t authorizationTimeout = 10 * 60 * 1000;

private:
    struct ApiCall {
        std::string method;
        std::string path;
        std::vector<twitter::Param> params;
        std::string imagePath;  // set for the multipart upload
    };
    struct Operation {
        TwitterRequest args;
        // Builds the call once the account's tokens are loaded; nullopt when it cannot be made.
        std::function<std::optional<ApiCall>()> makeCall;
    };
    struct Signed {
        std::string url;
        http::Request request;
    };

    void requestLoop(const Operation& op);
    void onApiAnswer(const TwitterRequest& a, const http::Response& r);
    void onRequestToken(const Operation& op, const std::string& user, const http::Response& r);
    void onAccessToken(const std::string& user, const http::Response& r);
    void accountsRequest(const TwitterRequest& record, const char* path, const char* method);
    void ownAccountRequest(const std::optional<TwitterRequest>& record, const char* path);
    std::optional<std::string> findImage(const std::string& name) const;

    std::vector<twitter::Param> oauthSet(const std::string& token);
    http::Request formRequest(const std::string& method, const std::string& url, std::vector<twitter::Param> params,
                              const std::string& tokenSecret);
    // Sends on the worker; done runs on the main thread, from a frame, once the answer is in.
    void send(http::Request request, std::function<void(const http::Response&)> done);
    std::optional<http::Request> apiRequest(const ApiCall& call);

    bool onPopupEvent(const web::UrlEvent& event);
    void finishAuthorization(const std::string& callbackAddress);
    void endAuthorization();
    void failAuthorization();
    void schedule(std::function<void()> fn);
    int64_t unixNow() const;

    Engine& engine_;
    web::WebPopup& popup_;
    TwitterService service_;
    Lifetime life_;  // guards our timers
    uint64_t nonceSequence_ = 0;

    // The client's state, under the names the game's other parts know it by.
    std::string consumer_key, consumer_secret, callback_url;
    bool initialized = false;
    bool single_account = true;
    std::unique_ptr<twitter::TokenStore> db;
    std::string access_token, access_token_secret;
    std::string twitter_user_id, twitter_screen_name;
    bool busy = false;  // an authorization is under way, from its request-token call on
    bool performing_client_callback = false;
    std::string temp_request_token, temp_request_token_secret, temp_request_in_app_user_id;
    std::string last_response, last_error;

    // The authorization under way: the operation to re-run, and its watch.
    std::optional<Operation> pending_;
    bool awaitingCallback_ = false;
    TimerId authTimer_ = 0;

    // Last, so it goes first: its worker is stopped and every answer not yet handled is dropped
    // before anything it would have touched is gone.
    ListenerId frame_ = 0;
    http::AsyncHttp http_;
};

}  // namespace qh
