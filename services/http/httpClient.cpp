/*
 * Runs one blocking HTTP exchange per call of perform, on a libcurl easy handle of its own. The
 * request is checked and turned into curl options. While curl_easy_perform runs, the callbacks
 * fill a Response through a Transfer on the caller's stack, and that same struct carries the size
 * limit and the abort flag. Afterwards curl's result code is mapped to a Failure, and a failed
 * exchange gives back a fresh Response holding only the reason.
 */
#include "services/http/httpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace qh::http {

namespace {

// Lengths are compared first because std::equal reads as many characters of b as a has. The casts
// matter because tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// What the curl callbacks share during one perform. tooLarge lets classify tell our own refusal of
// a body from another write error, as curl reports both with the same code.
struct Transfer {
    Response* response;
    std::size_t maxBytes;
    bool tooLarge = false;
    const std::atomic<bool>* abort;
};

// curl hands over the body in pieces, already unpacked when an encoding was asked for, so the
// limit counts unpacked bytes. With a limit of 1200 and 1000 bytes held, a piece of 200 still fits
// and one of 201 ends the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // curl stops with a write error
    }
    t->response->body.append(data, n);
    return n;
}

// curl passes one header line per call, line ending included: "Content-Type: text/html\r\n" is
// stored as "Content-Type" and "text/html". The blank line closing the headers has no colon and is
// dropped. Returning anything but n would make curl fail the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    // Each status line starts a new answer (a 100 Continue, a redirect): keep only the last one's.
    if (line.rfind("HTTP/", 0) == 0) {
        t->response->headers.clear();
        return n;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos)
        t->response->headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                          std::string(trim(line.substr(colon + 1))));
    return n;
}

// A non-zero result makes curl stop with CURLE_ABORTED_BY_CALLBACK, which classify turns into
// Failure::Aborted.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return (t->abort && t->abort->load()) ? 1 : 0;
}

Failure classify(CURLcode code, bool tooLarge) {
    switch (code) {
        case CURLE_OK:
            return Failure::None;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return Failure::BadRequest;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return Failure::Connect;
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::Timeout;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return Failure::Tls;
        case CURLE_ABORTED_BY_CALLBACK:
            return Failure::Aborted;
        case CURLE_WRITE_ERROR:
            return tooLarge ? Failure::TooLarge : Failure::Other;
        default:
            return Failure::Other;
    }
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Starts from an empty Response, so a transfer that breaks halfway leaves no partial body, headers
// or status for the caller to mistake for an answer.
Response failed(Failure f, std::string why) {
    Response r;
    r.failure = f;
    r.error = std::move(why);
    return r;
}

}  // namespace

// An empty result can mean either a missing header or one with an empty value.
std::string findHeader(const std::vector<Header>& headers, std::string_view name) {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return {};
}

// libcurl counts its global set-up, so every client may take and give back its own share.
HttpClient::HttpClient() { curl_global_init(CURL_GLOBAL_DEFAULT); }
HttpClient::~HttpClient() { curl_global_cleanup(); }

Response HttpClient::perform(const Request& request) const {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return failed(Failure::Other, "cannot start a transfer");
    CURL* h = curl.get();

    Response response;
    Transfer transfer{&response, request.maxResponseBytes, false, request.abort};
    // Starts zeroed, so an empty first character later means curl wrote no detail and the general
    // text for the code is used instead.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Worker threads must not get signals from curl's resolver.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Read without a lock, so it must not be changed while another thread is in perform.
    if (!caBundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caBundle.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs > 0 ? request.connectTimeoutMs : 10000));
    // curl takes a total timeout of 0 as no limit, so zero and negative values are replaced before
    // they reach it.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs > 0 ? request.timeoutMs : 30000));
    if (request.followRedirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    if (request.abort) {
        // curl leaves progress calls off by default; without this the abort flag would not be
        // looked at.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    }

    const std::string& method = request.method;
    // A custom method goes into the request line as it stands, where a blank or line break would
    // split it.
    if (method.empty() || method.find_first_of(" \r\n") != std::string::npos)
        return failed(Failure::BadRequest, "bad method");
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (method == "POST")
            curl_easy_setopt(h, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        // The explicit size lets a body hold zero bytes, and gives an empty POST a length of 0
        // rather than having curl read its body elsewhere. curl does not copy the data, so
        // request.body must stay unchanged until the transfer ends.
        if (method == "POST" || !request.body.empty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }

    curl_slist* rawList = nullptr;
    std::string acceptEncoding;
    for (const auto& [name, value] : request.headers) {
        // A line break would begin another header line, and a colon in the name would move the
        // split between name and value.
        if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            return failed(Failure::BadRequest, "bad header " + name);
        // curl only unpacks the encodings it asked for itself, so this one goes through its option.
        if (sameName(name, "Accept-Encoding")) {
            acceptEncoding = value;
            continue;
        }
        // curl reads "Name:" as an order to remove that header; "Name;" sends it with an empty
        // value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        rawList = curl_slist_append(rawList, line.c_str());
    }
    // A body of our own is sent at once: waiting for "100 Continue" only costs a round trip.
    rawList = curl_slist_append(rawList, "Expect:");
    std::unique_ptr<curl_slist, SlistDeleter> list(rawList);
    // curl keeps only the pointer, so the list has to outlive curl_easy_perform.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    if (!acceptEncoding.empty()) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, acceptEncoding.c_str());

    const CURLcode code = curl_easy_perform(h);
    Failure failure = classify(code, transfer.tooLarge);
    if (failure == Failure::BadRequest) {
        // curl names a peer that answers without HTTP (an "HTTP/0.9" reply, plain garbage) an
        // unsupported protocol too; once a connection was made, the fault is the peer's.
        char* ip = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip && *ip) failure = Failure::Other;
    }
    if (failure != Failure::None) {
        std::string why = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
        // curl's own words would only speak of a failed write, so the limit is named instead.
        if (failure == Failure::TooLarge) why = "answer larger than " + std::to_string(request.maxResponseBytes) + " bytes";
        return failed(failure, std::move(why));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace qh::http
