// Network faults against peers on 127.0.0.1 that misbehave on purpose: nobody listening, a peer
// that takes the connection and never answers, one that answers a byte at a time, one that sends
// 100 MB, one that talks garbage instead of HTTP or TLS, one that resets the connection. For the
// asynchronous HTTP layer, the ad client built on it, and the Twitter client: the game's frames
// go on, the right callback or log line follows exactly once, and nothing is stored.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "ads/ads_fixture.h"
#include "engine/core/Log.h"
#include "engine/core/core_fixture.h"
#include "hardening_fixture.h"
#include "services/http/AsyncHttp.h"
#include "services/http/HttpClient.h"
#include "services/web/ScriptedWebPopup.h"
#include "social/fake_twitter.h"
#include "social/twitterfacade.h"

namespace qh::hardening {
namespace {

namespace fs = std::filesystem;

// A peer on a raw socket: what it does with each connection is up to the test. Stopping it
// closes everything, so a behaviour that holds a connection ends then.
class RawPeer {
public:
    using Behaviour = std::function<void(int fd, const std::atomic<bool>& stopping)>;

    explicit RawPeer(Behaviour b) : behaviour_(std::move(b)) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        accept_ = std::thread([this] { acceptLoop(); });
    }
    ~RawPeer() { stop(); }

    void stop() {
        if (stopping_.exchange(true)) return;
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        accept_.join();
        std::lock_guard<std::mutex> lock(m_);
        for (auto& t : conns_) t.join();
    }
    int port() const { return port_; }
    std::string base(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
    }
    int connections() const { return connections_.load(); }

    // Reads up to the blank line of a request's head (or until the peer stops).
    static void readHead(int fd, const std::atomic<bool>& stopping) {
        std::string head;
        char buf[1024];
        while (!stopping && head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<size_t>(n));
        }
    }
    static bool sendAll(int fd, const char* p, size_t n) {
        while (n > 0) {
            const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }
    static void holdUntilStopped(const std::atomic<bool>& stopping) {
        while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            ++connections_;
            std::lock_guard<std::mutex> lock(m_);
            conns_.emplace_back([this, fd] {
                behaviour_(fd, stopping_);
                close(fd);
            });
        }
    }

    Behaviour behaviour_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread accept_;
    std::mutex m_;
    std::list<std::thread> conns_;
};

// A port nobody listens on.
int refusedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// --- the faults -------------------------------------------------------------------------------

void silent(int, const std::atomic<bool>& stopping) { RawPeer::holdUntilStopped(stopping); }

