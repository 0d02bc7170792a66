// The local ad server: the three paths from its folder, descriptions in turn, its own address
// written into them, and nothing outside the folder whatever the path.

#include <gtest/gtest.h>

#include <set>

#include "ads_fixture.h"
#include "services/http/httpClient.h"

namespace qh::test {
namespace {

// Runs a real ad server on loopback and checks its answers over HTTP. The fixture fills a fresh
// folder with a decision, descriptions, one page and a file outside the pages; a test then starts
// a server on that folder and fetches paths through get. Server state carries over between
// requests, because descriptions are handed out in turn, so the order of calls matters. The last
// test leaves the fixture aside and walks the shipped assets, following each description to its
// page and picture.
class AdServerTest : public ::testing::Test {
protected:
    AdServerTest() : dir(freshFolder("server")) {
        // Padding and a second line, so the expected answer "orrowick" shows that only the trimmed
        // first line counts.
        writeFile(dir / "decision", "  orrowick  \nignored\n");
        writeFile(dir / "descriptions" / "a.html", "<a href=\"{{base}}ads/x/\">A</a>");
        writeFile(dir / "descriptions" / "b.html", "B");
        // Not .html, so it must stay out of the turn: the third request has to come back to
        // a.html.
        writeFile(dir / "descriptions" / "notes.txt", "not a description");
        writeFile(dir / "pages" / "x" / "index.html", "<img src=\"{{base}}ads/x/p.png\">");
        writeFile(dir / "pages" / "x" / "p.png", "\x89PNG");
        writeFile(dir / "secret.txt", "outside the pages");
    }
    ~AdServerTest() override {
        // The error_code overload reports failure without throwing, which would end the program
        // from a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    http::Response get(adserver::AdServer& s, const std::string& path) {
        http::Request r;
        // baseUrl ends in a slash, so paths are given without a leading one.
        r.url = s.baseUrl() + path;
        return client.perform(r);
    }
    fs::path dir;
    http::HttpClient client;
};

TEST_F(AdServerTest, ServesTheThreePathsFromItsFolder) {
    adserver::AdServer s({dir, "", ""});
    ASSERT_NE(s.start(), 0);
    EXPECT_EQ(get(s, "addecision/3/").body, "orrowick");
    EXPECT_EQ(get(s, "adcountrynetwork/3/").body, "<a href=\"" + s.baseUrl() + "ads/x/\">A</a>");
    EXPECT_EQ(get(s, "adcountrynetwork/3/").body, "B");
    EXPECT_EQ(get(s, "adcountrynetwork/3/").body.substr(0, 2), "<a");  // round again
    const http::Response page = get(s, "ads/x/");
    EXPECT_EQ(page.body, "<img src=\"" + s.baseUrl() + "ads/x/p.png\">");
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    const http::Response pic = get(s, "ads/x/p.png");
    EXPECT_EQ(pic.body, "\x89PNG");
    EXPECT_EQ(pic.header("Content-Type"), "image/png");

    // A set decision wins over the file, and "b" pins b.html, so two requests in a row both give
    // B.
    adserver::AdServer fixed({dir, "partner", "b"});
    ASSERT_NE(fixed.start(), 0);
    EXPECT_EQ(get(fixed, "addecision/3/").body, "partner");
    EXPECT_EQ(get(fixed, "adcountrynetwork/3/").body, "B");
    EXPECT_EQ(get(fixed, "adcountrynetwork/3/").body, "B");
}

TEST_F(AdServerTest, NothingOutsideThePagesCanBeAskedFor) {
    adserver::AdServer s({dir, "", ""});
    ASSERT_NE(s.start(), 0);
    // From pages/x, two steps up reach the folder holding secret.txt; %2e%2e is ".."
    // percent-encoded.
    const char* paths[] = {"ads/x/../../secret.txt", "ads/../secret.txt", "ads/x/%2e%2e/index.html",
                           "ads/.hidden/", "ads/x/.p.png", "addecision/3/extra/", "addecision/three/",
                           "adcountrynetwork/-1/", "ads/x/index.html/more", "", "secret.txt"};
    for (const char* p : paths) {
        const http::Response r = get(s, p);
        EXPECT_EQ(r.status, 404) << p;
        EXPECT_EQ(r.body.find("outside"), std::string::npos) << p;
    }
    // Handed straight to the server with a path that GET accepts, so the 405 can only come from
    // the method.
    http::ServerRequest post;
    post.method = "POST";
    post.path = "/addecision/3/";
    EXPECT_EQ(s.handle(post).status, 405);
}

TEST(AdServerAssets, EveryShippedDescriptionReadsAndItsPagesPicturesAreThere) {
    adserver::AdServer s({fs::path(QH_SOURCE_DIR) / "assets/ads", "", ""});
    ASSERT_NE(s.start(), 0);
    http::HttpClient client;
    std::set<std::string> types;
    for (std::size_t i = 0; i < s.descriptions().size(); ++i) {
        http::Request r;
        // One request per pass keeps the server's turn in step with i, so the failure message
        // names the right description.
        r.url = s.baseUrl() + "adcountrynetwork/3/";
        const auto ad = ads::readDescription(client.perform(r).body);
        ASSERT_TRUE(ad) << s.descriptions()[i];
        types.insert(ad->ad_type);
        r.url = s.baseUrl() + "ads/" + ad->ad_id + "/";
        const http::Response page = client.perform(r);
        ASSERT_TRUE(page.ok()) << ad->ad_id;
        EXPECT_NE(page.body.find("quillhaven-ad:close"), std::string::npos) << ad->ad_id;
        r.url += ad->ad_type == "Banner" ? "banner.png" : "ad.png";
        EXPECT_TRUE(ads::looksLikePicture(client.perform(r).body)) << ad->ad_id;
    }
    // A set, so several descriptions may share a type, but a missing or additional type fails.
    EXPECT_EQ(types, (std::set<std::string>{"Banner", "HTML5 Ad", "3d ad", "Push Ad"}));
}

}  // namespace
}  // namespace qh::test
