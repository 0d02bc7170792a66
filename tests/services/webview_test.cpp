// Our web view against a loopback server: every address goes to the handler before it loads
// (redirects too), only web pages load, pictures come from the server and links become tap
// areas where the page put them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/core_fixture.h"
#include "services/http/loopbackServer.h"
#include "services/webview/pageView.h"

namespace qh::webview {
namespace {

// Any non-empty body "decodes" to a sheet, at once: the layout is what these tests look at.
void fakeDecode(const std::string& bytes, std::function<void(SheetPtr)> done) {
    // Only the exact body PICTURE gives a sheet. Other bytes report null through the same
    // callback, before this function returns.
    if (bytes != "PICTURE") return done(nullptr);
    auto s = std::make_shared<Sheet>();
    s->atlas = Atlas::single("pic", 10, 10);
    done(s);
}

// Joins a loopback server, an HTTP client and an engine for each test. The server's handler writes
// paths_ while the test reads it, so both sides go through m_.
class PageViewTest : public ::testing::Test {
protected:
    PageViewTest() {
        port_ = server_.start();
        base_ = server_.baseUrl();
    }
    // Answers by path alone and records the path first, so refused and unknown addresses count as
    // asked for too. A path not listed here, such as /gone or /ad/broken.png, gets a 404.
    http::ServerResponse onRequest(const http::ServerRequest& r) {
        {
            std::lock_guard<std::mutex> lock(m_);
            paths_.push_back(r.path);
        }
        http::ServerResponse out;
        if (r.path == "/ad/") {
            // The references are relative on purpose: from /ad/, "next/" becomes /ad/next/ and
            // "p.png" becomes /ad/p.png, while "/p.png" starts at the root.
            out.body =
                "<body width=\"200\" height=\"100\"><a href=\"next/\" target=\"_blank\"><img src=\"p.png\" x=\"0\" "
                "y=\"0\" width=\"100\" height=\"100\"></a><a href=\"market://details?id=x\"><img src=\"/p.png\" "
                "x=\"100\" y=\"0\" width=\"100\" height=\"100\"></a><img src=\"broken.png\"><img "
                "src=\"file:///etc/passwd\"></body>";
        } else if (r.path == "/moved") {
            out.status = 302;
            // The redirect target has no host, so the view has to resolve it against the address
            // that sent it.
            out.headers.push_back({"Location", "/ad/"});
        } else if (r.path == "/loop") {
            out.status = 302;
            out.headers.push_back({"Location", "/loop"});
        } else if (r.path == "/p.png" || r.path == "/ad/p.png") {
            out.body = "PICTURE";
        } else if (r.path == "/twice/") {
            out.body = "<body width=\"200\" height=\"100\"><img src=\"/p.png\" x=\"0\" y=\"0\" width=\"100\" "
                       "height=\"100\"><img src=\"/p.png\" x=\"100\" y=\"0\" width=\"100\" height=\"100\"></body>";
        } else if (r.path == "/ad/next/") {
            out.body = "<p>next";
        } else {
            out.status = 404;
        }
        return out;
    }
    std::vector<std::string> paths() {
        std::lock_guard<std::mutex> lock(m_);
        return paths_;
    }
    // An answer may start further requests, as a redirect or a page with pictures does, so
    // pending() is read again after each poll. After 30 seconds it returns without failing, and
    // the checks that follow show what is missing.
    void settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (http_.pending() > 0 && std::chrono::steady_clock::now() < end) {
            http_.waitForAnswer(std::chrono::milliseconds(100));
            http_.poll();
        }
    }
    std::shared_ptr<PageView> view(Frame frame, std::function<bool(const std::string&)> handler) {
        return PageView::create(PageViewServices{f.engine, http_, fakeDecode}, frame, std::move(handler));
    }

