#pragma once
// The ad client against our local ad server over loopback, on a 1136 x 640 screen (wider than
// the content area, so the letter-box bands count). Each test writes the few descriptions and
// pages it needs into a folder of its own; the pictures are the real close button.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ads/adStack.h"
#include "ads/clouds.h"
#include "engine/core/core_fixture.h"
#include "engine/sdl/sdlSheets.h"
#include "tools/adserver/adServer.h"

namespace qh::test {

namespace fs = std::filesystem;

inline fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() /
                         ("qh-ads-" + name + "-" + std::to_string(::getpid()) + "-" +
                          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    return dir;
}

inline void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

struct AdLine {
    std::string type = "Banner";
    std::string width = "640", height = "110";
    std::string id = "b1";
    std::string link = "market://details?id=com.example.game";
    std::string target = "_self";
    std::string image = "{{base}}ads/b1/pic.png";
};

// A description as the ad server writes them; drop lets a test leave one element out.
inline std::string description(const AdLine& a, const std::string& drop = "") {
    std::string s = "<html><body>\n";
    if (drop != "type") s += "<div id=\"type\">" + a.type + "</div>\n";
    if (drop != "width") s += "<div id=\"width\">" + a.width + "</div>\n";
    if (drop != "height") s += "<div id=\"height\">" + a.height + "</div>\n";
    if (drop != "ad_id") s += "<div id=\"ad_id\">" + a.id + "</div>\n";
    if (drop != "country") s += "<div id=\"country\">PL</div>\n";
    const std::string img = drop == "img" ? "" : "<img src=\"" + a.image + "\">";
    if (drop != "a")
        s += "<a href=\"" + a.link + "\" target=\"" + a.target + "\">" + img + "</a>\n";
    else
        s += img + "\n";
    return s + "</body></html>\n";
}

// An ad page: the whole page one picture with the ad's link, and a close button at the top right.
inline std::string adPage(const std::string& link, double w, double h, const std::string& closeUrl) {
    const std::string ws = std::to_string(static_cast<int>(w)), hs = std::to_string(static_cast<int>(h));
    return "<html><body width=\"" + ws + "\" height=\"" + hs + "\">\n<a href=\"" + link +
           "\"><img src=\"pic.png\" x=\"0\" y=\"0\" width=\"" + ws + "\" height=\"" + hs + "\"></a>\n<a href=\"" +
           closeUrl + "\"><img src=\"pic.png\" x=\"" + std::to_string(static_cast<int>(w) - 40) +
           "\" y=\"0\" width=\"40\" height=\"40\"></a>\n</body></html>\n";
}

class AdsTest : public ::testing::Test {
protected:
    static constexpr const char* kClose = "quillhaven-ad:close";

    AdsTest() : dir_(freshFolder("client")) {
        f.engine.setWindowSize(1136, 640);
        writeFile(dir_ / "decision", "orrowick\n");
    }
    ~AdsTest() override {
        clouds.reset();
        server.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // One description, and the page of its ad with the picture.
    void serve(const AdLine& a, const std::string& drop = "", const std::string& page = "") {
        writeFile(dir_ / "descriptions" / "ad.html", description(a, drop));
        writeFile(dir_ / "pages" / a.id / "index.html",
                  page.empty() ? adPage(a.link, std::strtod(a.width.c_str(), nullptr), std::strtod(a.height.c_str(), nullptr), kClose)
                               : page);
        fs::copy_file(fs::path(QH_SOURCE_DIR) / "assets/ads/pages/banner1/close.png", dir_ / "pages" / a.id / "pic.png",
                      fs::copy_options::overwrite_existing);
    }
    void startServer(const std::string& decision = "") {
        server = std::make_unique<adserver::AdServer>(adserver::AdServerOptions{dir_, decision, ""});
        ASSERT_NE(server->start(), 0);
        makeClient(server->baseUrl());
    }
    void makeClient(const std::string& base, int64_t timeoutMs = 5000) {
        ads::CloudsSettings s;
        s.serverBase = base;
        s.partnerWord = "partner";
        s.videoWord = "video";
        s.partnerAndroidId = "0123456789abcdef01234567";
        s.partnerIosId = "fedcba9876543210fedcba98";
        s.videoAppId = "quillhaven-test";
        s.closeUrl = kClose;
        s.connectTimeoutMs = timeoutMs;
        s.timeoutMs = timeoutMs;
        clouds = std::make_unique<ads::Clouds>(
            ads::CloudsPlatform{f.engine, http, pictures.decoder(), notifications, partner,
                                video},
            s);
    }
    // Delivers every answer under way, and those their callbacks ask for, without moving the
    // game's clock. Waits for loopback I/O only, and gives up only after half a minute.
    // The pictures of a page decode on worker threads: they are waited for too.
    void settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((http.pending() > 0 || pictures.pending() > 0) && std::chrono::steady_clock::now() < end) {
            if (http.pending() > 0) http.waitForAnswer(std::chrono::milliseconds(20));
            http.poll();
            if (pictures.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void showAd() {
        clouds->initCloud(3);
        clouds->getAd();
        settle();
    }
    // A finger down and up at a point of the content area: a tap, through the game's input.
    void tap(double x, double y) {
        f.engine.touch(TouchPhase::Began, 1, x, y);
        f.engine.touch(TouchPhase::Ended, 1, x, y);
    }
    // A point of a link on a view, in content units.
    static void linkPoint(const webview::WebView& v, std::size_t i, double& x, double& y) {
        const Bounds& b = v.links().at(i).area;
        v.nodePtr()->localToContent((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, x, y);
    }
    void tapLink(const webview::WebView& v, std::size_t i) {
        double x = 0, y = 0;
        linkPoint(v, i, x, y);
        tap(x, y);
        settle();
    }

    EngineFixture f;
    fs::path dir_;
    SdlSheetLoader sheets{""};
    ads::PictureDecoder pictures{sheets, dir_.string()};
    http::HttpClient client;
    http::AsyncHttp http{client};
    notify::ToastNotifications notifications{f.engine};
    adnets::PartnerNetwork partner{f.engine, "https://partner.example/free-app"};
    adnets::VideoNetwork video{f.engine};
    std::unique_ptr<adserver::AdServer> server;
    std::unique_ptr<ads::Clouds> clouds;
};

}  // namespace qh::test
