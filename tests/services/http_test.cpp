// The HTTP layer against a real peer on 127.0.0.1: what goes out arrives as sent, what comes back
// is read whole, and every way a request can go wrong comes back as a value.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <atomic>
#include <string>
#include <vector>

#include "services/http/asyncHttp.h"
#include "services/http/httpClient.h"
#include "services/http/loopbackServer.h"

namespace qh::http {
namespace {

// Holds a handler until the test lets it go, to play a peer that never answers in time.
class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

const unsigned char kGzipHello[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xcb, 0x48,
                                    0xcd, 0xc9, 0xc9, 0xd7, 0x51, 0x28, 0xcd, 0x2b, 0x48, 0x4c, 0xce, 0x4e,
                                    0x4d, 0x01, 0x00, 0x17, 0x97, 0xba, 0x50, 0x0f, 0x00, 0x00, 0x00};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.start(), 0); }
    void TearDown() override {
        gate.open();
        server.stop();
    }

    ServerResponse handle(const ServerRequest& r) {
        {
            std::lock_guard<std::mutex> lock(m);
            seen.push_back(r);
        }
        if (r.path == "/echo") {
            ServerResponse out{201, {{"X-Method", r.method}, {"X-Query", r.query}}, r.body};
            out.headers.emplace_back("X-Token", r.header("x-token"));
            return out;
        }
        if (r.path == "/slow") {
            gate.wait();
            slowAnswered = true;
            return {200, {}, "late"};
        }
        if (r.path == "/big") return {200, {}, std::string(4096, 'x')};
        if (r.path == "/gzip") {
            if (r.header("Accept-Encoding") != "gzip") return {400, {}, "asked for no gzip"};
            return {200, {{"Content-Encoding", "gzip"}},
                    std::string(reinterpret_cast<const char*>(kGzipHello), sizeof kGzipHello)};
        }
        return {404, {}, "no such page"};
    }

    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    ServerRequest last() {
        std::lock_guard<std::mutex> lock(m);
        return seen.back();
    }

    std::size_t seenCount() {
        std::lock_guard<std::mutex> lock(m);
        return seen.size();
    }

    HttpClient client;
    Gate gate;
    std::atomic<bool> slowAnswered{false};
    std::mutex m;
    std::vector<ServerRequest> seen;
    LoopbackServer server{[this](const ServerRequest& r) { return handle(r); }};
};

TEST_F(HttpTest, RequestArrivesAsSentAndAnswerComesBackWhole) {
    std::string body = "a=1&b=%20";
    body += std::string(1, '\0') + "binary\xff";
    Request req;
    req.method = "POST";
    req.url = url("/echo?x=1&y=two");
    req.headers = {{"X-Token", "t-42"}, {"Content-Type", "application/x-www-form-urlencoded"}};
    req.body = body;
    const Response r = client.perform(req);
    ASSERT_TRUE(r.answered()) << r.error;
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.header("x-method"), "POST");
    EXPECT_EQ(r.header("X-Query"), "x=1&y=two");
    EXPECT_EQ(r.header("X-Token"), "t-42");
    EXPECT_EQ(last().header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(last().header("Content-Length"), std::to_string(body.size()));

    const Response missing = client.perform(Request{"GET", url("/nowhere"), {}, {}});
    ASSERT_TRUE(missing.answered());
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such page");
}

TEST_F(HttpTest, LargeBodyGoesOutWithoutWaitingForContinue) {
    Request req;
    req.method = "POST";
    req.url = url("/echo");
    req.body = std::string(2 << 20, 'q');
    const Response r = client.perform(req);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body.size(), req.body.size());
    EXPECT_EQ(last().header("Expect"), "");
}

TEST_F(HttpTest, GzipAskedForIsUnpacked) {
    Request req;
    req.url = url("/gzip");
    req.headers = {{"Accept-Encoding", "gzip"}};
    const Response r = client.perform(req);
    ASSERT_TRUE(r.ok()) << r.error << " " << r.body;
    EXPECT_EQ(r.body, "hello, unpacked");
}

