#pragma once
// Local notifications with custom data. A phone shows them in its notification shade; the
// desktop build has no notification service we can test here, so notifications come as a small
// toast in the game's own overlay, at the top of the screen, that the player can click to open
// and that goes away by itself after a while.
//
// Times are on the game's virtual clock, like every other timer of the game.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Display.h"
#include "engine/core/Timers.h"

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

class ToastNotifications : public Notifications {
public:
    static constexpr int64_t kShowMs = 8000;
    static constexpr double kWidth = 520, kHeight = 70;

    explicit ToastNotifications(Engine& engine);
    ~ToastNotifications() override;
    ToastNotifications(const ToastNotifications&) = delete;
    ToastNotifications& operator=(const ToastNotifications&) = delete;

    uint64_t schedule(int64_t delayMs, const std::string& alert, std::map<std::string, std::string> custom) override;
    void cancel(uint64_t id) override;
    void setListener(Listener listener) override { listener_ = std::move(listener); }

    // What is waiting and what is on screen now (the newest toast last).
    std::size_t scheduled() const { return waiting_.size(); }
    std::vector<Notification> onScreen() const;
    // The player clicks the toast of that notification: it goes, and the listener hears of it.
    bool open(uint64_t id);

private:
    struct Toast {
        Notification n;
        GroupPtr view;
        TimerId hide = 0;
    };
    void fire(uint64_t id);
    void dismiss(uint64_t id);
    void layout();

    Engine& engine_;
    Listener listener_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::pair<TimerId, Notification>> waiting_;
    std::vector<Toast> shown_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // guards our timers
};

}  // namespace qh::notify
