#pragma once
// clouds: the game's client of our ad service. After a game over it tells the service the game's
// number and asks which network serves this player now; by the answer it shows the partner
// network's full-screen ad, a house ad of ours, or a video ad.
//
// A house ad is described by a small HTML page from the ad server (read with velmoraparser). It
// is either a web page in a web view of ours (a banner at the bottom of the screen or a page over
// the whole screen) or a push ad: a local notification some seconds later whose page opens when
// the player opens it. The client also holds an exit prompt that offers a free app before the
// game closes (the game itself does not use it).
//
// Every request to the ad server goes through AsyncHttp: off the main thread, with timeouts, the
// answer delivered between frames. A server that is down, slow or talks nonsense costs the
// player nothing but the ad; the log says "Network error!" when the request failed.
//
// Lives in its own namespace: game/stink.h is the skunk's stink clouds.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "services/adnets/adNetworks.h"
#include "services/http/asyncHttp.h"
#include "services/notify/notifications.h"
#include "services/webview/pageView.h"
#include "services/webview/webView.h"
#include "ads/adDescription.h"

namespace qh {
class Engine;
class Config;
class Text;
}  // namespace qh

namespace qh::ads {

struct CloudsSettings {
    std::string serverBase = "http://localhost:8782/";  // scheme and host, ending with "/"
    std::string partnerWord;                            // the decision's word for the partner network
    std::string videoWord;                              // ... and for the video network
    std::string partnerAndroidId, partnerIosId;         // the game's ids at the partner network
    std::string videoAppId;                             // the game's app id at the video network
    std::string closeUrl = "quillhaven-ad:close";       // a house-ad page loads this to close itself
    int64_t connectTimeoutMs = 5000;
    int64_t timeoutMs = 10000;

    static CloudsSettings fromConfig(const Config& config);
};


// An event the house-ad path may be started with: an app opened from a push-ad notification.
struct AdEvent {
    std::optional<notify::Notification> notification;
};

struct CloudsPlatform {
    Engine& engine;
    http::AsyncHttp& http;
    webview::ImageDecoder decodeImage;
    notify::Notifications& notifications;
    adnets::PartnerNetwork& partnerNetwork;
    adnets::VideoNetwork& videoNetwork;
};

class Clouds {
public:
    static constexpr const char* kHouseWord = "orrowick";
    static constexpr int64_t kPushHoldMs = 280000;
    static constexpr int64_t kMarketClearMs = 5000;
    static constexpr int64_t kPushMarketClearMs = 2000;
    static constexpr int64_t kSlideMs = 1000;
    static constexpr int64_t kFadeMs = 500;
    static constexpr double kOutOfSightY = 1500;
    static constexpr int64_t kVideoRetryMs = 5000;
    // A page may send the player to the browser or the store only this soon after the player's
    // own tap on it: never by its script alone.
    static constexpr std::chrono::milliseconds kLeaveAfterTap{1000};

    Clouds(CloudsPlatform platform, CloudsSettings settings);
    ~Clouds();
    Clouds(const Clouds&) = delete;
    Clouds& operator=(const Clouds&) = delete;

    // Makes the house-ad views (the game's: the web engine when it can start); without one they
    // are our own page views.
    using ViewMaker = std::function<std::shared_ptr<webview::WebView>(webview::PageViewServices, webview::Frame,
                                                                      webview::ShouldLoad)>;
    void setViewMaker(ViewMaker make) { makeView_ = std::move(make); }

    void initCloud(int number);
    void getAd();
    void _getAd(const AdEvent* event = nullptr);
    void onNotification(const notify::Notification& n);
    void getVideoAd();
    void setExitAd();
    void exitAd();

    // The client's state, as the game and its tests read it.
    std::optional<int> applicationNumber() const { return number_; }
    bool marketloaded() const { return marketloaded_; }
    int lastPush() const { return lastPush_; }
    std::optional<int> exiting() const { return exiting_; }
    const std::string& AdLink() const { return AdLink_; }
    // The house-ad views still on screen, oldest first, and the open push-ad view (if any).
    std::vector<std::shared_ptr<webview::WebView>> adViews() const;
    std::shared_ptr<webview::WebView> pushView() const;
    // The video ad's status text, while there is one.
    std::shared_ptr<Text> videoStatus() const { return status_.lock(); }

private:
    struct AdView {
        std::shared_ptr<webview::WebView> view;
        std::string page;  // the ad page's own address
        std::string target;
        double home = 0;   // where its centre comes to rest
    };

    std::string path(const std::string& what) const;
    http::Request request(const std::string& url) const;
    void onDecision(const http::Response& r);
    void onDescription(const http::Response& r);
    void showInView(const AdDescription& ad);
    void schedulePush(const AdDescription& ad);
    bool onAdViewUrl(const std::weak_ptr<webview::WebView>& view, const std::string& url);
    bool onPushViewUrl(const std::weak_ptr<webview::WebView>& view, const std::string& url);
    void leaveThrough(const std::shared_ptr<webview::WebView>& view, const std::string& url);
    void clearMarketLater(int64_t ms);
    void startPartner();
    void showVideo();
    bool onKey(const KeyEvent& e);
    bool onAdKey(const KeyEvent& e);
    void shown(const std::shared_ptr<webview::WebView>& view, bool wholeScreen);
    bool tappedLately(const std::shared_ptr<webview::WebView>& view, const std::string& url) const;
    void prune();
    std::shared_ptr<webview::WebView> makeView(webview::Frame frame, webview::ShouldLoad shouldLoad);

    CloudsPlatform p_;
    CloudsSettings s_;
    ViewMaker makeView_;
    std::optional<int> number_;
    bool marketloaded_ = false;
    int lastPush_ = -1;
    std::optional<int> exiting_;
    std::string AdLink_;
    std::vector<AdView> views_;
    std::weak_ptr<webview::WebView> pushView_;
    std::shared_ptr<webview::WebView> pushViewOwner_;
    std::weak_ptr<Text> status_;
    bool videoStarted_ = false;
    ListenerId exitKeys_ = 0;
    // The ad views in the order they came, newest last, and whether each covers the screen:
    // Escape closes the newest, and no key reaches the game under a whole-screen one.
    std::vector<std::pair<std::weak_ptr<webview::WebView>, bool>> shown_;
    ListenerId adKeys_ = 0;
    bool backHeld_ = false;  // the Escape that closed an ad is still down
    Lifetime alive_;  // guards our timers
};

}  // namespace qh::ads
