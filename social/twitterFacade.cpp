/*
 * Turns each operation into a signed HTTP request and, when no account is stored for the user,
 * obtains one first. An operation that passes its argument checks enters requestLoop, which either
 * sends it with the stored tokens or starts the authorization, during which it waits in pending_.
 * Control then runs through onRequestToken, the pop-up's events, finishAuthorization and
 * onAccessToken, which stores the tokens and has requestLoop take the operation again. The flag
 * busy spans that whole detour, and init must come before the operations. The caller's callbacks
 * run from timers set by schedule.
 */
#include "social/twitterFacade.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"

namespace qh {

namespace {

constexpr const char* kDefaultUser = "defaultUser";
// 16 * 1048576 = 16777216 bytes. apiRequest holds the whole image in memory, and once more inside
// the multipart body, so the size needs a bound.
constexpr std::size_t kMaxImageBytes = std::size_t{16} << 20;

// Our own log lines quote at most a little of an answer: a page of garbage says nothing more at
// ten kilobytes than at a few hundred bytes.
std::string clip(const std::string& text) { return clipOutside(text); }

// Why a token call gave nothing, for the log. Never the answer itself: a token answer that went
// half right may carry a secret.
std::string why(const http::Response& r) {
    if (!r.answered()) return "no answer: " + r.error;
    return "HTTP " + std::to_string(r.status);
}

// A missing key and an empty value look the same to the callers, which test the result with
// empty() or compare it.
std::string valueOf(const std::map<std::string, std::string>& m, const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

}  // namespace

// The case numbers follow the order of the alternatives in TwitterArg; reordering the variant
// means reordering these too.
std::string_view twitterTypeName(const TwitterArg& arg) {
    switch (arg.index()) {
        case 0: return "nil";
        case 1: return "boolean";
        case 2: return "number";
        case 3: return "string";
        default: return "table";
    }
}

TwitterFacade::TwitterFacade(Engine& engine, web::WebPopup& popup, const http::HttpClient& http, TwitterService service)
    : engine_(engine), popup_(popup), service_(std::move(service)), http_(http) {
    while (!service_.baseUrl.empty() && service_.baseUrl.back() == '/') service_.baseUrl.pop_back();
    // The directory must exist before the token store opens its two files in it. The error_code
    // overload keeps a failure here from throwing out of the constructor.
    const std::string docs = engine_.system().documentsDir();
    std::error_code ec;
    std::filesystem::create_directories(docs, ec);
    db = std::make_unique<twitter::TokenStore>(docs + "/twitterFacade.sqlite", docs + "/twitterFacade.key");
    // Answers wait on the worker's queue until the next frame picks them up here.
    frame_ = engine_.enterFrame.add([this] { http_.poll(); });
}

TwitterFacade::~TwitterFacade() {
    // No frame may hand us an answer any more; http_ then drops whatever is still on its way.
    engine_.enterFrame.remove(frame_);
    if (authTimer_) engine_.timers.cancel(authTimer_);
    if (awaitingCallback_) popup_.close();
}

void TwitterFacade::init(const std::string& consumerKey, const std::string& consumerSecret,
                         const std::string& callbackUrl, bool multiAccount) {
    consumer_key = consumerKey;
    consumer_secret = consumerSecret;
    callback_url = callbackUrl;
    // This goes one way only: a later init with multiAccount false leaves a client that is already
    // in multi-account mode as it is.
    if (multiAccount) single_account = false;
    db->createTable();
    initialized = true;
}

// --- operations -------------------------------------------------------------------------------

void TwitterFacade::tweet(const TwitterRequest& record) {
    // The image is looked up before anything is queued, so what travels with the operation is a
    // full path or a path that was found, not the bare name the caller gave.
    std::string image;
    if (record.imageFullPath && !record.imageFullPath->empty()) {
        const auto found = findImage(*record.imageFullPath);
        if (!found) {
            log("ERROR: cannot find the file " + *record.imageFullPath);
            return;
        }
        image = *found;
    }
    if (!record.message || record.message->empty()) {
        log("ERROR: you must provide a 'message' argument to function 'tweet()'");
        return;
    }
    const std::string message = *record.message;
    // Message and path are captured by value because makeCall may run long after this function has
    // returned, once the player has authorized. The file itself is read only then, in apiRequest,
    // so it must still be there. An image selects the upload endpoint.
    Operation op{record, [message, image]() -> std::optional<ApiCall> {
                     if (image.empty()) return ApiCall{"POST", "/1.1/statuses/update.json", {{"status", message}}, {}};
                     return ApiCall{"POST", "/1.1/statuses/update_with_media.json", {{"status", message}}, image};
                 }};
    requestLoop(op);
}

void TwitterFacade::tweet(const std::string& message) {
    TwitterRequest record;
    record.message = message;
    tweet(record);
}

void TwitterFacade::tweet(const std::string& message, const std::string& imageFile) {
    TwitterRequest record;
    record.message = message;
    record.imageFullPath = imageFile;
    tweet(record);
}

void TwitterFacade::tweet(const std::vector<TwitterArg>& args) {
    // One argument may be a table or a string, two must both be strings. Each accepted form ends
    // in the overload that takes a record; the rest is logged with the script names of the types
    // that came.
    if (args.size() == 1) {
        if (const auto* record = std::get_if<TwitterRequest>(&args[0]))
            tweet(*record);
        else if (const auto* text = std::get_if<std::string>(&args[0]))
            tweet(*text);
        else
            log("ERROR: wrong argument provided to function 'tweet()', expected table or string, got " +
                std::string(twitterTypeName(args[0])));
        return;
    }
    if (args.size() == 2) {
        const auto* message = std::get_if<std::string>(&args[0]);
        const auto* image = std::get_if<std::string>(&args[1]);
        if (message && image)
            tweet(*message, *image);
        else
            log("ERROR: wrong arguments provided to function 'tweet()', expected two strings, got " +
                std::string(twitterTypeName(args[0])) + " and " + std::string(twitterTypeName(args[1])));
        return;
    }
    log("ERROR: wrong number of arguments provided to function 'tweet()'");
}

void TwitterFacade::accountsRequest(const TwitterRequest& record, const char* path, const char* method) {
    // The account id wins when both fields are filled: with user_id "12" and screen_name "abc"
    // only user_id is sent. An empty string counts as absent.
    std::vector<twitter::Param> params;
    if (record.user_id && !record.user_id->empty())
        params.emplace_back("user_id", *record.user_id);
    else if (record.screen_name && !record.screen_name->empty())
        params.emplace_back("screen_name", *record.screen_name);
    else {
        log("ERROR: you must provide either a 'user_id' or a 'screen_name' argument to this function");
        return;
    }
    // path and method are captured as bare pointers, so they must outlive the operation. The
    // callers pass string literals, which do.
    requestLoop(Operation{record, [params, path, method]() -> std::optional<ApiCall> {
                              return ApiCall{method, path, params, {}};
                          }});
}

void TwitterFacade::follow(const TwitterRequest& record) { accountsRequest(record, "/1.1/friendships/create.json", "POST"); }
void TwitterFacade::getFollowersOf(const TwitterRequest& record) { accountsRequest(record, "/1.1/followers/ids.json", "GET"); }
void TwitterFacade::getFriendsOf(const TwitterRequest& record) { accountsRequest(record, "/1.1/friends/ids.json", "GET"); }

void TwitterFacade::ownAccountRequest(const std::optional<TwitterRequest>& record, const char* path) {
    // Works on a copy of the record, so the caller's own is left alone. The account asked about is
    // the one whose tokens requestLoop loads, which is why a screen_name has no place here.
    TwitterRequest args = record.value_or(TwitterRequest{});
    if (single_account || !args.inAppUserId || args.inAppUserId->empty()) args.inAppUserId = kDefaultUser;
    args.screen_name.reset();
    // The account id is read when the request is made, not now: a player who has not authorized
    // yet has none, and gets it from the authorization this very call starts.
    requestLoop(Operation{args, [this, path]() -> std::optional<ApiCall> {
                              // requestLoop fills twitter_user_id just before it calls this. It is
                              // empty when the access-token answer carried no user_id, because
                              // onAccessToken insists only on the token and its secret.
                              if (twitter_user_id.empty()) {
                                  log("ERROR: no Twitter account id is stored for this player");
                                  return std::nullopt;
                              }
                              return ApiCall{"GET", path, {{"user_id", twitter_user_id}}, {}};
                          }});
}

void TwitterFacade::getOwnFollowers(const std::optional<TwitterRequest>& record) {
    ownAccountRequest(record, "/1.1/followers/ids.json");
}
void TwitterFacade::getOwnFriends(const std::optional<TwitterRequest>& record) {
    ownAccountRequest(record, "/1.1/friends/ids.json");
}

std::optional<std::string> TwitterFacade::findImage(const std::string& name) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The name is tried as it stands first, then in the resource, documents and temporary
    // directories, and the first regular file wins. A directory of that name does not count, and a
    // file system error is treated as not found instead of being thrown.
    if (fs::is_regular_file(name, ec)) return name;
    const System& sys = engine_.system();
    for (const std::string& dir : {sys.resourceDir(), sys.documentsDir(), sys.temporaryDir()}) {
        const fs::path candidate = fs::path(dir) / name;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return std::nullopt;
}

// --- the request loop -------------------------------------------------------------------------

void TwitterFacade::requestLoop(const Operation& op) {
    // An operation without a stored account comes through here twice: the first pass starts the
    // authorization, the second, run from onAccessToken, finds the tokens and sends the call.
    const TwitterRequest& a = op.args;
    if (!initialized) {
        log("ERROR: twitterFacade has not been initialized. Please call init()");
        schedule(a.onFail);
        return;
    }
    // Ordinary API calls do not set busy, so an authorized player may queue several. The second
    // flag lets the re-run pass while busy is still on for everyone else.
    if (busy && !performing_client_callback) {
        log("ERROR: a request has been sent already, please wait until it ends");
        schedule(a.onBusy);
        return;
    }
    // This name is the key of the stored account. In single-account mode an inAppUserId in the
    // record has no effect; otherwise each id has tokens of its own.
    const std::string user = (single_account || !a.inAppUserId || a.inAppUserId->empty()) ? kDefaultUser : *a.inAppUserId;

    twitter::StoredAccount account;
    const auto lookup = db->find(user, account);
    if (lookup == twitter::TokenStore::Lookup::Found) {
        // The members must be filled before makeCall and apiRequest run, since those read the
        // account id and the tokens from them. With several accounts they hold whichever user was
        // looked up last.
        access_token = account.accessToken;
        access_token_secret = account.accessTokenSecret;
        twitter_user_id = account.userId;
        twitter_screen_name = account.screenName;
        const auto call = op.makeCall();
        // Either step may give nothing: makeCall when the account id is missing, apiRequest when
        // the image cannot be read. Both end in the same onFail.
        const auto request = call ? apiRequest(*call) : std::nullopt;
        if (!request) {
            schedule(a.onFail);
            return;
        }
        // The record is copied into the handler because op is only a reference, and the answer
        // arrives in a later frame.
        send(*request, [this, args = a](const http::Response& r) { onApiAnswer(args, r); });
        return;
    }
    if (lookup == twitter::TokenStore::Lookup::Unreadable)
        log("Twitter sign-in of " + user + " cannot be read on this machine; asking to authorize again");
    if (performing_client_callback) {
        // The authorization just stored cannot be read back: asking again would only loop.
        log("ERROR: the new Twitter authorization could not be kept");
        schedule(a.onFail);
        return;
    }

    // The authorization is under way from the request-token call on: an operation that came
    // while that call is out would only start a second authorization beside this one.
    busy = true;
    // There is no token yet, so oauthSet leaves oauth_token out and the request is signed with an
    // empty token secret. The callback address is added before signing, so the signature covers
    // it.
    auto params = oauthSet({});
    params.emplace_back("oauth_callback", callback_url);
    send(formRequest("POST", service_.baseUrl + "/oauth/request_token", params, {}),
         [this, op, user](const http::Response& r) { onRequestToken(op, user, r); });
}

void TwitterFacade::onApiAnswer(const TwitterRequest& a, const http::Response& r) {
    // The order of the tests matters. A body with "error": is a failure even under a 200 status,
    // while {"errors":[...]} does not contain that text, because of the s before the quote, and is
    // caught by its status in the next branch.
    if (!r.answered()) {
        // Cleared so that getLastResponse() does not go on showing the answer to an earlier call.
        last_response.clear();
        last_error = "no answer: " + r.error;
        log("ERROR: no answer from Twitter: " + r.error);
        schedule(a.onFail);
    } else if (r.body.find("\"error\":") != std::string::npos) {
        last_response = r.body;
        log("Twitter error:" + clip(r.body));
        last_error = r.body;
        schedule(a.onFail);
    } else if (!r.ok()) {
        // The service's usual error shape is {"errors":[...]} with a 4xx status: a refusal
        // all the same, whatever words it comes in.
        last_response = r.body;
        // An empty body would leave nothing to show, so a 503 without text is kept as "HTTP 503".
        last_error = r.body.empty() ? "HTTP " + std::to_string(r.status) : r.body;
        log("Twitter error: HTTP " + std::to_string(r.status) + " " + clip(r.body));
        schedule(a.onFail);
    } else {
        // last_error is left alone on success: it keeps the most recent error, however many calls
        // have gone well since.
        last_response = r.body;
        schedule(a.onSuccess);
    }
}

void TwitterFacade::onRequestToken(const Operation& op, const std::string& user, const http::Response& r) {
    // A refused or missing answer is treated as one without fields, so it falls into the same
    // failure branch as an answer that lacks a token or its secret.
    const auto answer = r.ok() ? twitter::splitAnswer(r.body) : std::map<std::string, std::string>{};
    const std::string token = valueOf(answer, "oauth_token");
    const std::string secret = valueOf(answer, "oauth_token_secret");
    if (token.empty() || secret.empty()) {
        // pending_ is filled only further down, so busy is the only state to take back here.
        busy = false;
        log("ERROR: Twitter gave no request token (" + why(r) + ")");
        schedule(op.args.onFail);
        return;
    }

    // From here until endAuthorization the pop-up's events count. The token is kept to check the
    // callback against, its secret to sign the access-token request, and the user to file the
    // account under.
    temp_request_token = token;
    temp_request_token_secret = secret;
    temp_request_in_app_user_id = user;
    pending_ = op;
    awaitingCallback_ = true;
    // The default of 10 * 60 * 1000 is 600000 ms, or ten minutes. The handle is kept so that an
    // authorization that ends sooner can cancel the timer.
    authTimer_ = engine_.timers.performWithDelay(
        authorizationTimeout,
        [this](const TimerEvent&) {
            // The one-shot timer has just fired, so its handle is dropped first and
            // endAuthorization finds nothing to cancel.
            authTimer_ = 0;
            if (!awaitingCallback_) return;
            log("Twitter authorization was not finished in time; cancelled");
            // This must come before the pop-up is closed: it switches awaitingCallback_ off, so an
            // event caused by the closing is ignored and cannot report a second cancellation.
            endAuthorization();
            popup_.close();
            const TwitterCallback cancel = pending_ ? pending_->args.onUserCancel : nullptr;
            schedule([this, cancel] {
                // The state is cleared before the callback runs, so that the callback may itself
                // start a new operation. That is also why cancel was copied out of pending_
                // beforehand.
                busy = false;
                pending_.reset();
                if (cancel) cancel();
            });
        },
        1, life_.token());
    // The token goes into a query string, so characters such as "+" or "&" in it must be escaped
    // to reach the service unchanged.
    popup_.show(service_.baseUrl + "/oauth/authorize?oauth_token=" + twitter::percentEncode(token),
                [this](const web::UrlEvent& e) { return onPopupEvent(e); });
}

// --- the authorization pop-up -----------------------------------------------------------------

bool TwitterFacade::onPopupEvent(const web::UrlEvent& event) {
    // Once the authorization has ended, by whichever path, later events have no operation to act
    // on. Without this test, closing the pop-up after a success could be taken for a cancellation.
    if (!awaitingCallback_) return false;
    const TwitterCallback cancel = pending_ ? pending_->args.onUserCancel : nullptr;
    const auto cancelled = [this, cancel] {
        endAuthorization();
        schedule([this, cancel] {
            busy = false;
            pending_.reset();
            if (cancel) cancel();
        });
    };
    // A closed pop-up has two meanings: if the browser could not be reached the caller hears
    // onFail, and if the player shut it the caller hears onUserCancel.
    if (event.type == web::UrlEvent::Type::Closed) {
        if (event.failed) {
            log("Twitter authorization: the browser could not be reached");
            const TwitterCallback fail = pending_ ? pending_->args.onFail : nullptr;
            endAuthorization();
            schedule([this, fail] {
                busy = false;
                pending_.reset();
                if (fail) fail();
            });
        } else {
            cancelled();
        }
        return false;
    }

    const std::string& url = event.url;
    // The address must start with the callback address, not merely mention it: a page could
    // carry it in a parameter of its own.
    bool atCallback = !callback_url.empty() && url.rfind(callback_url, 0) == 0;
    // A matching start is not enough, since a longer name may begin the same way. With a callback
    // ending in "/done", "/done?oauth_token=x" passes and "/done-x" does not. If the callback
    // itself ends in "/" or "?", whatever follows belongs to it.
    if (atCallback && url.size() > callback_url.size()) {
        const char next = url[callback_url.size()];
        const char last = callback_url.back();
        atCallback = next == '?' || next == '#' || next == '&' || next == '/' || last == '/' || last == '?';
    }
    if (atCallback && url.find("oauth_token") != std::string::npos) {
        // Runs before the closing, because it ends the wait through endAuthorization and so keeps
        // a Closed event from being handled as a cancellation.
        finishAuthorization(url);
        popup_.close();
        return false;
    }
    // Two cases end as a cancellation: the callback address came back without a token, or the page
    // has left the service. An address that carries the marker and is not the callback is a step
    // of the sign-in, and the pop-up stays.
    if (atCallback || url.find(service_.pageMarker) == std::string::npos) {
        cancelled();
        popup_.close();
        return false;
    }
    return true;
}

void TwitterFacade::finishAuthorization(const std::string& callbackAddress) {
    // The copies must be taken before endAuthorization, which wipes the request token and its
    // secret.
    const std::string requestToken = temp_request_token;
    const std::string requestSecret = temp_request_token_secret;
    const std::string user = temp_request_in_app_user_id;
    endAuthorization();

    const auto query = twitter::splitQuery(callbackAddress);
    // The service sends back the request token it was shown; any other token is not the
    // authorization this client asked for.
    if (valueOf(query, "oauth_token") != requestToken) {
        log("ERROR: the Twitter callback is for another authorization; ignored");
        failAuthorization();
        return;
    }
    auto params = oauthSet(requestToken);
    // The verifier ties this exchange to the player's consent. It is added before signing, and the
    // key includes the request token's secret, as OAuth 1.0a asks for this step.
    params.emplace_back("oauth_verifier", valueOf(query, "oauth_verifier"));
    // busy stays on while the access token is on its way: the waiting operation has not run yet.
    send(formRequest("POST", service_.baseUrl + "/oauth/access_token", params, requestSecret),
         [this, user](const http::Response& r) { onAccessToken(user, r); });
}

void TwitterFacade::onAccessToken(const std::string& user, const http::Response& r) {
    const auto answer = r.ok() ? twitter::splitAnswer(r.body) : std::map<std::string, std::string>{};
    // The account is filed under the in-app user the authorization was started for, which need not
    // resemble the screen name the service returns.
    twitter::StoredAccount account{user, valueOf(answer, "oauth_token"), valueOf(answer, "oauth_token_secret"),
                                   valueOf(answer, "user_id"), valueOf(answer, "screen_name")};
    if (account.accessToken.empty() || account.accessTokenSecret.empty()) {
        log("ERROR: Twitter gave no access token (" + why(r) + ")");
        failAuthorization();
        return;
    }
    // The re-run reads the tokens back from the store, not from this answer, so an account that
    // was not stored is a failure at once.
    if (!db->insert(account)) {
        failAuthorization();
        return;
    }
    schedule([this] {
        if (!pending_) return;
        // Moving out of an optional leaves it engaged, so the reset is needed to mark that nothing
        // is waiting any more.
        const Operation op = std::move(*pending_);
        pending_.reset();
        // The flag does two things in requestLoop: it passes the busy test, and it turns a missing
        // account into a failure instead of another authorization. It can go off right after the
        // call, because requestLoop only schedules the caller's callbacks and never runs them
        // itself.
        performing_client_callback = true;
        requestLoop(op);
        performing_client_callback = false;
        // The re-run's request is on its way now. The player is authorized, and an authorized
        // player's operations never wait for one another: they queue behind it on the worker.
        busy = false;
    });
}

void TwitterFacade::failAuthorization() {
    // Copied now because pending_ is reset before the callback is called.
    const TwitterCallback fail = pending_ ? pending_->args.onFail : nullptr;
    // busy ends with the callback, not before it: nothing may start in between.
    schedule([this, fail] {
        busy = false;
        pending_.reset();
        if (fail) fail();
    });
}

void TwitterFacade::endAuthorization() {
    // Ends only the wait for the browser. busy and pending_ stay as they are, since the timer
    // callback or the access-token step that follows still needs them.
    awaitingCallback_ = false;
    if (authTimer_) engine_.timers.cancel(authTimer_);
    authTimer_ = 0;
    temp_request_token.clear();
    temp_request_token_secret.clear();
}

// --- signing and sending ----------------------------------------------------------------------

int64_t TwitterFacade::unixNow() const {
    if (service_.unixTime) return service_.unixTime();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::vector<twitter::Param> TwitterFacade::oauthSet(const std::string& token) {
    const int64_t now = unixNow();
    std::vector<twitter::Param> set = {
        {"oauth_consumer_key", consumer_key},
        {"oauth_nonce", twitter::makeNonce(now, ++nonceSequence_)},
        {"oauth_signature_method", "HMAC-SHA1"},
        {"oauth_timestamp", twitter::makeTimestamp(now)},
        {"oauth_version", "1.0"},
    };
    // Only the request-token call comes without a token; the access-token call passes the request
    // token, and API calls the stored access token.
    if (!token.empty()) set.emplace_back("oauth_token", token);
    return set;
}

http::Request TwitterFacade::formRequest(const std::string& method, const std::string& url,
                                         std::vector<twitter::Param> params, const std::string& tokenSecret) {
    // The text that was signed is sent as it is, as the query of a GET or the body of a POST.
    // Building it a second time could order or escape it differently and break the signature.
    const std::string signedText =
        twitter::sign(method, url, params, consumer_secret, tokenSecret, twitter::SignedForm::QueryOrBody);
    http::Request r;
    r.method = method;
    if (method == "GET") {
        r.url = url + "?" + signedText;
    } else {
        r.url = url;
        r.body = signedText;
        r.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Content-Length", std::to_string(r.body.size())}};
    }
    return r;
}

std::optional<http::Request> TwitterFacade::apiRequest(const ApiCall& call) {
    const std::string url = service_.baseUrl + call.path;
    auto params = oauthSet(access_token);
    if (call.imagePath.empty()) {
        // Here the operation's own parameters join the OAuth set before signing, so that the
        // signature covers them as well.
        params.insert(params.end(), call.params.begin(), call.params.end());
        return formRequest(call.method, url, std::move(params), access_token_secret);
    }

    std::error_code ec;
    // The size is checked before the buffer is allocated. If the file has shrunk by the time it is
    // read, read() comes up short and the call fails instead of sending a padded image.
    const auto size = std::filesystem::file_size(call.imagePath, ec);
    if (ec || size > kMaxImageBytes) {
        log("ERROR: cannot read the file " + call.imagePath + (ec ? "" : " (larger than 16 MiB)"));
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream file(call.imagePath, std::ios::binary);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        log("ERROR: cannot read the file " + call.imagePath);
        return std::nullopt;
    }
    std::string status;
    // The tweet's text travels as a part of the multipart body, so it is picked out of the
    // parameters here.
    for (const auto& [k, v] : call.params)
        if (k == "status") status = v;
    // Only the last part of the path is sent: "pics/a.png" gives "a.png", and a path without a
    // slash is used whole.
    const std::size_t slash = call.imagePath.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? call.imagePath : call.imagePath.substr(slash + 1);

    // Only the OAuth set is signed: the parts of a multipart body are not parameters.
    const std::string authorization =
        twitter::sign("POST", url, params, consumer_secret, access_token_secret, twitter::SignedForm::Header);
    const std::string boundary = twitter::multipartBoundary(unixNow(), static_cast<long>(std::clock()));
    http::Request r;
    r.method = "POST";
    r.url = url;
    r.body = twitter::multipartBody(boundary, fileName, bytes, status);
    r.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary},
                 {"Content-Length", std::to_string(r.body.size())},
                 {"Accept", "*/*"},
                 {"Accept-Encoding", "gzip"},
                 {"Accept-Language", "en-us"},
                 {"connection", "keep-alive"},
                 {"Authorization", authorization}};
    return r;
}

void TwitterFacade::send(http::Request request, std::function<void(const http::Response&)> done) {
    // The limits are set here because each request, for tokens or for the API, goes out through
    // this function.
    request.connectTimeoutMs = service_.connectTimeoutMs;
    request.timeoutMs = service_.timeoutMs;
    // Only the main thread's poll runs done, and only while we exist: http_ is ours and goes
    // with us, answers and all.
    http_.send(std::move(request), std::move(done));
}

void TwitterFacade::schedule(std::function<void()> fn) {
    if (!fn) return;  // an absent callback is skipped
    // Runs once, after callbackDelay, so a caller's code is not entered from inside its own call.
    // The life_ token ties the timer to this client, which the functions passed in capture as
    // this.
    engine_.timers.performWithDelay(callbackDelay, [fn = std::move(fn)](const TimerEvent&) { fn(); }, 1, life_.token());
}

}  // namespace qh