// A whole answer, one byte every few milliseconds: slow, but it gets there.
void slowButComplete(int fd, const std::atomic<bool>& stopping) {
    RawPeer::readHead(fd, stopping);
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 17\r\nConnection: close\r\n\r\nslow but complete";
    for (char c : answer) {
        if (stopping || !RawPeer::sendAll(fd, &c, 1)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

// A promised 100 kB body that trickles in a byte at a time and would take minutes.
void trickle(int fd, const std::atomic<bool>& stopping) {
    RawPeer::readHead(fd, stopping);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    if (!RawPeer::sendAll(fd, head.data(), head.size())) return;
    while (!stopping && RawPeer::sendAll(fd, "x", 1)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// 100 MB of body, as fast as the client takes it.
void flood(int fd, const std::atomic<bool>& stopping) {
    RawPeer::readHead(fd, stopping);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n";
    if (!RawPeer::sendAll(fd, head.data(), head.size())) return;
    const std::string chunk(64 * 1024, 'z');
    for (int i = 0; i < 1600 && !stopping; ++i)
        if (!RawPeer::sendAll(fd, chunk.data(), chunk.size())) return;
}

void garbage(int fd, const std::atomic<bool>& stopping) {
    RawPeer::readHead(fd, stopping);
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) & 0xff);
    RawPeer::sendAll(fd, junk.data(), junk.size());
}

// Answers a TLS client hello with a record that is no handshake at all.
void badTls(int fd, const std::atomic<bool>& stopping) {
    char buf[512];
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) > 0) (void)recv(fd, buf, sizeof buf, 0);
    const char record[] = "\x16\x03\x03\x00\x30this is not a server hello at all, not even close";
    RawPeer::sendAll(fd, record, sizeof record - 1);
    RawPeer::holdUntilStopped(stopping);
}

// Half an answer, then the connection is reset.
void reset(int fd, const std::atomic<bool>& stopping) {
    RawPeer::readHead(fd, stopping);
    const std::string half = "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nhalf";
    RawPeer::sendAll(fd, half.data(), half.size());
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

struct Fault {
    const char* name;
    RawPeer::Behaviour behaviour;  // empty: nobody listens
    const char* scheme;
    http::Failure expected;
};

const std::vector<Fault>& faults() {
    static const std::vector<Fault> all = {
        {"refused", nullptr, "http", http::Failure::Connect},
        {"never answers", silent, "http", http::Failure::Timeout},
        {"trickles forever", trickle, "http", http::Failure::Timeout},
        {"sends 100 MB", flood, "http", http::Failure::TooLarge},
        {"garbage instead of HTTP", garbage, "http", http::Failure::Other},
        {"garbage instead of TLS", badTls, "https", http::Failure::Tls},
        {"resets mid-answer", reset, "http", http::Failure::Other},
    };
    return all;
}

std::string faultBase(const Fault& f, std::unique_ptr<RawPeer>& peer) {
    if (!f.behaviour) return std::string(f.scheme) + "://127.0.0.1:" + std::to_string(refusedPort());
    peer = std::make_unique<RawPeer>(f.behaviour);
    return peer->base(f.scheme);
}

// --- the asynchronous layer -------------------------------------------------------------------

// Frames of a game poll the layer while the peer misbehaves. None of them waits for it: the
// layer never delivers before the answer is there, and exactly one callback follows with the
// fault named.
TEST(NetworkFaults, AsyncHttpNeverHoldsAFrameAndNamesTheFault) {
    http::HttpClient client;
    for (const Fault& f : faults()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<RawPeer> peer;
        const std::string base = faultBase(f, peer);
        test::EngineFixture e;
        http::AsyncHttp async(client);
        const auto frame = e.engine.enterFrame.add([&] { async.poll(); });
        std::vector<http::Response> answers;
        http::Request r;
        r.url = base + "/addecision/3/";
        r.connectTimeoutMs = 400;
        r.timeoutMs = 700;
        async.get(r, [&](const http::Response& a) { answers.push_back(a); });
        // A few frames while the request is under way: the clock moves as it always does.
        e.engine.advance(100);
        EXPECT_EQ(e.engine.frameCount(), 3);
        // Then until the request ends by itself, bounded by its own timeout.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answers.empty() && std::chrono::steady_clock::now() < end) {
            async.waitForAnswer(std::chrono::milliseconds(50));
            e.engine.advance(34);
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].failure, f.expected) << answers[0].error;
        EXPECT_FALSE(answers[0].error.empty());
        EXPECT_TRUE(answers[0].body.empty()) << "a failed request handed on part of a body";
        EXPECT_EQ(async.pending(), 0u);
        e.engine.advance(100);
        EXPECT_EQ(answers.size(), 1u) << "a second callback";
        e.engine.enterFrame.remove(frame);
    }
}

// While a peer holds the connection for as long as it likes, frame after frame goes by and
// nothing is delivered; once the peer lets go, the one answer comes.
TEST(NetworkFaults, AHeldRequestCostsTheFramesNothing) {
    http::HttpClient client;
    RawPeer peer(silent);
    test::EngineFixture e;
    http::AsyncHttp async(client);
    e.engine.enterFrame.add([&] { async.poll(); });
    int answers = 0;
    http::Request r;
    r.url = peer.base() + "/ads/3/";
    r.timeoutMs = 120000;  // only the peer ends it
    async.get(r, [&](const http::Response&) { ++answers; });
    for (int i = 0; i < 300; ++i) e.engine.advance(1000 / 30);  // ten seconds of game
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(async.pending(), 1u);
    peer.stop();
    ASSERT_TRUE(async.waitForAnswer(std::chrono::seconds(10)));
    e.engine.advance(34);
    EXPECT_EQ(answers, 1);
}

TEST(NetworkFaults, ASlowButCompleteAnswerIsReadWhole) {
    http::HttpClient client;
    RawPeer peer(slowButComplete);
    http::Request r;
    r.url = peer.base() + "/";
    const http::Response a = client.perform(r);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(a.body, "slow but complete");
}

// --- the ad client ----------------------------------------------------------------------------

class AdClientFaults : public test::AdsTest {};

// After a game over the ad client asks the server; whatever the server does, the game goes on,
// the log says "Network error!" once, and no ad, link or view is left behind.
TEST_F(AdClientFaults, AServerThatMisbehavesCostsOnlyTheAd) {
    const auto frame = f.engine.enterFrame.add([this] { http.poll(); });
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        std::unique_ptr<RawPeer> peer;
        const std::string base = faultBase(fault, peer);
        makeClient(base + "/", 700);
        LogCapture logged;
        clouds->initCloud(3);
        clouds->getAd();
        f.engine.advance(200);
        settle();
        f.engine.advance(100);
        int errors = 0;
        for (const auto& line : logged.lines()) errors += line.find("Network error!") != std::string::npos;
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(clouds->adViews().empty());
        EXPECT_EQ(clouds->AdLink(), "");
        EXPECT_FALSE(clouds->marketloaded());
        EXPECT_EQ(f.engine.overlay().numChildren(), 0);
        clouds.reset();
    }
    f.engine.enterFrame.remove(frame);
}

