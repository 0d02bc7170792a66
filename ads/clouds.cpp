/*
 * Takes an ad from the server's one-word decision to something the player sees. The decision picks
 * the partner network, a house ad or a video; a house ad needs a second request, whose description
 * becomes either a web view or a scheduled notification that opens a view later. Each view asks
 * back before it loads an address, and those answers slide the ad in, close it or send the player
 * out to a store. initCloud has to come before getAd, and late HTTP, notification and video
 * callbacks check a token from alive_ before touching the client. A separate key listener asks
 * about a free app before the game ends.
 */
#include "ads/clouds.h"

#include <cmath>

#include "ads/velmoraparser.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/config/config.h"
#include "services/html/htmlParser.h"

namespace qh::ads {

namespace vp = velmoraparser;

// Reads the addresses, words and ids from the configuration; the two timeouts are not read here.
CloudsSettings CloudsSettings::fromConfig(const Config& config) {
    CloudsSettings s;
    s.serverBase = config.adServerBase();
    // path() appends straight to the base, so "host/x" must become "host/x/". An empty base stays
    // empty.
    if (!s.serverBase.empty() && s.serverBase.back() != '/') s.serverBase += '/';
    s.partnerWord = config.text("ad_partner_word");
    s.videoWord = config.text("ad_video_word");
    s.partnerAndroidId = config.adNetworkAndroidId();
    s.partnerIosId = config.adNetworkIosId();
    s.videoAppId = config.videoAdAppId();
    s.closeUrl = config.text("ad_close_url");
    return s;
}

namespace {

// Matches anywhere in the text, so "market:" inside a query string counts as well as at the start.
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

Clouds::Clouds(CloudsPlatform platform, CloudsSettings settings) : p_(platform), s_(std::move(settings)) {}

// The key listeners hold a bare this and have no token to check, so they must be removed here. The
// status text is held only weakly, so it is taken off the overlay by hand.
Clouds::~Clouds() {
    if (exitKeys_) p_.engine.input.removeKeyListener(exitKeys_);
    if (adKeys_) p_.engine.input.removeKeyListener(adKeys_);
    for (auto& v : views_) v.view->removeSelf();
    if (pushViewOwner_) pushViewOwner_->removeSelf();
    if (auto t = status_.lock()) t->removeSelf();
}

void Clouds::initCloud(int number) { number_ = number; }

// With base "host/" and number 7, path("addecision") gives "host/addecision/7/". Without a number
// that part is empty and two slashes meet.
std::string Clouds::path(const std::string& what) const {
    return s_.serverBase + what + "/" + (number_ ? std::to_string(*number_) : std::string()) + "/";
}

http::Request Clouds::request(const std::string& url) const {
    http::Request r;
    r.url = url;
    r.connectTimeoutMs = s_.connectTimeoutMs;
    r.timeoutMs = s_.timeoutMs;
    r.maxResponseBytes = std::size_t{256} << 10;  // a word or a small page; anything bigger is not ours
    return r;
}

void Clouds::getAd() {
    if (!number_) {
        log("ads: no application number; call initCloud first");
        return;
    }
    LifeToken alive = alive_.token();
    // The answer may come after this client has gone (the game closing): the guard drops it then.
    p_.http.get(request(path("addecision")), [this, alive](const http::Response& r) {
        if (!alive.expired()) onDecision(r);
    });
}

// The body is trimmed first, so a trailing line break does not spoil the match. A configured word
// that is empty is skipped, or an empty answer would select that network. An answer matching no
// word shows nothing.
void Clouds::onDecision(const http::Response& r) {
    if (!r.ok()) {
        // A refused connection, a timeout and an error page all mean the same to the player.
        log("Network error!");
        return;
    }
    const std::string word = trim(r.body);
    if (!s_.partnerWord.empty() && word == s_.partnerWord) {
        startPartner();
        p_.partnerNetwork.showFullScreen();
    } else if (word == kHouseWord) {
        _getAd();
    } else if (!s_.videoWord.empty() && word == s_.videoWord) {
        getVideoAd();
    }
}

// Starts the network at most once, so it can be called before each full-screen ad. exitAd later
// reads started() to decide whether there is a link to offer.
void Clouds::startPartner() {
    if (p_.partnerNetwork.started()) return;
    const bool ios = p_.engine.system().platformName() == "iPhone OS";
    // The desktop has no id of its own at the partner network; it goes as the Android build.
    p_.partnerNetwork.start(ios ? s_.partnerIosId : s_.partnerAndroidId);
}

// An event carrying a notification opens that notification's page and makes no request. With no
// event, or one without a notification, the description is fetched.
void Clouds::_getAd(const AdEvent* event) {
    if (event && event->notification) {
        onNotification(*event->notification);
        return;
    }
    LifeToken alive = alive_.token();
    p_.http.get(request(path("adcountrynetwork")), [this, alive](const http::Response& r) {
        if (!alive.expired()) onDescription(r);
    });
}

void Clouds::onDescription(const http::Response& r) {
    if (!r.ok()) {
        log("Network error!");
        return;
    }
    const auto ad = readDescription(r.body);
    if (!ad) {
        log("ads: the house-ad description lacks an element; nothing shown");
        return;
    }
    // Stored before the type is looked at, so it changes even when the type is unknown and nothing
    // is shown.
    AdLink_ = ad->adlink;
    if (ad->ad_type == "Banner" || ad->ad_type == "HTML5 Ad" || ad->ad_type == "3d ad")
        showInView(*ad);
    else if (ad->ad_type == "Push Ad")
        schedulePush(*ad);
}

void Clouds::showInView(const AdDescription& ad) {
    const Letterbox& lb = p_.engine.letterbox();
    const double W = lb.whW, H = lb.whH;
    webview::Frame frame;
    // With W 320, H 480 and an aspect of 0.15 the banner is 48 high and starts at oy + 432.
    if (ad.ad_type == "Banner") {
        // Along the bottom edge of the whole screen, as wide as it and as high as the ad's shape.
        frame = {lb.ox, lb.oy + H - W * ad.aspect, W, W * ad.aspect};
    } else {
        // The whole screen, centred on the content area's middle.
        frame = {lb.ox, Letterbox::kContentH / 2 - H / 2, W, H};
    }
    // A view that fades out in leaveThrough is removed without a prune, so its entry would
    // otherwise stay in the list.
    prune();
    // The callback is needed to build the view, so it gets a holder that is filled afterwards. The
    // holder is weak because a view owning a callback that owned the view would never be freed.
    auto holder = std::make_shared<std::weak_ptr<webview::WebView>>();
    auto view = makeView(frame, [this, holder, alive = alive_.token()](const std::string& url) {
        if (alive.expired()) return false;
        return onAdViewUrl(*holder, url);
    });
    *holder = view;
    // The last field is the frame's vertical middle, where the slide ends: a top of 432 and a
    // height of 48 give 456.
    AdView v{view, s_.serverBase + "ads/" + ad.ad_id + "/", ad.adtarget, frame.top + frame.height / 2};
    // The view waits out of sight until onAdViewUrl sees it ask for its own page.
    view->node().y = kOutOfSightY;
    // Must happen before the request below: onAdViewUrl refuses every address of a view it cannot
    // find in this list.
    views_.push_back(v);
    shown(view, ad.ad_type != "Banner");
    view->request(v.page);
}

// Records the view as the newest one for onAdKey, dropping dead entries first. The key listener is
// added with the first ad and stays until the destructor.
void Clouds::shown(const std::shared_ptr<webview::WebView>& view, bool wholeScreen) {
    std::erase_if(shown_, [](const auto& s) {
        auto v = s.first.lock();
        return !v || v->removed();
    });
    shown_.emplace_back(view, wholeScreen);
    if (!adKeys_) adKeys_ = p_.engine.input.addOverlayKeyListener([this](const KeyEvent& e) { return onAdKey(e); });
}

// Tells whether an ad took the key. A whole-screen ad takes every key, a banner only "back", and
// with no live ad the key passes on.
bool Clouds::onAdKey(const KeyEvent& e) {
    if (e.keyName == "back" && backHeld_) {
        // The rest of the press that closed an ad (its repeats, its release) is that ad's.
        if (!e.down) backHeld_ = false;
        return true;
    }
    std::shared_ptr<webview::WebView> top;
    bool whole = false;
    // Runs from newest to oldest and stops at the first view still on screen.
    for (auto it = shown_.rbegin(); it != shown_.rend() && !top; ++it)
        if (auto v = it->first.lock(); v && !v->removed()) {
            top = v;
            whole = it->second;
        }
    if (!top) return false;
    if (e.keyName == "back") {
        // Escape closes the newest ad at once, whatever its page is doing.
        if (e.down) {
            top->removeSelf();
            prune();
            // onKey acts on the release of "back", so without this flag the press that closed an
            // ad could go on to raise the exit question.
            backHeld_ = true;
        }
        return true;
    }
    return whole;
}

bool Clouds::tappedLately(const std::shared_ptr<webview::WebView>& view, const std::string& url) const {
    if (view->tappedWithin(kLeaveAfterTap)) return true;
    log("ads: the page asked to leave for " + url + " without a tap of the player's; not opened");
    return false;
}

// Returns whether the view may load the address. The order of the tests matters: the ad's own page
// comes before the "_blank" test, or a "_blank" ad's first load would count as leaving and be
// refused for want of a tap.
bool Clouds::onAdViewUrl(const std::weak_ptr<webview::WebView>& weak, const std::string& url) {
    auto view = weak.lock();
    if (!view) return false;
    auto it = std::find_if(views_.begin(), views_.end(), [&](const AdView& v) { return v.view == view; });
    if (it == views_.end()) return false;
    // A copy, so it stays valid whatever is erased from views_ afterwards.
    const AdView v = *it;
    if (url == s_.closeUrl) {
        view->removeSelf();
        prune();
        return false;
    }
    if (url == v.page) {
        TweenParams slide;
        slide.time = kSlideMs;
        slide.y = v.home;
        slide.yScale = 1.0;
        p_.engine.tweens.to(view->nodePtr(), slide);
        return true;
    }
    if (contains(url, "market:") || v.target == "_blank") {
        if (!tappedLately(view, url)) return false;
        // Only the first attempt goes out. While marketloaded_ is set, a further tapped attempt
        // opens nothing but starts the timer that clears the flag. Ad views and the push view
        // share this flag.
        if (!marketloaded_) {
            leaveThrough(view, url);
        } else {
            clearMarketLater(kMarketClearMs);
        }
        return false;
    }
    view->node().alpha = 0;
    return true;
}

// Fades the view and sets marketloaded_ whether or not the scheme let the address out. The view is
// removed only when the fade completes, and the weak pointer keeps the tween's callback from
// prolonging its life.
void Clouds::leaveThrough(const std::shared_ptr<webview::WebView>& view, const std::string& url) {
    // Only the web and the store go out to the system; an ad must not make us run anything else.
    const std::string scheme = webview::schemeOf(url);
    if (scheme == "http" || scheme == "https" || scheme == "market")
        p_.engine.system().openUrl(url);
    else
        log("ads: not opening an address of scheme \"" + scheme + "\" from an ad");
    std::weak_ptr<webview::WebView> weak = view;
    TweenParams fade;
    fade.time = kFadeMs;
    fade.alpha = 0.01;
    fade.onComplete = [weak] {
        if (auto v = weak.lock()) v->removeSelf();
    };
    p_.engine.tweens.to(view->nodePtr(), fade);
    marketloaded_ = true;
}

// The callback holds a bare this, so the timer is given the client's token.
void Clouds::clearMarketLater(int64_t ms) {
    p_.engine.timers.performWithDelay(ms, [this](const TimerEvent&) { marketloaded_ = false; }, 1, alive_.token());
}

// For a push ad the aspect field is the delay in seconds: 2.5 gives 2500 ms. The cap of 1e9
// seconds keeps the product at 1e12, well inside int64_t, so the rounding cannot overflow.
void Clouds::schedulePush(const AdDescription& ad) {
    // -1 means no push is held. The timer at the end restores it after kPushHoldMs, whether or not
    // the notification has been opened by then.
    if (lastPush_ != -1) {
        log("ads: a push ad is already scheduled; this one is dropped");
        return;
    }
    const auto delayMs = static_cast<int64_t>(std::llround(std::min(ad.aspect, 1e9) * 1000));
    p_.notifications.schedule(delayMs, ad.imagelink, {{"url", ad.adlink}});
    p_.notifications.setListener([this, alive = alive_.token()](const notify::Notification& n) {
        if (!alive.expired()) onNotification(n);
    });
    lastPush_ = 1;
    p_.engine.timers.performWithDelay(kPushHoldMs, [this](const TimerEvent&) { lastPush_ = -1; }, 1, alive_.token());
}

// Opens the address that schedulePush stored under "url". A notification without one is ignored,
// and so is one that arrives while an earlier push page is still open.
void Clouds::onNotification(const notify::Notification& n) {
    const auto url = n.custom.find("url");
    if (url == n.custom.end()) return;
    if (auto open = pushView_.lock(); open && !open->removed()) return;
    auto holder = std::make_shared<std::weak_ptr<webview::WebView>>();
    auto view = makeView(webview::Frame{0, 0, Letterbox::kContentW, Letterbox::kContentH},
                         [this, holder, alive = alive_.token()](const std::string& u) {
                             if (alive.expired()) return false;
                             return onPushViewUrl(*holder, u);
                         });
    *holder = view;
    pushView_ = view;
    // This strong pointer keeps the view alive, while pushView_ only observes it. prune lets go of
    // it once the view is removed.
    pushViewOwner_ = view;
    shown(view, true);
    // The player opened the notification: that click is the tap that may take its address (the
    // store itself, at times) out of the game.
    view->noteTap();
    view->request(url->second);
}

// Unlike an ad view, the push page may move on to ordinary addresses and stay visible; only the
// close address and store links are held back.
bool Clouds::onPushViewUrl(const std::weak_ptr<webview::WebView>& weak, const std::string& url) {
    auto view = weak.lock();
    if (!view) return false;
    if (url == s_.closeUrl) {
        // Without this the page of a push ad could never be closed again.
        view->removeSelf();
        return false;
    }
    if (contains(url, "market:")) {
        if (!tappedLately(view, url)) return false;
        if (!marketloaded_)
            leaveThrough(view, url);
        else
            clearMarketLater(kPushMarketClearMs);
        return false;
    }
    return true;
}

// Uses the maker set from outside when there is one, otherwise a plain PageView. Both get the same
// timeouts and close address.
std::shared_ptr<webview::WebView> Clouds::makeView(webview::Frame frame, webview::ShouldLoad shouldLoad) {
    webview::PageViewServices svc{p_.engine, p_.http, p_.decodeImage};
    svc.connectTimeoutMs = s_.connectTimeoutMs;
    svc.timeoutMs = s_.timeoutMs;
    svc.closeUrl = s_.closeUrl;
    if (makeView_) return makeView_(svc, frame, std::move(shouldLoad));
    return webview::PageView::create(svc, frame, std::move(shouldLoad));
}

// Erases from views_, so no reference or iterator into it may be used afterwards. shown_ is not
// touched; shown() tidies that list itself.
void Clouds::prune() {
    std::erase_if(views_, [](const AdView& v) { return v.view->removed(); });
    if (pushViewOwner_ && pushViewOwner_->removed()) pushViewOwner_.reset();
}

// Filters again because a view may have been removed since the last prune.
std::vector<std::shared_ptr<webview::WebView>> Clouds::adViews() const {
    std::vector<std::shared_ptr<webview::WebView>> out;
    for (const auto& v : views_)
        if (!v.view->removed()) out.push_back(v.view);
    return out;
}

std::shared_ptr<webview::WebView> Clouds::pushView() const {
    auto v = pushView_.lock();
    return v && !v->removed() ? v : nullptr;
}

// Replaces any earlier status line, then registers the listener before asking for the video, so
// that a failure of the first attempt is heard.
void Clouds::getVideoAd() {
    if (auto old = status_.lock()) old->removeSelf();
    auto status = newText(&p_.engine.overlay(), "aaaaaaa", Letterbox::kContentW / 2, 500, "system-bold", 22);
    status->setFillColor(255, 255, 255);
    status_ = status;
    std::weak_ptr<Text> weak = status;
    p_.videoNetwork.init(s_.videoAppId, [this, weak, alive = alive_.token()](const adnets::VideoEvent& e) {
        if (alive.expired()) return;
        auto text = weak.lock();
        switch (e.phase) {
            case adnets::VideoEvent::Phase::FailedToStart:
                if (text) text->text = "Downloading video ad ...";
                // Each failure books one more attempt, so the retries go on for as long as the
                // network reports that it could not start.
                p_.engine.timers.performWithDelay(kVideoRetryMs, [this](const TimerEvent&) { showVideo(); }, 1, alive_.token());
                break;
            case adnets::VideoEvent::Phase::Ended:
                if (text) text->text.clear();
                break;
            default:
                if (text) text->text = "event";
                log("Received event:");
                break;
        }
    });
    showVideo();
}

void Clouds::showVideo() { p_.videoNetwork.show(true); }

// A second call does nothing: another listener would overwrite the only stored id, and the
// destructor could then not remove the first.
void Clouds::setExitAd() {
    if (exitKeys_) return;
    exitKeys_ = p_.engine.input.addKeyListener([this](const KeyEvent& e) { return onKey(e); });
}

// Volume keys act on the press and "back" on the release. Every key is reported as handled, even
// those that do nothing here.
bool Clouds::onKey(const KeyEvent& e) {
    Audio& audio = p_.engine.audio();
    if (e.keyName == "back" && !e.down) {
        exitAd();
    } else if (e.keyName == "volumeUp" && e.down) {
        if (audio.getMasterVolume() < 1) audio.setMasterVolume(audio.getMasterVolume() + 0.1);
    } else if (e.keyName == "volumeDown" && e.down) {
        if (audio.getMasterVolume() > 0) audio.setMasterVolume(audio.getMasterVolume() - 0.1);
    }
    return true;
}

// exiting_ is 1 while the question stands, so a second "back" ends the app without asking again.
// After a "Yes" that reaches the partner's link it is 2, the game keeps running, and the next
// "back" asks afresh.
void Clouds::exitAd() {
    if (exiting_ == 1) {
        p_.engine.system().exitApp();
        return;
    }
    exiting_ = 1;
    p_.engine.alerts.show("Free app APPears", "Would you mind downloading a free app?", {"No", "Yes"},
                          [this](int button) {
                              // Buttons count from 1 in the order given, so 2 is "Yes".
                              if (button == 2) {
                                  // The partner starts only after a decision named it; until then
                                  // there is no link to offer and "Yes" simply ends the app.
                                  if (!p_.partnerNetwork.started()) {
                                      p_.engine.system().exitApp();
                                      return;
                                  }
                                  exiting_ = 2;
                                  const std::string link = p_.partnerNetwork.adLink();
                                  const std::string scheme = webview::schemeOf(link);
                                  if (scheme == "http" || scheme == "https" || scheme == "market")
                                      p_.engine.system().openUrl(link);
                                  else
                                      log("ads: the partner's ad link is no web or store address; not opened");
                                  return;
                              }
                              if (button == 0) return;  // waved away: still asked, the next back ends the app
                              exiting_ = 0;
                              p_.engine.system().exitApp();
                          });
}

}  // namespace qh::ads
