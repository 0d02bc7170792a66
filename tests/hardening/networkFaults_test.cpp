// Network faults against peers on 127.0.0.1 that misbehave on purpose: nobody listening, a peer
// that takes the connection and never answers, one that answers a byte at a time, one that sends
// 100 MB, one that talks garbage instead of HTTP or TLS, one that resets the connection. For the
// asynchronous HTTP layer, the ad client built on it (at each of its three fetches), the
// Facebook connector with its reward, and the Twitter client with its reward: the game's frames
// go on, the right callback or log line follows exactly once, and nothing is paid or stored.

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
#include "app/sceneFlow.h"
#include "engine/core/log.h"
#include "engine/core/core_fixture.h"
#include "hardening_fixture.h"
#include "services/http/asyncHttp.h"
#include "services/http/httpClient.h"
#include "tests/support/scriptedWebPopup.h"
#include "services/facebook/facebookConnector.h"
#include "social/fakeTwitter.h"
#include "social/fb.h"
#include "social/tw.h"
#include "social/twitterFacade.h"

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

// The faults a peer can show on a later request after answering the first ones well: those over
// plain HTTP. "refused" then stands for a peer that closes the connection at once, or one that
// has gone away meanwhile.
std::vector<const Fault*> laterFaults() {
    std::vector<const Fault*> out;
    for (const Fault& f : faults())
        if (std::string(f.scheme) == "http") out.push_back(&f);
    return out;
}

// The path a request on fd asks for, read without taking it off the connection.
std::string peekPath(int fd, const std::atomic<bool>& stopping) {
    char buf[512];
    for (int i = 0; i < 500 && !stopping; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_PEEK);
        if (n <= 0) return {};
        const std::string line(buf, static_cast<size_t>(n));
        const size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b != std::string::npos) return line.substr(a + 1, b - a - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
}

void answer(int fd, const std::atomic<bool>& stopping, const std::string& contentType, const std::string& body) {
    RawPeer::readHead(fd, stopping);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (RawPeer::sendAll(fd, head.data(), head.size())) RawPeer::sendAll(fd, body.data(), body.size());
}

// Runs the frames of a game until nothing is under way any more; the game's clock moves a frame
// at a time meanwhile. Every request here ends by its own timeout within two seconds on an idle
// machine; the bound of the wall clock is far beyond that, so a machine loaded by parallel test
// runs only makes the wait longer, never the answer different.
template <class Pending, class Wait>
void playUntilSettled(Engine& engine, Pending pending, Wait wait) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pending() > 0 && std::chrono::steady_clock::now() < end) {
        wait(std::chrono::milliseconds(50));
        engine.advance(34);
    }
    engine.advance(100);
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
        // Short for the faults that only a timeout ends; ample for the others, so that a busy
        // machine (the sanitizer build under a parallel test run) cannot turn a refused
        // handshake or a cut-off flood into a timeout.
        const bool endsByTimeout = f.expected == http::Failure::Timeout;
        r.connectTimeoutMs = endsByTimeout ? 400 : 5000;
        r.timeoutMs = endsByTimeout ? 700 : 8000;
        async.get(r, [&](const http::Response& a) { answers.push_back(a); });
        // A few frames while the request is under way: the clock moves as it always does.
        e.engine.advance(100);
        EXPECT_EQ(e.engine.frameCount(), 3);
        // Then until the request ends by itself, bounded by its own timeout.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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

