#pragma once
// Blocking HTTP(S) on libcurl. A request goes out with its method, headers and body and comes
// back as a value: either an answer (status, headers, body) or a failure with curl's words. It
// never throws. TLS peers are always verified, and every request has a connect timeout and a
// total timeout, so no answer can hold the caller longer than that.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qh::http {

using Header = std::pair<std::string, std::string>;

// The first header of that name, compared without case; empty when there is none.
std::string findHeader(const std::vector<Header>& headers, std::string_view name);

enum class Failure {
    None,        // an answer came, whatever its status
    BadRequest,  // the address or method could not be used
    Connect,     // no connection (refused, unknown host)
    Timeout,     // the connect or total timeout ran out
    Tls,         // the peer could not be verified
    TooLarge,    // the answer was bigger than the request allows
    Aborted,     // the caller's abort flag was raised
    Other        // the connection broke, the peer sent no valid HTTP, ...
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers;
    std::string body;
    // Zero or less means the default: no request may wait for ever.
    int64_t connectTimeoutMs = 10000;
    int64_t timeoutMs = 30000;
    std::size_t maxResponseBytes = std::size_t{16} << 20;
    bool followRedirects = false;  // at most 5, http and https only
    // Raised by another thread to stop the transfer early (a closing game, a dropped request).
    const std::atomic<bool>* abort = nullptr;
};

struct Response {
    Failure failure = Failure::None;
    std::string error;  // what went wrong, for the log; empty on an answer
    long status = 0;
    std::vector<Header> headers;
    std::string body;

    bool answered() const { return failure == Failure::None; }
    bool ok() const { return answered() && status >= 200 && status < 300; }
    std::string header(std::string_view name) const { return findHeader(headers, name); }
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Safe to call from several threads at once: each call has its own curl handle.
    Response perform(const Request& request) const;

    // A CA bundle to trust instead of the system's (an odd system, a test with its own CA).
    // Verification of the peer and of its host name stays on whatever is set here.
    std::string caBundle;
};

}  // namespace qh::http