TEST_F(HttpTest, FailuresComeBackAsValues) {
    LoopbackServer closed{[](const ServerRequest&) { return ServerResponse{}; }};
    const int closedPort = closed.start();
    closed.stop();  // nothing listens there now

    struct Case {
        const char* name;
        Request request;
        Failure expected;
    };
    Request slow{"GET", url("/slow"), {}, {}};
    slow.timeoutMs = 150;
    Request big{"GET", url("/big"), {}, {}};
    big.maxResponseBytes = 1000;
    const Case cases[] = {
        {"refused", {"GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/", {}, {}}, Failure::Connect},
        {"timeout", slow, Failure::Timeout},
        {"too large", big, Failure::TooLarge},
        {"not http", {"GET", "ftp://127.0.0.1/", {}, {}}, Failure::BadRequest},
        {"not an address", {"GET", "http://[::1", {}, {}}, Failure::BadRequest},
        {"header injection", {"GET", url("/echo"), {{"X-A", "1\r\nX-B: 2"}}, {}}, Failure::BadRequest},
        // A TLS client meeting a plain-text peer: the handshake fails, it is not read as an answer.
        {"tls to plain", {"GET", "https://127.0.0.1:" + std::to_string(server.port()) + "/echo", {}, {}}, Failure::Tls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Response r = client.perform(c.request);
        EXPECT_FALSE(r.answered());
        EXPECT_EQ(r.failure, c.expected) << r.error;
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.body.empty());
    }
}

class HttpAsyncTest : public HttpTest {};

// A raw connection to the server that has sent `bytes` and holds on.
int slowPeer(int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    if (!bytes.empty() && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return -1;
    return fd;
}

// Slow clients do not shut the others out: with every place taken by peers that trickle their
// request, a new client is still answered, and a peer that trickles past the whole-request
// deadline is dropped even though it never went quiet for long.
TEST_F(HttpTest, SlowPeersNeitherHoldTheirPlaceNorShutOthersOut) {
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        const int fd = slowPeer(server.port(), "G");
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
    }
    Request r;
    r.url = url("/echo");
    r.timeoutMs = 20000;
    const Response answered = client.perform(r);
    EXPECT_EQ(answered.status, 201) << answered.error;
    for (int fd : slow) ::close(fd);

    LoopbackServer strict{[](const ServerRequest&) { return ServerResponse{200, {}, "ok"}; }};
    strict.setRequestDeadlineMs(300);
    ASSERT_NE(strict.start(), 0);
    const int fd = slowPeer(strict.port(), "G");
    ASSERT_GE(fd, 0);
    const auto start = std::chrono::steady_clock::now();
    bool dropped = false;
    // One byte every 100 ms: never quiet for the 5 s a single read allows.
    for (int i = 0; i < 100 && !dropped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::send(fd, "E", 1, MSG_NOSIGNAL) < 0) dropped = true;
        char c = 0;
        if (::recv(fd, &c, 1, MSG_DONTWAIT) == 0) dropped = true;
    }
    EXPECT_TRUE(dropped) << "a trickling peer kept its place for 10 s";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ::close(fd);
}

TEST_F(HttpAsyncTest, AnswersArriveOnlyThroughPollInOrder) {
    AsyncHttp async(client);
    std::vector<std::string> got;
    async.get(Request{"GET", url("/echo?n=1"), {}, {}}, [&](const Response& r) { got.push_back(r.header("X-Query")); });
    async.get(Request{"GET", url("/echo?n=2"), {}, {}}, [&](const Response& r) { got.push_back(r.header("X-Query")); });
    while (got.size() < 2) {
        ASSERT_TRUE(async.waitForAnswer(std::chrono::seconds(30)));
        EXPECT_TRUE(got.empty() || got.size() == 1);  // nothing runs behind our back
        async.poll();
    }
    EXPECT_EQ(got, (std::vector<std::string>{"n=1", "n=2"}));
    EXPECT_EQ(async.pending(), 0u);
    EXPECT_EQ(last().method, "GET");
}

TEST_F(HttpAsyncTest, CancelledAndAbandonedRequestsNeverCallBack) {
    int calls = 0;
    std::optional<AsyncHttp> async(std::in_place, client);
    // The first request hangs at the peer; the second waits behind it and is cancelled.
    async->get(Request{"GET", url("/slow"), {}, {}}, [&](const Response&) { ++calls; });
    const auto second = async->get(Request{"GET", url("/echo"), {}, {}}, [&](const Response&) { ++calls; });
    EXPECT_TRUE(async->cancel(second));
    EXPECT_FALSE(async->cancel(999));
    // Only the loopback round trip: the peer has the first request once it is in its log.
    while (seenCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Destroyed with the first still held at the peer. The gate holds the peer's answer until
    // TearDown, so getting past reset() at all means the transfer was aborted, not waited out.
    async.reset();
    EXPECT_FALSE(slowAnswered);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(seenCount(), 1u);  // the cancelled one never went out
}

}  // namespace
}  // namespace qh::http
