#pragma once
// The two outside ad networks the ad client can hand a player to. Their real SDKs exist only on
// the phones; on the desktop each is a small overlay of ours over the whole screen with a close
// button, so the ad client's paths to them can be seen and tried.
//
// PartnerNetwork: the second network, started once per run with the game's id there (24
//   hexadecimal digits); it shows full-screen ads and has an ad link of its own (for the exit
//   prompt).
// VideoNetwork: started with the game's app id and an event handler; its interstitial plays a
//   short "video" (a progress bar) and reports how it went.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"

namespace qh {
class Engine;
}

namespace qh::adnets {

class PartnerNetwork {
public:
    PartnerNetwork(Engine& engine, std::string adLink);
    ~PartnerNetwork();
    PartnerNetwork(const PartnerNetwork&) = delete;
    PartnerNetwork& operator=(const PartnerNetwork&) = delete;

    // False (and a log line) when the id is not 24 hexadecimal digits; a started network stays.
    bool start(const std::string& appId);
    bool started() const { return started_; }
    const std::string& appId() const { return appId_; }
    // The network's ad link, there once it is started.
    std::string adLink() const { return started_ ? adLink_ : std::string(); }

    // The full-screen ad; false when the network was not started. A tap on the ad opens the
    // network's link outside, the close button (or the back key) takes it away.
    bool showFullScreen();
    bool showing() const { return view_ && !view_->removed(); }
    void close();
    // The close button's and the ad's place on screen, for a click.
    Bounds closeButton() const;
    Bounds adArea() const;
    int shownCount() const { return shown_; }

private:
    Engine& engine_;
    std::string adLink_, appId_;
    bool started_ = false;
    GroupPtr view_;
    ListenerId keys_ = 0;
    int shown_ = 0;
};

struct VideoEvent {
    enum class Phase { Started, FailedToStart, Ended, Clicked } phase;
};

class VideoNetwork {
public:
    static constexpr int64_t kVideoMs = 15000;  // the "video": a bar that fills in this time

    explicit VideoNetwork(Engine& engine);
    ~VideoNetwork();
    VideoNetwork(const VideoNetwork&) = delete;
    VideoNetwork& operator=(const VideoNetwork&) = delete;

    // Starts the facility with the game's app id; an empty id makes every show fail to start.
    void init(const std::string& appId, std::function<void(const VideoEvent&)> listener);
    // Shows the interstitial. Without a valid start, or while one is on screen, it fails to
    // start (reported to the listener on the next frame, never from inside this call).
    void show(bool backKeyCloses);
    // Every call to show(), started or not: how often the game tried.
    int showCalls() const { return showCalls_; }
    bool showing() const { return view_ && !view_->removed(); }
    void close();  // the player closes it: Ended
    Bounds closeButton() const;

private:
    void report(VideoEvent::Phase phase);
    void finish();

    Engine& engine_;
    std::string appId_;
    std::function<void(const VideoEvent&)> listener_;
    GroupPtr view_;
    TimerId endTimer_ = 0;
    ListenerId keys_ = 0;
    int showCalls_ = 0;
    Lifetime alive_;
};

}  // namespace qh::adnets