// --- the Twitter client -----------------------------------------------------------------------

class TwitterFaults : public ::testing::Test {
protected:
    void SetUp() override {
        root = freshDir("twitter");
        for (const char* d : {"docs", "res", "tmp"}) fs::create_directories(root / d);
        e.system.documents = (root / "docs").string();
        e.system.resources = (root / "res").string();
        e.system.temporary = (root / "tmp").string();
        good.callback = callback;
    }
    void TearDown() override {
        tf.reset();
        fs::remove_all(root);
    }
    void make(const std::string& base, const std::string& marker) {
        tf.reset();
        // Short timeouts: the client waits on the main thread, for at most these.
        tf = std::make_unique<TwitterFacade>(e.engine, popup, client,
                                             TwitterService{base, marker, 300, 700, [] { return twfake::kNow; }});
        tf->init(twfake::kConsumerKey, twfake::kConsumerSecret, callback);
    }
    TwitterRequest tweet(int& ok, int& failed, int& other) {
        TwitterRequest r;
        r.message = "Quillhaven!";
        r.onSuccess = [&ok] { ++ok; };
        r.onFail = [&failed] { ++failed; };
        r.onUserCancel = [&other] { ++other; };
        r.onBusy = [&other] { ++other; };
        return r;
    }

    fs::path root;
    test::EngineFixture e;
    twfake::FakeTwitter good;
    http::HttpClient client;
    web::ScriptedWebPopup popup;
    std::unique_ptr<TwitterFacade> tf;
    const std::string callback = "http://127.0.0.1:9/twitter/callback";
};

// A new player's first tweet meets a broken service: it fails once, through the callback, with
// an "ERROR: " line; no page opens, nothing is kept, and the next tweet starts afresh.
TEST_F(TwitterFaults, AuthorizationAgainstABrokenServiceFailsAndKeepsNothing) {
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        std::unique_ptr<RawPeer> peer;
        const std::string base = faultBase(fault, peer);
        make(base, "127.0.0.1");
        LogCapture logged;
        int ok = 0, failed = 0, other = 0;
        tf->tweet(tweet(ok, failed, other));
        e.engine.advance(100);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(ok + other, 0);
        EXPECT_FALSE(tf->isBusy());
        EXPECT_FALSE(popup.isOpen());
        EXPECT_TRUE(logged.contains("ERROR: Twitter gave no request token")) << "no log line says why";
    }
    // Nothing was kept: against the working service the player is asked to authorize.
    make(good.base(), good.marker());
    int ok = 0, failed = 0, other = 0;
    tf->tweet(tweet(ok, failed, other));
    EXPECT_TRUE(popup.isOpen());
}

// A signed-in player's tweet meets a broken service: it fails once, the sign-in is kept, and
// the next tweet against the working service goes straight through.
TEST_F(TwitterFaults, APostAgainstABrokenServiceFailsAndKeepsTheSignIn) {
    make(good.base(), good.marker());
    {
        int ok = 0, failed = 0, other = 0;
        tf->tweet(tweet(ok, failed, other));
        ASSERT_TRUE(popup.isOpen());
        popup.navigate(callback + "?oauth_token=" + good.requestToken(1) + "&oauth_verifier=" + good.verifier(1));
        e.engine.advance(100);
        ASSERT_EQ(ok, 1);
    }
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        std::unique_ptr<RawPeer> peer;
        const std::string base = faultBase(fault, peer);
        make(base, "127.0.0.1");
        LogCapture logged;
        int ok = 0, failed = 0, other = 0;
        tf->tweet(tweet(ok, failed, other));
        e.engine.advance(100);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(ok + other, 0);
        EXPECT_FALSE(popup.isOpen()) << "a broken answer asked the player to sign in again";
        EXPECT_TRUE(logged.contains("ERROR: no answer from Twitter")) << tf->getLastError();
    }
    make(good.base(), good.marker());
    int ok = 0, failed = 0, other = 0;
    tf->tweet(tweet(ok, failed, other));
    EXPECT_FALSE(popup.isOpen());
    e.engine.advance(100);
    EXPECT_EQ(ok, 1);
}

}  // namespace
}  // namespace qh::hardening