// The ad server answers the decision ("a house ad") and then misbehaves at one later fetch: the
// ad's description, its page, or the picture on the page. A fetch that fails says so in the log
// once and leaves nothing on screen or in the overlay that the player cannot see or close.
TEST_F(AdClientFaults, AFaultAtALaterFetchLeavesNothingBehind) {
    const auto frame = f.engine.enterFrame.add([this] { http.poll(); });
    std::string picture;
    {
        std::ifstream in(fs::path(QH_SOURCE_DIR) / "assets/ads/pages/banner1/close.png", std::ios::binary);
        picture.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(picture.empty());
    test::AdLine line;
    line.image = "pic.png";
    const std::string describe = test::description(line);
    const std::string page = test::adPage(line.link, 640, 110, kClose);
    const struct {
        const char* stage;
        const char* path;  // the fetch that meets the fault
        const char* logged;
    } stages[] = {
        {"description", "/adcountrynetwork/", "Network error!"},
        {"page", "/ads/b1/", "web view: "},
        {"picture", "/ads/b1/pic.png", "web view: picture "},
    };
    for (const auto& stage : stages) {
        for (const Fault* fault : laterFaults()) {
            SCOPED_TRACE(std::string(stage.stage) + ": " + fault->name);
            const std::string faulty = stage.path;
            RawPeer peer([&, faulty](int fd, const std::atomic<bool>& stopping) {
                const std::string path = peekPath(fd, stopping);
                // The description's address ends in the application's number; the others are exact.
                const bool hit = faulty.back() == '/' && faulty != "/ads/b1/" ? path.rfind(faulty, 0) == 0 : path == faulty;
                if (hit) {
                    if (fault->behaviour) fault->behaviour(fd, stopping);
                    return;  // a refusing peer: the connection is closed at once
                }
                if (path.rfind("/addecision/", 0) == 0) return answer(fd, stopping, "text/plain", "orrowick\n");
                if (path.rfind("/adcountrynetwork/", 0) == 0) return answer(fd, stopping, "text/html", describe);
                if (path == "/ads/b1/") return answer(fd, stopping, "text/html", page);
                if (path == "/ads/b1/pic.png") return answer(fd, stopping, "image/png", picture);
            });
            // Room for the good answers before the faulty one on a busy machine.
            makeClient(peer.base() + "/", 1500);
            LogCapture logged;
            clouds->initCloud(3);
            clouds->getAd();
            // The frame that asked goes on at once; the answers come on later frames.
            EXPECT_GE(http.pending(), 1u);
            playUntilSettled(
                f.engine, [this] { return http.pending(); }, [this](auto d) { http.waitForAnswer(d); });
            EXPECT_EQ(http.pending(), 0u);
            int lines = 0;
            for (const auto& l : logged.lines()) lines += l.find(stage.logged) != std::string::npos;
            EXPECT_EQ(lines, 1) << "the fault is not named once in the log";
            if (std::string(stage.stage) == "picture") {
                // The page is there with its links, the close link among them: the player can
                // close it as always.
                ASSERT_EQ(clouds->adViews().size(), 1u);
                auto view = clouds->adViews().front();
                EXPECT_EQ(view->picturesShown(), 0);
                ASSERT_EQ(view->links().size(), 2u);
                tapLink(*view, 1);
                f.engine.advance(100);
                EXPECT_TRUE(clouds->adViews().empty()) << "the ad without its picture could not be closed";
            } else {
                EXPECT_TRUE(clouds->adViews().empty()) << "an ad view is left behind that shows nothing";
            }
            EXPECT_EQ(f.engine.overlay().numChildren(), 0) << "something is left in the overlay";
            clouds.reset();
        }
    }
    f.engine.enterFrame.remove(frame);
}

// --- the Facebook connector and its reward ----------------------------------------------------

// The whole game at its menu, and the Facebook card's flow (fb over the connector) against a
// service that misbehaves: at the code exchange after the dialog, or at the photo upload after a
// login that went through. The player sees "ERROR" with the connector's words, once, and no grain
// is paid, in memory or in the file.
class SocialFaults : public ::testing::Test {
protected:
    void SetUp() override {
        run = std::make_unique<AppRun>(docs, 3);
        run->app.start();
        if (run->engine.alerts.isOpen()) run->engine.alerts.answer(1);
        run->engine.advance(1500);
        ASSERT_EQ(run->current(), scenes::menu);
        cashBefore = run->gs().cash;
    }
    void TearDown() override {
        run.reset();
        fs::remove_all(docs);
    }
    nlohmann::json stored() { return *run->save.loadTable(settingsFile); }
    void expectNothingPaid(const char* flag) {
        EXPECT_EQ(run->gs().cash, cashBefore);
        EXPECT_EQ(stored()["cash"], cashBefore);
        EXPECT_EQ(stored().value(flag, false), false) << flag << " stored although nothing went out";
    }

    const std::string kRedirect = "http://127.0.0.1:9/facebook/callback";
    fs::path docs = freshDir("social");
    std::unique_ptr<AppRun> run;
    int cashBefore = 0;
    http::HttpClient client;
    web::ScriptedWebPopup popup;
};

TEST_F(SocialFaults, FacebookPaysNothingWhenTheServiceMisbehaves) {
    Engine& e = run->engine;
    const auto check = [&](facebook::Connector& connector) {
        // The frame that handed the request over goes on; nothing has come back yet.
        EXPECT_EQ(connector.pendingRequests(), 1u);
        EXPECT_FALSE(e.alerts.isOpen());
        playUntilSettled(
            e, [&] { return connector.pendingRequests(); }, [&](auto d) { connector.waitForAnswer(d); });
        ASSERT_TRUE(e.alerts.isOpen());
        EXPECT_EQ(e.alerts.openCount(), 1u);
        EXPECT_EQ(e.alerts.top()->title, "ERROR");
        EXPECT_EQ(e.alerts.top()->message.rfind("Could not reach Facebook: ", 0), 0u) << e.alerts.top()->message;
        e.alerts.answer(1);
        e.advance(100);
        EXPECT_FALSE(e.alerts.isOpen());
        EXPECT_FALSE(run->gs().fblogged);
        expectNothingPaid("fblogged");
    };
    const auto dialog = [&](Fb& fb) {
        fb.postScreen();
        ASSERT_FALSE(popup.shown.empty());
        const std::string state = facebook::formValue(facebook::splitForm(popup.shown.back()), "state");
        // The player said yes; the dialog sends the browser back with a code.
        popup.navigate(kRedirect + "?code=abc123&state=" + state);
    };
    const FbConfig config{"100000000000001", "https://play.example/quillhaven",
                          std::string(QH_SOURCE_DIR) + "/Icon-72@2x.png"};

    for (const Fault& fault : faults()) {
        SCOPED_TRACE(std::string("code exchange: ") + fault.name);
        std::unique_ptr<RawPeer> peer;
        const std::string base = faultBase(fault, peer);
        facebook::Connector connector(e, popup, client, facebook::Service{base, base, kRedirect, 400, 700});
        Fb fb(run->gs(), connector, config);
        LogCapture logged;
        dialog(fb);
        check(connector);
        EXPECT_TRUE(logged.contains("Facebook login: no answer to the code exchange: "));
    }
    for (const Fault* fault : laterFaults()) {
        SCOPED_TRACE(std::string("upload: ") + fault->name);
        // The exchange is answered with a token; the upload then meets the fault.
        std::atomic<int> seen{0};
        RawPeer peer([&](int fd, const std::atomic<bool>& stopping) {
            if (seen++ == 0) return answer(fd, stopping, "application/json", R"({"access_token":"tok-1"})");
            if (fault->behaviour) fault->behaviour(fd, stopping);
        });
        facebook::Connector connector(e, popup, client,
                                      facebook::Service{peer.base(), peer.base(), kRedirect, 1500, 1500});
        Fb fb(run->gs(), connector, config);
        LogCapture logged;
        dialog(fb);
        // Frame by frame until the token is in: the login's event sends the photo at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!connector.isLoggedIn() && std::chrono::steady_clock::now() < end) {
            connector.waitForAnswer(std::chrono::milliseconds(50));
            e.advanceToNextFrame();
        }
        ASSERT_TRUE(connector.isLoggedIn());
        check(connector);
        EXPECT_TRUE(logged.contains("Facebook request me/photos: no answer: "));
    }
}

