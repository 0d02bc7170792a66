// Ad pages in the real web engine (WebKitGTK): what the page paints reaches the frame, pointer
// and wheel input reach the page at the right place, every address the page goes to is asked
// about first, and pages that fail or crash take their view away. And the choice of engine: our
// own page view whenever the web engine cannot start.
//
// WebKitGTK needs a display. Each test that starts it runs itself again as a child under its
// own virtual X display (xvfb-run) and reports the child's result; the test process itself
// never opens one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "ads/ads_fixture.h"
#include "childProcess.h"
#include "engine/core/log.h"
#include "engine/core/core_fixture.h"
#include "engine/sdl/sdl_fixture.h"
#include "services/http/loopbackServer.h"
#include "services/webview/engineView.h"

namespace qh::test {
namespace {

constexpr const char* kInsideDisplay = "QH_WEBENGINE_TEST_DISPLAY";

// Why the web engine cannot be tried here; empty when it can.
std::string whyNoEngine() {
#if defined(__SANITIZE_ADDRESS__)
    // WebKitGTK's GTK, fontconfig and GLib type system keep process-long allocations that the
    // leak checker reports at exit, and its web process is not built with the sanitizer: the
    // sanitizer build checks our side of the seam in the tests that do not start the engine.
    return "starts the web engine (WebKitGTK), which does not run under AddressSanitizer's leak checker";
#endif
#ifndef QH_WITH_WEBKIT
    return "built without WebKitGTK (Debian package libwebkit2gtk-4.1-dev)";
#endif
    if (!onPath("xvfb-run")) return "xvfb-run is not installed (Debian package xvfb)";
    return {};
}

// Runs the current test again in a child process under a private X display; the child's
// verdict is the test's.
void runInChildWithDisplay() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // A search from a number of this process's own, so parallel runs do not take the same display.
    const std::string display = std::to_string(300 + ::getpid() % 5000);
    const std::string out = run("xvfb-run -a -n " + display + " -s '-screen 0 1280x800x24' env NO_AT_BRIDGE=1 " +
                                kInsideDisplay + "=1 '" + self + "' --gtest_filter=" + name + "; echo child-exit=$?");
    EXPECT_NE(out.find("[       OK ] " + name), std::string::npos) << out;
    EXPECT_NE(out.find("child-exit=0"), std::string::npos) << out;
}

// In the test process: skip (with the reason) or run the test in the child, and return. In the
// child: go on with the test.
#define IN_CHILD_WITH_DISPLAY()                                   \
    do {                                                          \
        if (!::getenv(kInsideDisplay)) {                          \
            const std::string why = whyNoEngine();                \
            if (!why.empty()) GTEST_SKIP() << why;                \
            runInChildWithDisplay();                              \
            return;                                               \
        }                                                         \
    } while (0)

// A loopback web server whose pages the test writes, that remembers every path asked for.
class Pages {
public:
    Pages() {
        server_ = std::make_unique<http::LoopbackServer>([this](const http::ServerRequest& r) { return answer(r); });
        port_ = server_->start();
    }
    ~Pages() { server_->stop(); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void page(const std::string& path, std::string html, int status = 200) {
        std::lock_guard<std::mutex> lock(mutex_);
        pages_[path] = {status, std::move(html), ""};
    }
    void redirect(const std::string& path, const std::string& to) {
        std::lock_guard<std::mutex> lock(mutex_);
        pages_[path] = {302, "", to};
    }
    bool asked(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& p : asked_)
            if (p == path) return true;
        return false;
    }

private:
    struct Entry {
        int status;
        std::string body, location;
    };
    http::ServerResponse answer(const http::ServerRequest& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.push_back(r.path);
        http::ServerResponse out;
        const auto it = pages_.find(r.path);
        if (it == pages_.end()) {
            out.status = 404;
            out.body = "not here";
            return out;
        }
        out.status = it->second.status;
        out.body = it->second.body;
        out.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
        if (!it->second.location.empty()) out.headers.push_back({"Location", it->second.location});
        return out;
    }
    std::unique_ptr<http::LoopbackServer> server_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> pages_;
    std::vector<std::string> asked_;
};

class WebEngineTest : public ::testing::Test {
protected:
    // A window of w x h output pixels; the stage is drawn letter-boxed into a canvas of that size.
    void window(int w, int h) {
        f.engine.setWindowSize(w, h);
        canvas = std::make_unique<Canvas>(w, h);
    }
    std::shared_ptr<webview::WebView> open(webview::Frame frame, const std::string& url) {
        if (!canvas) window(960, 640);
        webview::PageViewServices svc{f.engine, http, nullptr};
        svc.connectTimeoutMs = 3000;
        svc.timeoutMs = 3000;
        auto v = views->make(svc, frame, [this](const std::string& u) {
            asked.push_back(u);
            return allow(u);
        });
        v->request(url);
        return v;
    }
    // Frames (and with them the web engine's main loop) until pred holds, for up to 10 s.
    template <class Pred>
    bool frameUntil(Pred pred, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            f.engine.advance(16);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return false;
    }
    void frames(int ms) {
        frameUntil([] { return false; }, ms);
    }
    // A pixel of the game's whole stage drawn as the game draws it, in output pixels.
    SDL_Color pixel(int x, int y) {
        canvas->drawer->drawFrame(f.engine.stage(), f.engine.letterbox());
        SurfacePtr shot = readPixels(canvas->renderer.get());
        const auto* p = static_cast<const Uint8*>(shot->pixels) + y * shot->pitch + x * 4;
        SDL_Color c;
        SDL_GetRGBA(*reinterpret_cast<const Uint32*>(p), shot->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    // Waits for the page to show and its picture to reach the texture.
    void waitShown(const std::shared_ptr<webview::WebView>& v) {
        auto* e = dynamic_cast<webview::EngineView*>(v.get());
        ASSERT_NE(e, nullptr) << "not drawn by the web engine: " << views->choice();
        ASSERT_TRUE(frameUntil([&] { return !v->currentUrl().empty() && e->framesCopied() > 0; }))
            << "the page never showed";
        frames(300);  // the page's own first paints settle
    }
    bool heard(const std::string& url) const { return std::find(asked.begin(), asked.end(), url) != asked.end(); }
    void tap(double x, double y) {
        f.engine.touch(TouchPhase::Began, 1, x, y);
        f.engine.touch(TouchPhase::Ended, 1, x, y);
    }

    EngineFixture f;
    std::unique_ptr<Canvas> canvas;
    http::HttpClient client;
    http::AsyncHttp http{client};
    std::unique_ptr<webview::WebViews> views = std::make_unique<webview::WebViews>(
        f.engine, [this] { return canvas ? canvas->renderer : nullptr; });
    Pages server;
    std::vector<std::string> asked;
    std::function<bool(const std::string&)> allow = [](const std::string&) { return true; };
};

TEST_F(WebEngineTest, WhatTheCssPaintsShowsInsideTheFrameAtTheDisplaysPixelDensity) {
    IN_CHILD_WITH_DISPLAY();
    // A 2x screen: the content area is 1920 x 1280 pixels, so the frame is twice its size in
    // pixels and the page still lays out in content units.
    window(1920, 1280);
    server.page("/ad", R"html(<html><body style="margin:0">
        <div id=card style="position:absolute;left:0;top:0;width:300px;height:150px;background:rgb(200,30,60)"></div>
        <div style="position:absolute;left:0;top:0;width:100px;height:50px;background:rgb(20,40,220)"></div>
        </body></html>)html");
    const SDL_Color stage = pixel(700, 700);  // the empty stage's colour
    auto v = open({100, 200, 400, 200}, server.url("/ad"));
    waitShown(v);
    auto* e = dynamic_cast<webview::EngineView*>(v.get());
    EXPECT_EQ(e->pixelWidth(), 800);
    EXPECT_EQ(e->pixelHeight(), 400);
    // Content (x, y) is output pixel (2x, 2y); the page's CSS pixel (x, y) is content
    // (100 + x, 200 + y).
    const auto at = [&](double cssX, double cssY) { return pixel(2 * (100 + cssX), 2 * (200 + cssY)); };
    EXPECT_TRUE(near(at(200, 100), SDL_Color{200, 30, 60, 255})) << str(at(200, 100));
    EXPECT_TRUE(near(at(50, 25), SDL_Color{20, 40, 220, 255})) << str(at(50, 25));
    EXPECT_TRUE(near(at(150, 25), SDL_Color{200, 30, 60, 255})) << str(at(150, 25));
    // Where the page paints nothing, the game shows through; outside the frame it is untouched.
    EXPECT_TRUE(near(at(350, 180), stage)) << str(at(350, 180));
    EXPECT_TRUE(near(at(-50, 100), stage)) << str(at(-50, 100));
    EXPECT_TRUE(near(at(500, 100), stage)) << str(at(500, 100));

    // A picture that stands still is not copied again frame after frame.
    const int copies = e->framesCopied();
    frames(500);
    EXPECT_LE(e->framesCopied() - copies, 2);
    // One that changes is.
    e->page()->runScript("document.getElementById('card').style.background = 'rgb(30,200,60)'");
    ASSERT_TRUE(frameUntil([&] { return near(at(200, 100), SDL_Color{30, 200, 60, 255}); })) << str(at(200, 100));
    EXPECT_GT(e->framesCopied(), copies);
}

TEST_F(WebEngineTest, EveryWayAPageLeavesIsAskedAboutBeforeItHappens) {
    IN_CHILD_WITH_DISPLAY();
    // The handler refuses everything but the ad itself: a refused address must never be asked
    // of the server, which shows it was reported before it was loaded.
    struct Case {
        const char* name;
        std::string body;  // the page's markup; {t} is where it goes
        bool byTap;        // the page leaves when its link is tapped (else by itself)
    };
    const std::string box = "style=\"position:absolute;left:20px;top:20px;width:120px;height:60px;display:block;background:#08f\"";
    const Case cases[] = {
        {"link", "<a id=l href=\"{t}\" " + box + "></a>", true},
        {"link to a new window", "<a href=\"{t}\" target=\"_blank\" " + box + "></a>", true},
        {"script setting location", "<script>setTimeout(function(){ location.href = '{t}'; }, 1500)</script>", false},
        {"window.open on a tap", "<a href=\"#\" onclick=\"window.open('{t}'); return false\" " + box + "></a>", true},
        {"form", "<form action=\"{t}\"><input type=submit " + box + "></form>", true},
    };
    allow = [this](const std::string& u) { return u.find("/ad") != std::string::npos; };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/ad" + std::to_string(n), target = "/away" + std::to_string(n);
        ++n;
        std::string body = c.body;
        body.replace(body.find("{t}"), 3, server.url(target));
        server.page(path, "<html><body style=\"margin:0\">" + body + "</body></html>");
        server.page(target, "<html><body>away</body></html>");
        asked.clear();
        auto v = open({300, 100, 400, 300}, server.url(path));
        waitShown(v);
        // Nothing is heard of the way out before the player (or the page) takes it.
        EXPECT_EQ(asked, std::vector<std::string>{server.url(path)});
        if (c.byTap) tap(300 + 80, 100 + 50);
        const bool reported = frameUntil([&] {
            return std::any_of(asked.begin(), asked.end(),
                               [&](const std::string& u) { return u.rfind(server.url(target), 0) == 0; });
        });
        EXPECT_TRUE(reported) << "heard: " << ::testing::PrintToString(asked);
        frames(300);
        EXPECT_FALSE(server.asked(target)) << "loaded although the handler said no";
        EXPECT_EQ(v->currentUrl(), server.url(path));
        v->removeSelf();
    }

    // A redirect: the new address is asked about too, and a refusal keeps it from loading. The
    // view never got a page, so it goes.
    server.redirect("/ad-moved", server.url("/elsewhere"));
    server.page("/elsewhere", "<html><body>elsewhere</body></html>");
    asked.clear();
    auto v = open({300, 100, 400, 300}, server.url("/ad-moved"));
    ASSERT_TRUE(frameUntil([&] { return v->removed(); }));
    EXPECT_EQ(asked, (std::vector<std::string>{server.url("/ad-moved"), server.url("/elsewhere")}));
    EXPECT_FALSE(server.asked("/elsewhere"));

    // Allowed, the same redirect loads.
    allow = [](const std::string&) { return true; };
    auto w = open({300, 100, 400, 300}, server.url("/ad-moved"));
    ASSERT_TRUE(frameUntil([&] { return w->currentUrl() == server.url("/elsewhere"); }));
    EXPECT_TRUE(server.asked("/elsewhere"));
}

// The frames of an ad page (in its markup, inside another frame, added by script later, given
// inline) are parts of the page: they load and show without a word to the handler, which keeps
// the ad in sight; a frame's address the page could not show anyway (the store) stays out. The
// page itself still leaves only through the handler.
TEST_F(WebEngineTest, APagesOwnFramesLoadWithoutLeavingThePage) {
    IN_CHILD_WITH_DISPLAY();
    const std::string frameStyle = "style=\"border:0;position:absolute;left:0;top:0;width:200px;height:100px\"";
    server.page("/inner", "<html><body style=\"margin:0;background:rgb(30,200,60)\"></body></html>");
    server.page("/nested", "<html><body style=\"margin:0\"><iframe src=\"/inner\" " + frameStyle + "></iframe></body></html>");
    server.page("/late", "<html><body style=\"margin:0;background:rgb(20,40,220)\"></body></html>");
    server.page("/away", "<html><body>away</body></html>");
    server.page("/ad", "<html><body style=\"margin:0\">"
                       "<iframe src=\"/nested\" " + frameStyle + "></iframe>"
                       "<iframe srcdoc=\"<body style='margin:0;background:rgb(200,30,60)'>\" "
                       "style=\"border:0;position:absolute;left:200px;top:0;width:100px;height:100px\"></iframe>"
                       "<iframe src=\"market://details?id=x\" style=\"border:0;width:10px;height:10px\"></iframe>"
                       "<script>setTimeout(function () {"
                       "  var f = document.createElement('iframe'); f.src = '/late';"
                       "  f.style.cssText = 'border:0;position:absolute;left:0;top:100px;width:200px;height:100px';"
                       "  document.body.appendChild(f); }, 300)</script></body></html>");
    allow = [this](const std::string& u) { return u == server.url("/ad"); };
    auto v = open({100, 100, 400, 300}, server.url("/ad"));
    waitShown(v);
    ASSERT_TRUE(frameUntil([&] { return server.asked("/inner") && server.asked("/late"); }));
    const auto at = [&](double cssX, double cssY) { return pixel(100 + cssX, 100 + cssY); };
    ASSERT_TRUE(frameUntil([&] { return near(at(100, 150), SDL_Color{20, 40, 220, 255}); })) << str(at(100, 150));
    EXPECT_TRUE(near(at(100, 50), SDL_Color{30, 200, 60, 255})) << str(at(100, 50));
    EXPECT_TRUE(near(at(250, 50), SDL_Color{200, 30, 60, 255})) << str(at(250, 50));
    EXPECT_EQ(asked, std::vector<std::string>{server.url("/ad")});
    EXPECT_EQ(v->currentUrl(), server.url("/ad"));
    EXPECT_FALSE(v->removed());

    // The page's own way out is still asked about first, and refused it never loads.
    auto* e = dynamic_cast<webview::EngineView*>(v.get());
    e->page()->runScript("location.href = '/away'");
    ASSERT_TRUE(frameUntil([&] { return heard(server.url("/away")); })) << ::testing::PrintToString(asked);
    frames(300);
    EXPECT_FALSE(server.asked("/away"));
    EXPECT_EQ(v->currentUrl(), server.url("/ad"));
}

TEST_F(WebEngineTest, PointerAndWheelReachThePageWhereTheyHappen) {
    IN_CHILD_WITH_DISPLAY();
    window(1440, 960);  // 1.5 pixels a content unit
    // The page tells where it was pressed, dragged, released and scrolled by going to an address
    // that the handler hears and refuses.
    server.page("/ad", R"html(<html><body style="margin:0;height:3000px">
        <script>
        function tell(what, e) { location.href = '/' + what + '?x=' + Math.round(e.clientX) + '&y=' + Math.round(e.clientY); }
        document.onmousedown = function(e) { tell('down', e); };
        document.onmousemove = function(e) { if (e.buttons) tell('drag', e); };
        document.onmouseup = function(e) { tell('up', e); };
        window.onscroll = function() { location.href = '/scrolled?y=' + Math.round(scrollY); };
        </script></body></html>)html");
    allow = [this](const std::string& u) { return u == server.url("/ad"); };
    auto v = open({100, 100, 500, 400}, server.url("/ad"));
    waitShown(v);

    const auto heardPrefix = [this](const std::string& prefix) {
        for (const auto& u : asked)
            if (u.rfind(prefix, 0) == 0) return u;
        return std::string();
    };
    f.engine.touch(TouchPhase::Began, 1, 150, 130);  // page (50, 30)
    ASSERT_TRUE(frameUntil([&] { return !heardPrefix(server.url("/down")).empty(); }));
    EXPECT_EQ(heardPrefix(server.url("/down")), server.url("/down?x=50&y=30"));
    f.engine.touch(TouchPhase::Moved, 1, 200, 180);
    ASSERT_TRUE(frameUntil([&] { return !heardPrefix(server.url("/drag")).empty(); }));
    EXPECT_EQ(heardPrefix(server.url("/drag")), server.url("/drag?x=100&y=80"));
    f.engine.touch(TouchPhase::Ended, 1, 210, 190);
    ASSERT_TRUE(frameUntil([&] { return !heardPrefix(server.url("/up")).empty(); }));
    EXPECT_EQ(heardPrefix(server.url("/up")), server.url("/up?x=110&y=90"));

    // The wheel outside the frame is not the page's; over it, it scrolls the page down.
    EXPECT_FALSE(f.engine.input.wheel(WheelEvent{50, 50, 0, -3}));
    EXPECT_TRUE(f.engine.input.wheel(WheelEvent{300, 300, 0, -3}));
    // The scroll is smooth: its first scroll events may still say 0. It must get past that.
    EXPECT_TRUE(frameUntil([&] {
        return std::any_of(asked.begin(), asked.end(), [&](const std::string& u) {
            return u.rfind(server.url("/scrolled?y="), 0) == 0 && u != server.url("/scrolled?y=0");
        });
    })) << ::testing::PrintToString(asked);
    for (const auto& u : asked) {
        if (u != server.url("/ad")) {
            EXPECT_FALSE(server.asked(u.substr(server.url("").size()))) << u;
        }
    }
}

TEST_F(WebEngineTest, APageThatNeverComesOrCrashesTakesItsViewAwayAndTheGameGoesOn) {
    IN_CHILD_WITH_DISPLAY();
    LogCapture logged;
    http::LoopbackServer silent([](const http::ServerRequest&) {
        std::this_thread::sleep_for(std::chrono::seconds(8));
        return http::ServerResponse{};
    });
    ASSERT_NE(silent.start(), 0);
    struct Case {
        const char* name;
        std::string url;
        const char* logLine;
    };
    server.page("/gone", "no", 404);
    int closedPort = 0;
    {
        http::LoopbackServer gone([](const http::ServerRequest&) { return http::ServerResponse{}; });
        closedPort = gone.start();
    }
    const Case cases[] = {
        {"an error status", server.url("/gone"), "answered 404"},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(closedPort) + "/ad", "did not load: "},
        {"not a web address", "file:///etc/passwd", "cannot load a file address"},
        {"no answer in time", silent.baseUrl() + "/ad", "did not load in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        auto v = open({0, 0, 300, 200}, c.url);
        EXPECT_TRUE(frameUntil([&] { return v->removed(); })) << "still there";
        EXPECT_TRUE(logged.contains(c.logLine)) << ::testing::PrintToString(logged.lines());
        EXPECT_EQ(f.engine.overlay().numChildren(), 0);
    }

    // A page that showed and whose web process dies: its view goes, logged; the next ad works.
    server.page("/ad", "<html><body style='background:#0a0'>ad</body></html>");
    auto v = open({0, 0, 300, 200}, server.url("/ad"));
    waitShown(v);
    logged.clear();
    dynamic_cast<webview::EngineView*>(v.get())->page()->killWebProcess();
    ASSERT_TRUE(frameUntil([&] { return v->removed(); }));
    EXPECT_TRUE(logged.contains("web process of " + server.url("/ad"))) << ::testing::PrintToString(logged.lines());
    frames(200);
    auto next = open({0, 0, 300, 200}, server.url("/ad"));
    waitShown(next);
    EXPECT_TRUE(near(pixel(150, 100), SDL_Color{0, 170, 0, 255})) << str(pixel(150, 100));
    silent.stop();
}

// A page's web process is bounded: one whose script takes memory without end is ended at its
// limit, one whose script never ends is ended once it has not answered for a while. Either way
// its view goes, the log says why, and the next ad shows.
TEST_F(WebEngineTest, APageThatGrowsWithoutBoundOrStopsAnsweringIsRemovedAndTheGameGoesOn) {
    IN_CHILD_WITH_DISPLAY();
    webview::WebViewsOptions bounded;
    bounded.engine.memoryLimitMb = 300;  // well above an ad page, well below the machine
    bounded.engine.memoryPollSeconds = 0.25;
    bounded.engine.answerWithinMs = 1500;
    views = std::make_unique<webview::WebViews>(f.engine, [this] { return canvas ? canvas->renderer : nullptr; }, bounded);
    LogCapture logged;
    struct Case {
        const char* name;
        const char* script;  // run once the page shows
        const char* logLine;
    };
    const Case cases[] = {
        // About 400 MB a second, kept (up to 1 GB, so that a build without the bound fails this
        // test rather than the machine).
        {"memory without end",
         "window.keep = []; setInterval(function () {"
         "  if (keep.length < 128) keep.push(new Array(1 << 20).fill(keep.length)); }, 20);",
         "went past its memory limit"},
        {"an endless script", "setTimeout(function () { for (;;) {} }, 100);", "stopped answering"},
        {"an endless script in a frame of its own",
         "var f = document.createElement('iframe'); f.src = '/spin'; document.body.appendChild(f);",
         "stopped answering"},
    };
    server.page("/ad", "<html><body style='margin:0;background:#0a0'>ad</body></html>");
    server.page("/spin", "<html><body><script>setTimeout(function () { for (;;) {} }, 100)</script></body></html>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        auto v = open({0, 0, 300, 200}, server.url("/ad"));
        waitShown(v);
        dynamic_cast<webview::EngineView*>(v.get())->page()->runScript(c.script);
        ASSERT_TRUE(frameUntil([&] { return v->removed(); }, 30000)) << "still there";
        EXPECT_TRUE(logged.contains(std::string("web process of ") + server.url("/ad") + " " + c.logLine))
            << ::testing::PrintToString(logged.lines());
        EXPECT_EQ(f.engine.overlay().numChildren(), 0);
        frames(200);
        // The game goes on: the next ad comes and paints.
        auto next = open({0, 0, 300, 200}, server.url("/ad"));
        waitShown(next);
        EXPECT_TRUE(near(pixel(150, 100), SDL_Color{0, 170, 0, 255})) << str(pixel(150, 100));
        next->removeSelf();
        frames(100);
    }
}

// A frame is told apart from the page by more than its address: a page that gives a hidden
// frame of its own the address it then sends itself to is still asked about, and refused, it
// stays on its own page.
TEST_F(WebEngineTest, AFrameGivenTheNextAddressDoesNotLetThePageGoThereUnasked) {
    IN_CHILD_WITH_DISPLAY();
    struct Case {
        const char* name;
        const char* script;  // {t} is the address
    };
    const Case cases[] = {
        {"a hidden frame, then location",
         "var f = document.createElement('iframe'); f.style.display = 'none'; f.src = '{t}';"
         "document.body.appendChild(f); setTimeout(function () { location.href = '{t}'; }, 300);"},
        {"a frame in sight, then location.replace",
         "var f = document.createElement('iframe'); f.src = '{t}'; document.body.appendChild(f);"
         "setTimeout(function () { location.replace('{t}'); }, 300);"},
        {"a frame moved to it just before",
         "var f = document.createElement('iframe'); f.src = 'about:blank'; document.body.appendChild(f);"
         "setTimeout(function () { f.src = '{t}'; location.href = '{t}'; }, 300);"},
        {"a form sent to it",
         "var f = document.createElement('iframe'); f.src = '{t}'; document.body.appendChild(f);"
         "var form = document.createElement('form'); form.action = '{t}'; document.body.appendChild(form);"
         "setTimeout(function () { form.submit(); }, 300);"},
    };
    allow = [this](const std::string& u) { return u.rfind(server.url("/ad"), 0) == 0; };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/ad" + std::to_string(n), target = "/elsewhere" + std::to_string(n);
        ++n;
        std::string script = c.script;
        for (std::size_t at; (at = script.find("{t}")) != std::string::npos;) script.replace(at, 3, server.url(target));
        server.page(path, "<html><body style='margin:0'><script>" + script + "</script></body></html>");
        server.page(target, "<html><body style='background:#c00'>not the ad</body></html>");
        asked.clear();
        auto v = open({0, 0, 400, 300}, server.url(path));
        waitShown(v);
        ASSERT_TRUE(frameUntil([&] { return heard(server.url(target)) || heard(server.url(target) + "?"); }))
            << "the page went on unasked; heard " << ::testing::PrintToString(asked) << ", showing " << v->currentUrl();
        frames(500);
        EXPECT_EQ(v->currentUrl(), server.url(path));
        EXPECT_FALSE(v->removed());
        v->removeSelf();
    }

