#pragma once
// Everything the ad client needs for one run of the game, made once at start-up: the HTTP
// worker, the notifications, the two ad networks and the client itself. The HTTP answers are
// handed to their callbacks once a frame, on the main thread.
//
// With the setting ad_wait_for_answers on, each frame first waits (up to the request timeout)
// for the ad server's answers that are under way. That is for unattended headless runs, whose
// virtual clock runs far ahead of the wall clock: a screenshot of an ad at a game time then
// shows the ad. A game the player plays never waits.

#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "ads/clouds.h"
#include "engine/core/Input.h"
#include "services/http/HttpClient.h"
#include "services/webview/EngineView.h"

namespace qh {
class Engine;
class Config;
class SheetLoader;
}  // namespace qh

namespace qh::ads {

// Pictures fetched from the ad server become sheets through the loader: the bytes go to a file
// of their own in the temporary folder and are read from there. Only PNG, JPEG and GIF are taken.
inline constexpr int kMaxPictureSide = 2048;
webview::ImageDecoder imageDecoderFor(SheetLoader& sheets, std::string temporaryDir);
bool looksLikePicture(const std::string& bytes);
// Width and height from the picture's header, without decoding it; nothing when unreadable.
std::optional<std::pair<int, int>> pictureSize(const std::string& bytes);

class AdStack {
public:
    AdStack(Engine& engine, SheetLoader& sheets, const Config& config);
    ~AdStack();
    AdStack(const AdStack&) = delete;
    AdStack& operator=(const AdStack&) = delete;

    Clouds& clouds() { return *clouds_; }
    notify::ToastNotifications& notifications() { return notifications_; }

private:
    Engine& engine_;
    http::HttpClient client_;
    http::AsyncHttp http_;
    notify::ToastNotifications notifications_;
    adnets::PartnerNetwork partner_;
    adnets::VideoNetwork video_;
    webview::WebViews webViews_;
    std::unique_ptr<Clouds> clouds_;
    ListenerId frame_ = 0;
    bool wait_ = false;
    int64_t waitMs_ = 0;
};

}  // namespace qh::ads