// The Twitter card's flow (tw over the Twitter client) for a player whose account is signed in
// already, against a service that misbehaves: the tweet fails, no grain is paid or stored; the
// same tweet against the working service then pays once.
TEST_F(SocialFaults, TwitterPaysNothingWhenTheServiceMisbehaves) {
    Engine& e = run->engine;
    twfake::FakeTwitter good;
    const std::string callback = "http://127.0.0.1:9/twitter/callback";
    good.callback = callback;
    const auto client_ = [&](const std::string& base, const std::string& marker) {
        auto tf = std::make_unique<TwitterFacade>(e, popup, client,
                                                  TwitterService{base, marker, 300, 700, [] { return twfake::kNow; }});
        tf->init(twfake::kConsumerKey, twfake::kConsumerSecret, callback);
        return tf;
    };
    const TwConfig config{twfake::kConsumerKey, twfake::kConsumerSecret, callback, "https://play.example/quillhaven"};
    {
        // Signed in beforehand, through the client itself, so that nothing is paid yet.
        auto tf = client_(good.base(), good.marker());
        int done = 0;
        TwitterRequest r;
        r.message = "hello";
        r.onSuccess = [&done] { ++done; };
        tf->tweet(r);
        ASSERT_TRUE(twfake::settle(e, *tf));
        ASSERT_TRUE(popup.isOpen());
        popup.navigate(callback + "?oauth_token=" + good.requestToken(1) + "&oauth_verifier=" + good.verifier(1));
        ASSERT_TRUE(twfake::runFor(e, *tf, 100));
        ASSERT_EQ(done, 1);
    }
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        std::unique_ptr<RawPeer> peer;
        const std::string base = faultBase(fault, peer);
        auto tf = client_(base, "127.0.0.1");
        Tw tw(run->gs(), *tf, config);
        LogCapture logged;
        tw.postTo();
        EXPECT_EQ(tf->pendingRequests(), 1u);  // on the client's worker: no frame waits for it
        ASSERT_TRUE(twfake::settle(e, *tf));
        e.advance(100);
        EXPECT_TRUE(logged.contains("Twitter: the tweet did not go out"));
        EXPECT_FALSE(popup.isOpen());
        EXPECT_FALSE(run->gs().twitted.value_or(false));
        expectNothingPaid("twitted");
    }
    auto tf = client_(good.base(), good.marker());
    Tw tw(run->gs(), *tf, config);
    tw.postTo();
    ASSERT_TRUE(twfake::runFor(e, *tf, 100));
    EXPECT_EQ(run->gs().cash, cashBefore + kTwReward);
    EXPECT_EQ(stored()["cash"], cashBefore + kTwReward);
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
        // Short timeouts: the faults below end by them, on the client's worker.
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
        EXPECT_EQ(tf->pendingRequests(), 1u);  // on the client's worker: no frame waits for it
        ASSERT_TRUE(twfake::settle(e.engine, *tf));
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
    ASSERT_TRUE(twfake::settle(e.engine, *tf));
    EXPECT_TRUE(popup.isOpen());
}

// A signed-in player's tweet meets a broken service: it fails once, the sign-in is kept, and
// the next tweet against the working service goes straight through.
TEST_F(TwitterFaults, APostAgainstABrokenServiceFailsAndKeepsTheSignIn) {
    make(good.base(), good.marker());
    {
        int ok = 0, failed = 0, other = 0;
        tf->tweet(tweet(ok, failed, other));
        ASSERT_TRUE(twfake::settle(e.engine, *tf));
        ASSERT_TRUE(popup.isOpen());
        popup.navigate(callback + "?oauth_token=" + good.requestToken(1) + "&oauth_verifier=" + good.verifier(1));
        ASSERT_TRUE(twfake::runFor(e.engine, *tf, 100));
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
        EXPECT_EQ(tf->pendingRequests(), 1u);  // on the client's worker: no frame waits for it
        ASSERT_TRUE(twfake::settle(e.engine, *tf));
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
    ASSERT_TRUE(twfake::settle(e.engine, *tf));
    e.engine.advance(100);
    EXPECT_EQ(ok, 1);
}

}  // namespace
}  // namespace qh::hardening
