#pragma once
// Local notifications with custom data. A phone shows them in its notification shade; on the
// desktop, when a notification service answers on the session bus (and it can report a click
// back), a due notification goes there through libnotify, with one "default" action whose click
// hands the custom data to the game. Without one (no session bus, no server, a build without
// libnotify) it comes as a small toast in the game's own overlay, at the top of the screen, that
// the player can click to open and that goes away by itself after a while.
//
// Times are on the game's virtual clock, like every other timer of the game. The service's
// answers (a click, a close) come on GLib's main context, which the game iterates once a frame
// from its own thread without ever waiting, so the listener is always called on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"

namespace qh {
class Engine;
}

namespace qh::notify {

struct Notification {
    uint64_t id = 0;
    std::string alert;                          // the text shown
    std::map<std::string, std::string> custom;  // handed back when the player opens it
};

// The player opened a notification.
using Listener = std::function<void(const Notification&)>;

class Notifications {
public:
    virtual ~Notifications() = default;
    // Fires after delayMs; returns its id (0 when it cannot be scheduled).
    virtual uint64_t schedule(int64_t delayMs, const std::string& alert, std::map<std::string, std::string> custom) = 0;
    virtual void cancel(uint64_t id) = 0;
    // One listener for opened notifications; a new one replaces the old.
    virtual void setListener(Listener listener) = 0;
};

class LocalNotifications : public Notifications {
public:
    static constexpr int64_t kShowMs = 8000;
    static constexpr double kWidth = 520, kHeight = 70;

    // Where due notifications go: the desktop's service when one answers, or always toasts.
    enum class Shade { IfAnswers, ToastsOnly };

    explicit LocalNotifications(Engine& engine, Shade shade = Shade::IfAnswers);
    ~LocalNotifications() override;
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    uint64_t schedule(int64_t delayMs, const std::string& alert, std::map<std::string, std::string> custom) override;
    void cancel(uint64_t id) override;
    void setListener(Listener listener) override { listener_ = std::move(listener); }

    // True when due notifications go to the desktop's notification service.
    bool onDesktop() const { return desktop_ != nullptr; }
    // What is waiting, what is on screen now as toasts (the newest last), and how many are shown
    // by the desktop's service and not yet clicked or closed.
    std::size_t scheduled() const { return waiting_.size(); }
    std::vector<Notification> onScreen() const;
    std::size_t shownOnDesktop() const;
    // The player clicks the toast of that notification (or the desktop's service reports a click
    // on it): it goes, and the listener hears of it.
    bool open(uint64_t id);

private:
    struct Desktop;  // the libnotify side, only in builds that have it
    struct Toast {
        Notification n;
        GroupPtr view;
        TimerId hide = 0;
    };
    void fire(uint64_t id);
    void showToast(Notification n);
    void dismiss(uint64_t id);
    void layout();
    void deliver(const Notification& n);

    Engine& engine_;
    Listener listener_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::pair<TimerId, Notification>> waiting_;
    std::vector<Toast> shown_;
    Lifetime alive_;  // guards our timers
    std::unique_ptr<Desktop> desktop_;
    ListenerId frame_ = 0;
};

// The name the game's code knew them by when toasts were all there was.
using ToastNotifications = LocalNotifications;

}  // namespace qh::notify