    // Allowed, the same page does go there: only the decision was missing.
    allow = [](const std::string&) { return true; };
    auto w = open({0, 0, 400, 300}, server.url("/ad0"));
    ASSERT_TRUE(frameUntil([&] { return w->currentUrl() == server.url("/elsewhere0"); })) << w->currentUrl();
}

// The shipped house ads in the engine: each page paints, moves by its CSS animation, and its
// close button goes to the close address.
TEST_F(WebEngineTest, TheShippedHouseAdsPaintAnimateAndCloseThemselves) {
    IN_CHILD_WITH_DISPLAY();
    window(1136, 640);
    adserver::AdServer ads({fs::path(QH_SOURCE_DIR) / "assets/ads", "", ""});
    ASSERT_NE(ads.start(), 0);
    allow = [](const std::string& u) { return u.rfind("http", 0) == 0; };
    const SDL_Color stage = pixel(568, 320);
    struct Case {
        const char* id;
        webview::Frame frame;
    };
    const Case cases[] = {{"banner1", {0, 640 - 1136 * 0.171875, 1136, 1136 * 0.171875}},
                          {"html1", {0, 0, 1136, 640}},
                          {"cube1", {0, 0, 1136, 640}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        asked.clear();
        auto v = open(c.frame, ads.baseUrl() + "ads/" + c.id + "/");
        waitShown(v);
        auto* e = dynamic_cast<webview::EngineView*>(v.get());
        const SDL_Color mid = pixel(static_cast<int>(c.frame.left + c.frame.width / 2),
                                    static_cast<int>(c.frame.top + c.frame.height / 2));
        EXPECT_FALSE(near(mid, stage, 10)) << "nothing painted: " << str(mid);
        const int copies = e->framesCopied();
        frames(600);
        EXPECT_GE(e->framesCopied() - copies, 5) << "the page does not move";
        e->page()->runScript("document.querySelector('a.close').click()");
        EXPECT_TRUE(frameUntil([&] { return heard("quillhaven-ad:close"); })) << ::testing::PrintToString(asked);
        v->removeSelf();
    }
}

// The whole ad path with the real engine: the ad client, our ad server, the close address.
class WebEngineAdsTest : public AdsTest {
protected:
    void useEngine() {
        clouds->setViewMaker([this](webview::PageViewServices svc, webview::Frame frame, webview::ShouldLoad s) {
            return views.make(std::move(svc), frame, std::move(s));
        });
    }
    template <class Pred>
    bool frameUntil(Pred pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            http.poll();
            f.engine.advance(16);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return false;
    }
    webview::WebViews views{f.engine, [] { return std::shared_ptr<SDL_Renderer>(); }};
};

TEST_F(WebEngineAdsTest, ScriptGoingToTheCloseAddressClosesTheAdAndAStoreLinkLeavesThroughTheSystem) {
    IN_CHILD_WITH_DISPLAY();
    AdLine a;
    a.type = "HTML5 Ad";
    a.width = "960";
    a.height = "640";
    serve(a, "",
          "<html><body><script>setTimeout(function(){ location.href = 'quillhaven-ad:close'; }, 300)</script>"
          "</body></html>");
    startServer();
    useEngine();
    showAd();
    ASSERT_EQ(clouds->adViews().size(), 1u);
    auto v = clouds->adViews().front();
    ASSERT_NE(dynamic_cast<webview::EngineView*>(v.get()), nullptr) << views.choice();
    ASSERT_TRUE(frameUntil([&] { return clouds->adViews().empty(); })) << "the page's script did not close it";
    EXPECT_TRUE(v->removed());
    EXPECT_EQ(v->reported.back(), kClose);

    // A store link tapped on the page goes out through the system, not into the view.
    serve(a, "",
          "<html><body style='margin:0'><a href='market://details?id=x' style='display:block;width:100%;"
          "height:640px;background:#c00'></a></body></html>");
    showAd();
    ASSERT_EQ(clouds->adViews().size(), 1u);
    auto w = clouds->adViews().front();
    ASSERT_TRUE(frameUntil([&] { return !w->currentUrl().empty(); }));
    f.engine.advance(1100);  // slid into sight
    tap(480, 320);
    ASSERT_TRUE(frameUntil([&] { return f.system.openedUrls.size() == 1; }));
    EXPECT_EQ(f.system.openedUrls.front(), "market://details?id=x");
    EXPECT_TRUE(clouds->marketloaded());
}

// A page sends the player out of the game (to the store, or anywhere when the ad's target is
// _blank) only within a second of the player's own tap on it: by script alone, or long after a
// tap, the address is heard and refused, and the ad stays.
TEST_F(WebEngineAdsTest, APageLeavesForTheBrowserOnlyJustAfterAPlayersTap) {
    IN_CHILD_WITH_DISPLAY();
    LogCapture logged;
    const std::string box =
        "style='position:absolute;left:0;top:0;width:960px;height:640px;display:block;background:#c00'";
    struct Case {
        const char* name;
        const char* target;  // the description's
        std::string body;    // {away} is the address it leaves for
        bool tapped;         // the player taps the middle of the page
        bool opens;
    };
    const Case cases[] = {
        {"a store address by script", "_self", "<script>setTimeout(function(){ location.href = '{away}'; }, 300)</script>",
         false, false},
        {"a store address by window.open", "_self", "<script>setTimeout(function(){ window.open('{away}'); }, 300)</script>",
         false, false},
        {"any address with _blank, by script", "_blank",
         "<script>setTimeout(function(){ location.href = '{away}'; }, 300)</script>", false, false},
        {"a tap, then the script 1.5 s later", "_self",
         "<a href='#' onclick=\"setTimeout(function(){ location.href = '{away}'; }, 1500); return false\" " + box +
             "></a>",
         true, false},
        // (The last: an address that leaves holds back the next for a while.)
        {"a tapped link with _blank", "_blank", "<a href='{away}' " + box + "></a>", true, true},
    };
    startServer();
    useEngine();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        f.system.openedUrls.clear();
        AdLine a;
        a.type = "HTML5 Ad";
        a.width = "960";
        a.height = "640";
        a.id = "leave" + std::to_string(n);
        a.target = c.target;
        const std::string away = std::string(c.target) == "_blank" ? server->baseUrl() + "elsewhere" + std::to_string(n)
                                                                   : "market://details?id=away" + std::to_string(n);
        ++n;
        std::string body = c.body;
        for (std::size_t at; (at = body.find("{away}")) != std::string::npos;) body.replace(at, 6, away);
        serve(a, "", "<html><body style='margin:0'>" + body + "</body></html>");
        showAd();
        ASSERT_EQ(clouds->adViews().size(), 1u);
        auto v = clouds->adViews().front();
        ASSERT_TRUE(frameUntil([&] { return !v->currentUrl().empty(); }));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
        frameUntil([&] { return std::chrono::steady_clock::now() > end; });  // slid into sight
        if (c.tapped) tap(480, 320);
        ASSERT_TRUE(frameUntil([&] { return std::find(v->reported.begin(), v->reported.end(), away) != v->reported.end(); }))
            << ::testing::PrintToString(v->reported);
        if (c.opens) {
            EXPECT_EQ(f.system.openedUrls, std::vector<std::string>{away});
        } else {
            EXPECT_TRUE(f.system.openedUrls.empty()) << ::testing::PrintToString(f.system.openedUrls);
            EXPECT_TRUE(logged.contains("ads: the page asked to leave for " + away + " without a tap of the player's"))
                << ::testing::PrintToString(logged.lines());
            EXPECT_FALSE(v->removed());
            EXPECT_FALSE(clouds->marketloaded());
        }
        v->removeSelf();
    }
}

// Escape and the close link close an ad at once whatever its script does: stuck in an endless
// loop, or keeping its own close link from working.
TEST_F(WebEngineAdsTest, EscapeAndTheCloseLinkCloseAnAdWhateverItsScriptDoes) {
    IN_CHILD_WITH_DISPLAY();
    struct Case {
        const char* name;
        const char* script;  // run once the page has shown where its close link is
        bool byEscape;
        int density = 1;  // output pixels a content unit
    };
    const char* endless = "setTimeout(function () { for (;;) {} }, 0);";
    const char* deaf = "document.querySelector('a.close').onclick = function (e) { e.preventDefault(); return false; };";
    const Case cases[] = {
        {"endless script, Escape", endless, true},
        {"endless script, the close link", endless, false},
        {"a close link kept from working, Escape", deaf, true},
        {"a close link kept from working, the close link", deaf, false},
        {"endless script, the close link on a 2x screen", endless, false, 2},
    };
    startServer();
    useEngine();
    std::vector<std::string> keysBelow;
    f.engine.input.addKeyListener([&](const KeyEvent& e) {
        keysBelow.push_back(e.keyName);
        return true;
    });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.engine.setWindowSize(1136 * c.density, 640 * c.density);
        AdLine a;
        a.type = "HTML5 Ad";
        a.width = "960";
        a.height = "640";
        a.id = "close" + std::to_string(n++);
        serve(a, "",
              "<html><body style='margin:0;background:#08f'>"
              "<a class=close href='quillhaven-ad:close' style='position:absolute;left:1000px;top:20px;width:60px;"
              "height:60px;display:block;background:#fff'></a></body></html>");
        showAd();
        ASSERT_EQ(clouds->adViews().size(), 1u);
        auto v = clouds->adViews().front();
        auto* e = dynamic_cast<webview::EngineView*>(v.get());
        ASSERT_NE(e, nullptr) << views.choice();
        // The page has told where its close link is, in the page's pixels.
        ASSERT_TRUE(frameUntil([&] { return e->page() && !e->page()->linkAreas().empty(); }));
        const webengine::Rect r = e->page()->linkAreas().front();
        EXPECT_EQ(r.x, 1000 * c.density);
        EXPECT_EQ(r.width, 60 * c.density);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
        frameUntil([&] { return std::chrono::steady_clock::now() > end; });  // slid into sight
        e->page()->runScript(c.script);
        const auto ran = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        frameUntil([&] { return std::chrono::steady_clock::now() > ran; });
        keysBelow.clear();
        if (c.byEscape) {
            f.engine.key(KeyEvent{"back", true});
            EXPECT_TRUE(clouds->adViews().empty()) << "Escape left the ad";
            f.engine.key(KeyEvent{"back", false});
        } else {
            // The whole-screen ad's frame starts at the letter-box band's edge.
            const double x = v->frame().left + (r.x + r.width / 2.0) / c.density;
            const double y = v->frame().top + (r.y + r.height / 2.0) / c.density;
            tap(x, y);
            EXPECT_TRUE(clouds->adViews().empty()) << "the close link did not close the ad";
            EXPECT_EQ(v->reported.back(), kClose);
        }
        EXPECT_TRUE(v->removed());
        EXPECT_TRUE(keysBelow.empty()) << "the game under the ad heard " << ::testing::PrintToString(keysBelow);
        // With the ad gone, keys are the game's again.
        f.engine.key(KeyEvent{"back", true});
        EXPECT_EQ(keysBelow, std::vector<std::string>{"back"});
    }
}

