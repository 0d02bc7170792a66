#pragma once
// A very small HTTP/1.1 server that listens on 127.0.0.1 only. The desktop web pop-up uses it
// to catch the browser coming back from an authorization page (the usual pattern for OAuth in a
// native app), and tests use it as the outside peer that speaks real HTTP.
//
// Each connection gets its own thread and one request: the answer closes it. Requests must
// carry their body with Content-Length (curl and browsers do); headers are capped at 64 KiB and
// bodies at a size given here; a peer that goes quiet for 5 s, or has not sent its whole
// request by the request deadline, is dropped. With 32 connections open, a new one makes the
// one that has waited longest go. The handler runs on the connection's thread.

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/http/httpClient.h"

namespace qh::http {

struct ServerRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // before the first "?"
    std::string query;   // after it, not decoded
    std::vector<Header> headers;
    std::string body;
    std::string header(std::string_view name) const { return findHeader(headers, name); }
};

struct ServerResponse {
    int status = 200;
    std::vector<Header> headers;  // Content-Length and Connection are added
    std::string body;
};

class LoopbackServer {
public:
    using Handler = std::function<ServerResponse(const ServerRequest&)>;

    explicit LoopbackServer(Handler handler, std::size_t maxBodyBytes = std::size_t{32} << 20);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Binds 127.0.0.1:port (0: any free port) and starts serving. Returns the port, or 0 when
    // it could not bind. A running server is left as it is.
    int start(int port = 0);
    // Stops listening, breaks the open connections and waits for their threads.
    void stop();
    int port() const { return port_; }
    // How long a connection has for its whole request (head and body).
    static constexpr int kRequestDeadlineMs = 15000;
    void setRequestDeadlineMs(int ms) { requestDeadlineMs_ = ms; }
    bool running() const { return listenFd_ >= 0; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    struct Connection {
        int fd = -1;
        std::atomic<bool> done{false};
        std::thread thread;
    };

    void acceptLoop();
    void serve(Connection& c);
    void serveOne(int fd);
    void reap(bool all);

    Handler handler_;
    std::size_t maxBodyBytes_;
    int requestDeadlineMs_ = kRequestDeadlineMs;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};  // a pipe: writing to it ends the accept loop
    int port_ = 0;
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<Connection> connections_;
};

}  // namespace qh::http