    test::EngineFixture f;
    http::LoopbackServer server_{[this](const http::ServerRequest& r) { return onRequest(r); }};
    int port_ = 0;
    std::string base_;
    std::mutex m_;
    std::vector<std::string> paths_;
    http::HttpClient client_;
    // Built from client_, so it has to be declared after it.
    http::AsyncHttp http_{client_};
};

TEST_F(PageViewTest, DrawsThePicturesWhereThePagePutsThemAndTapsFollowTheirLinks) {
    std::vector<std::string> asked;
    auto v = view(Frame{0, 100, 400, 400}, [&](const std::string& url) {
        asked.push_back(url);
        return url.find("market:") == std::string::npos;
    });
    v->request(base_ + "/ad/");
    settle();
    EXPECT_EQ(v->currentUrl(), base_ + "/ad/");
    EXPECT_EQ(v->picturesShown(), 2);  // a 404 and a file: address are no pictures
    // A 200 x 100 page in a 400 x 400 frame: twice its size, centred on (200, 300).
    ASSERT_EQ(v->links().size(), 2u);
    EXPECT_EQ(v->links()[0].url, base_ + "/ad/next/");
    EXPECT_EQ(v->links()[0].target, "_blank");
    // The scale is the smaller of 400/200 and 400/100, so 2, and areas are measured from the
    // frame's centre. The first picture's left edge, page x 0, is 100 left of the page's middle,
    // which gives -200.
    EXPECT_DOUBLE_EQ(v->links()[0].area.xMin, -200);
    EXPECT_DOUBLE_EQ(v->links()[0].area.yMin, -100);
    // The second picture spans page x 100 to 200, so 0 to 200 from the centre. The touch at x 300
    // below is 100 from the centre and lands here; the later one at x 100 is -100 and lands in the
    // first link.
    EXPECT_DOUBLE_EQ(v->links()[1].area.xMax, 200);
    EXPECT_FALSE(v->tapAt(200, 150));  // above the page, inside the frame: no link

    // The store link is asked about and stopped; the page stays.
    f.engine.touch(TouchPhase::Began, 1, 300, 300);
    f.engine.touch(TouchPhase::Ended, 1, 300, 300);
    settle();
    EXPECT_EQ(asked.back(), "market://details?id=x");
    EXPECT_EQ(v->currentUrl(), base_ + "/ad/");
    // The other link loads the next page in the view.
    f.engine.touch(TouchPhase::Began, 1, 100, 300);
    f.engine.touch(TouchPhase::Ended, 1, 100, 300);
    settle();
    EXPECT_EQ(v->currentUrl(), base_ + "/ad/next/");
    EXPECT_EQ(v->picturesShown(), 0);
    // Pages that were shown, in order. The refused market: address was asked about but is not
    // among them.
    EXPECT_EQ(v->loaded, (std::vector<std::string>{base_ + "/ad/", base_ + "/ad/next/"}));
    const auto p = paths();
    EXPECT_EQ(std::count(p.begin(), p.end(), "/etc/passwd"), 0);
}

TEST_F(PageViewTest, EveryAddressIsAskedAboutBeforeItLoadsRedirectsIncluded) {
    // reported is what the view announces, in order; shown is the page it ends on, empty when none
    // loaded.
    struct Case {
        std::string first;
        bool allow;
        std::vector<std::string> reported;
        std::string shown;
    };
    // An allowed address can still fail to load: the handler says yes to javascript: and
    // quillhaven-ad:, yet no page shows. The loop is reported once for the first address and once
    // for each of the kMaxRedirects redirects followed.
    const std::vector<Case> cases = {
        {base_ + "/moved", true, {base_ + "/moved", base_ + "/ad/"}, base_ + "/ad/"},
        {base_ + "/ad/", false, {base_ + "/ad/"}, ""},
        {"javascript:alert(1)", true, {"javascript:alert(1)"}, ""},
        {"quillhaven-ad:close", true, {"quillhaven-ad:close"}, ""},
        {base_ + "/loop", true, std::vector<std::string>(PageView::kMaxRedirects + 1, base_ + "/loop"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // The server and its list of paths are shared by all the cases, so only growth since this
        // point counts.
        const std::size_t before = paths().size();
        auto v = view(Frame{0, 0, 960, 640}, [&](const std::string&) { return c.allow; });
        v->request(c.first);
        settle();
        EXPECT_EQ(v->reported, c.reported);
        EXPECT_EQ(v->currentUrl(), c.shown);
        if (!c.allow) {
            EXPECT_EQ(paths().size(), before);  // stopped before anything went out
        }
    }
}

TEST_F(PageViewTest, AFirstPageThatNeverComesTakesTheViewAway) {
    int closedPort = 0;
    {
        // Started only to learn a port number. The server is gone at the end of this block, so a
        // connection to that port should find nobody listening.
        http::LoopbackServer gone([](const http::ServerRequest&) { return http::ServerResponse{}; });
        closedPort = gone.start();
    }
    // Four ways to fail: a 404, too many redirects, a scheme that is no web page, and no server at
    // all.
    const std::string firsts[] = {base_ + "/gone", base_ + "/loop", "javascript:alert(1)",
                                  "http://127.0.0.1:" + std::to_string(closedPort) + "/"};
    for (const std::string& first : firsts) {
        SCOPED_TRACE(first);
        auto v = view(Frame{0, 0, 960, 640}, [](const std::string&) { return true; });
        v->request(first);
        settle();
        EXPECT_TRUE(v->removed());
        EXPECT_EQ(f.engine.overlay().numChildren(), 0);
    }

    // Once a page shows, a failing address after it leaves that page as it was.
    auto v = view(Frame{0, 0, 960, 640}, [](const std::string&) { return true; });
    v->request(base_ + "/twice/");
    settle();
    ASSERT_EQ(v->currentUrl(), base_ + "/twice/");
    v->request(base_ + "/gone");
    settle();
    EXPECT_FALSE(v->removed());
    EXPECT_EQ(v->currentUrl(), base_ + "/twice/");
    EXPECT_EQ(f.engine.overlay().numChildren(), 1);
    // Its one picture, used twice, was fetched once and drawn in both places.
    EXPECT_EQ(v->picturesShown(), 2);
    const auto asked = paths();
    // The list covers the whole test, and none of the earlier addresses leads to a page with this
    // picture, so the one fetch belongs to /twice/.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/p.png"), 1);
}

TEST_F(PageViewTest, RemovedViewDropsWhatItWasFetching) {
    auto v = view(Frame{0, 0, 960, 640}, nullptr);
    v->request(base_ + "/ad/");
    // No settle() before this, so the answer has not been handled yet when the view goes.
    v->removeSelf();
    settle();
    EXPECT_TRUE(v->removed());
    EXPECT_EQ(v->currentUrl(), "");
    EXPECT_EQ(f.engine.overlay().numChildren(), 0);
    // A handler that removes its own view while being asked stops the load there.
    std::shared_ptr<PageView> self;
    // The lambda captures self by reference, so self must be assigned before request() makes the
    // handler run.
    self = view(Frame{0, 0, 960, 640}, [&](const std::string&) {
        self->removeSelf();
        // Says yes, so it is the removal and not a refusal that stops the load.
        return true;
    });
    self->request(base_ + "/ad/");
    EXPECT_FALSE(self->loading());
    EXPECT_TRUE(self->loaded.empty());
}

TEST(PageViewUrls, LinksResolveAgainstThePageAndSchemesAreRead) {
    struct Case {
        const char* base;
        const char* ref;
        const char* resolved;
    };
    // The reference replaces what follows the last slash of the base's path. A base without a path
    // gets a slash, and a slash inside the query does not count: /x/?q=a/b with p.png gives
    // /x/p.png.
    const Case cases[] = {
        {"http://h:1/ads/7/", "pic.png", "http://h:1/ads/7/pic.png"},
        {"http://h:1/ads/7/index.html", "pic.png", "http://h:1/ads/7/pic.png"},
        {"http://h:1/ads/7/", "/top.png", "http://h:1/top.png"},
        {"http://h:1", "a", "http://h:1/a"},
        {"https://h/x/", "//cdn/p.png", "https://cdn/p.png"},
        {"http://h/x/?q=a/b", "p.png", "http://h/x/p.png"},
        {"http://h/x/", "market://details?id=1", "market://details?id=1"},
        {"http://h/x/", "quillhaven-ad:close", "quillhaven-ad:close"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveUrl(c.base, c.ref), c.resolved) << c.base << " + " << c.ref;
    EXPECT_EQ(schemeOf("HTTPS://x"), "https");
    EXPECT_EQ(schemeOf("market://d"), "market");
    EXPECT_EQ(schemeOf("pic.png"), "");
    // The colon comes after a slash, so it belongs to a path and ends no scheme.
    EXPECT_EQ(schemeOf("a/b:c"), "");
}

}  // namespace
}  // namespace qh::webview