// --- The choice, without a display: no test here starts the engine.

TEST(HouseAdPages, EachShippedPageStillReadsInOurOwnViewAsPicturesWithTheirLinks) {
    EngineFixture f;
    f.engine.setWindowSize(1136, 640);
    adserver::AdServer ads({fs::path(QH_SOURCE_DIR) / "assets/ads", "", ""});
    ASSERT_NE(ads.start(), 0);
    http::HttpClient client;
    http::AsyncHttp http{client};
    TempDir tmp;
    SdlSheetLoader sheets{""};
    struct Case {
        const char* id;
        const char* link;
    };
    const Case cases[] = {{"banner1", "market://details?id=com.orrowick.henhop"},
                          {"html1", "market://details?id=com.orrowick.henhop"},
                          {"cube1", "https://play.google.com/store/apps/details?id=com.orrowick.henhop3d"},
                          {"push1", "market://details?id=com.orrowick.henhop"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ads::PictureDecoder pictures{sheets, tmp.path.string()};
        webview::PageViewServices svc{f.engine, http, pictures.decoder()};
        auto v = webview::PageView::create(svc, {0, 0, 1136, 640}, nullptr);
        v->request(ads.baseUrl() + "ads/" + c.id + "/");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The pictures decode on worker threads: those are waited for too.
        while ((v->loading() || v->picturesPending() > 0 || pictures.pending() > 0) &&
               std::chrono::steady_clock::now() < end) {
            if (http.pending() > 0) http.waitForAnswer(std::chrono::milliseconds(20));
            http.poll();
            if (pictures.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(v->links().size(), 2u);
        EXPECT_EQ(v->links()[0].url, c.link);
        EXPECT_EQ(v->links()[1].url, "quillhaven-ad:close");
        EXPECT_EQ(v->picturesShown(), 2);
        v->removeSelf();
    }
}

TEST(WebViewChoice, OurOwnPageViewWhenTheEngineCannotStartChosenOnceAndLogged) {
    EngineFixture f;
    http::HttpClient client;
    http::AsyncHttp http{client};
    struct Case {
        const char* name;
        webview::WebViewsOptions options;
        std::vector<std::pair<const char*, const char*>> env;
        const char* logLine;
    };
    webview::WebViewsOptions off;
    off.kind = webview::WebViewsOptions::Kind::PageView;
    webview::WebViewsOptions missing;
    missing.modulePath = "/nonexistent/quillhaven-webkit.so";
    const webview::WebViewsOptions automatic;
    const std::vector<Case> cases = {
        {"switched off", off, {}, "ad pages drawn by our own page view (the web engine is not used"},
#ifdef QH_WITH_WEBKIT
        {"no module", missing, {}, "WebKitGTK cannot start (/nonexistent/quillhaven-webkit.so"},
#if !defined(__SANITIZE_ADDRESS__)
        // The real module on a display that is not there. (Not in the sanitizer build: this loads
        // WebKitGTK and GTK into the test process, whose lasting allocations the leak checker
        // reports at exit.)
        {"no display", automatic, {{"GDK_BACKEND", "x11"}, {"DISPLAY", ":59999"}}, "WebKitGTK cannot start (GTK found no display)"},
#endif
#else
        {"not built", missing, {}, "built without WebKitGTK"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name, value));
        LogCapture logged;
        webview::WebViews views(f.engine, [] { return std::shared_ptr<SDL_Renderer>(); }, c.options);
        EXPECT_FALSE(views.chosen());  // nothing happens before the first view
        EXPECT_TRUE(logged.lines().empty());
        webview::PageViewServices svc{f.engine, http, nullptr};
        auto first = views.make(svc, {0, 0, 100, 100}, nullptr);
        auto second = views.make(svc, {0, 0, 100, 100}, nullptr);
        EXPECT_NE(dynamic_cast<webview::PageView*>(first.get()), nullptr);
        EXPECT_NE(dynamic_cast<webview::PageView*>(second.get()), nullptr);
        EXPECT_FALSE(views.usingEngine());
        int lines = 0;
        for (const auto& l : logged.lines()) lines += l.find("web view: ") == 0 && l.find("page view") != std::string::npos;
        EXPECT_EQ(lines, 1) << ::testing::PrintToString(logged.lines());  // chosen once, for the run
        EXPECT_TRUE(logged.contains(c.logLine)) << ::testing::PrintToString(logged.lines());
        first->removeSelf();
        second->removeSelf();
    }
}

}  // namespace
}  // namespace qh::test
