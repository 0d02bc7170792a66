#include "services/http/loopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstring>

namespace qh::http {

namespace {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr int kQuietMs = 5000;
constexpr std::size_t kMaxConnections = 32;

using Clock = std::chrono::steady_clock;

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Reads what is there, waiting at most kQuietMs for it and never past the request's deadline.
// 0 at the end, -1 on error, silence or a deadline passed.
ssize_t readSome(int fd, char* buf, std::size_t len, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kQuietMs)));
    if (r <= 0) return -1;
    return ::recv(fd, buf, len, 0);
}

void writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;  // the peer has gone; nothing to tell it any more
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void answer(int fd, const ServerResponse& r) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    for (const auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
    if (findHeader(r.headers, "Content-Type").empty() && !r.body.empty()) head += "Content-Type: text/plain; charset=utf-8\r\n";
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    writeAll(fd, head);
    writeAll(fd, r.body);
}

bool parseHead(std::string_view head, ServerRequest& req) {
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t s1 = requestLine.find(' ');
    const std::size_t s2 = requestLine.rfind(' ');
    if (s1 == std::string_view::npos || s2 == s1) return false;
    req.method = std::string(requestLine.substr(0, s1));
    req.target = std::string(requestLine.substr(s1 + 1, s2 - s1 - 1));
    if (requestLine.substr(s2 + 1).rfind("HTTP/1.", 0) != 0 || req.target.empty()) return false;
    const std::size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    req.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);

    std::size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view line = head.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return false;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        req.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return true;
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler, std::size_t maxBodyBytes)
    : handler_(std::move(handler)), maxBodyBytes_(maxBodyBytes) {}

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::start(int port) {
    if (listenFd_ >= 0) return port_;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other interface
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        ::close(fd);
        return 0;
    }
    listenFd_ = fd;
    port_ = ntohs(addr.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return port_;
}

void LoopbackServer::stop() {
    if (listenFd_ < 0) return;
    const char bye = 'x';
    (void)!::write(wakeFds_[1], &bye, 1);
    acceptThread_.join();
    reap(true);
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
    listenFd_ = -1;
    wakeFds_[0] = wakeFds_[1] = -1;
}

void LoopbackServer::reap(bool all) {
    std::list<Connection> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto next = std::next(it);
            if (all) ::shutdown(it->fd, SHUT_RDWR);  // wakes a thread waiting for a quiet peer
            if (all || it->done) finished.splice(finished.end(), connections_, it);
            it = next;
        }
    }
    for (auto& c : finished) {
        c.thread.join();
        ::close(c.fd);
    }
}

void LoopbackServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, 1000);
        if (r < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        reap(false);
        if (r <= 0 || !(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // A browser opens a few connections at most and sends its request at once. When a
        // flood from another program on this machine fills the table, the connection that has
        // waited longest goes, not the newcomer: every peer on loopback has the same address,
        // so the browser could not be told from the flood by it, but it is never the oldest.
        if (connections_.size() >= kMaxConnections) {
            for (auto& old : connections_)
                if (!old.done) {
                    ::shutdown(old.fd, SHUT_RDWR);  // its thread sees the end and finishes
                    old.done = true;
                    break;
                }
        }
        if (connections_.size() >= kMaxConnections * 2) {
            // Threads still finishing: this one must wait for the next round.
            ::close(client);
            continue;
        }
        Connection& c = connections_.emplace_back();
        c.fd = client;
        c.thread = std::thread([this, &c] { serve(c); });
    }
}

void LoopbackServer::serve(Connection& c) {
    serveOne(c.fd);
    // The peer hears the end at once; the descriptor itself is closed when the thread is
    // reaped, so its number cannot be reused under another connection meanwhile.
    ::shutdown(c.fd, SHUT_RDWR);
    c.done = true;
}

void LoopbackServer::serveOne(int fd) {
    // The whole request, not only each read, has a deadline: a peer that sends a byte now and
    // then would otherwise hold its place for ever.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(requestDeadlineMs_);
    std::string data;
    char buf[16 * 1024];
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        const ssize_t n = readSome(fd, buf, sizeof buf, deadline);
        if (n <= 0) {
            return;
        }
        data.append(buf, static_cast<std::size_t>(n));
        // A request line starts with a method in capitals. Anything else (a TLS hello, noise)
        // is not HTTP: drop it now rather than wait for a blank line that will never come.
        if (data[0] < 'A' || data[0] > 'Z') {
            return;
        }
        headEnd = data.find("\r\n\r\n");
        if (headEnd == std::string::npos && data.size() > kMaxHeaderBytes) {
            answer(fd, {431, {}, "headers too large"});
            return;
        }
    }

    ServerRequest req;
    ServerResponse res;
    if (!parseHead(std::string_view(data).substr(0, headEnd), req)) {
        answer(fd, {400, {}, "bad request"});
        return;
    }
    std::size_t length = 0;
    const std::string lengthText = req.header("Content-Length");
    if (!req.header("Transfer-Encoding").empty()) {
        answer(fd, {411, {}, "send a Content-Length"});
        return;
    }
    if (!lengthText.empty()) {
        const auto [end, ec] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        if (ec != std::errc() || end != lengthText.data() + lengthText.size()) {
            answer(fd, {400, {}, "bad Content-Length"});
            return;
        }
    }
    if (length > maxBodyBytes_) {
        answer(fd, {413, {}, "body too large"});
        return;
    }
    req.body = data.substr(headEnd + 4);
    while (req.body.size() < length) {
        const ssize_t n = readSome(fd, buf, sizeof buf, deadline);
        if (n <= 0) {
            return;
        }
        req.body.append(buf, static_cast<std::size_t>(n));
    }
    req.body.resize(length);

    try {
        res = handler_(req);
    } catch (...) {
        // The handler is ours; still, one bad request must not take the whole game down.
        res = {500, {}, "handler failed"};
    }
    answer(fd, res);
}

}  // namespace qh::http
