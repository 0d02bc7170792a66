#pragma once
// Everything the ad client needs for one run of the game, made once at start-up: the HTTP
// worker, the notifications, the two ad networks and the client itself. The HTTP answers are
// handed to their callbacks once a frame, on the main thread.
//
// With the setting ad_wait_for_answers on, each frame first waits (up to the request timeout)
// for the ad server's answers that are under way. That is for unattended headless runs, whose
// virtual clock runs far ahead of the wall clock: a screenshot of an ad at a game time then
// shows the ad. A game the player plays never waits.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <optional>
#include <utility>
#include <string>

#include "ads/clouds.h"
#include "engine/core/input.h"
#include "services/http/httpClient.h"
#include "services/webview/engineView.h"

namespace qh {
class Engine;
class Config;
class SheetLoader;
}  // namespace qh

namespace qh::ads {

// Pictures fetched from the ad server become sheets through the loader: the bytes go to a new
// file of their own (mkstemp) in the run's private temporary folder, are decoded there on a
// worker thread, and the sheet is handed over on the main thread a frame or more later. Only
// PNG, JPEG and GIF are taken, and only when every frame fits the bounds below.
inline constexpr int kMaxPictureSide = 2048;
inline constexpr int64_t kMaxPicturePixels = int64_t{2048} * 1024;

class PictureDecoder {
public:
    PictureDecoder(SheetLoader& sheets, std::string temporaryDir);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Checks the picture and starts decoding it; `done` hears of it from poll() (or at once when
    // it is refused).
    void decode(const std::string& bytes, std::function<void(SheetPtr)> done);
    // On the main thread, once a frame: hands over the pictures decoded since. True while some
    // are still being decoded.
    bool poll();
    std::size_t pending() const { return pending_.size(); }
    // The decoder for a page view; this object must outlive it.
    webview::ImageDecoder decoder();

private:
    struct Pending {
        std::string file;
        std::function<void(SheetPtr)> done;
    };
    SheetLoader& sheets_;
    std::string dir_;
    std::vector<Pending> pending_;
};
bool looksLikePicture(const std::string& bytes);
// The size a decoder would make of the picture, without decoding it: PNG's header, the largest
// of a JPEG's frames, a GIF's logical screen grown to hold every one of its images. Nothing
// when unreadable.
std::optional<std::pair<int, int>> pictureSize(const std::string& bytes);
// Whether pictureSize is within the bounds.
bool pictureFits(const std::string& bytes);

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
    PictureDecoder pictures_;  // before the client, whose views hand it their pictures
    std::unique_ptr<Clouds> clouds_;
    ListenerId frame_ = 0;
    bool wait_ = false;
    int64_t waitMs_ = 0;
};

}  // namespace qh::ads
