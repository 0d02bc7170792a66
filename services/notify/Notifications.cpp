/*
 * Shows due notifications as clickable toasts in the engine's overlay. An entry waits in waiting_
 * until its timer calls fire, which moves it to shown_, builds its view and starts a second timer
 * that hides it. A click, a cancel or that second timer then takes it off through dismiss.
 * Callbacks carry only the id and look the entry up again, so one that comes too late finds
 * nothing and does nothing.
 */
#include "services/notify/Notifications.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace qh::notify {

ToastNotifications::ToastNotifications(Engine& engine) : engine_(engine) {}

ToastNotifications::~ToastNotifications() {
    for (auto& [id, w] : waiting_) engine_.timers.cancel(w.first);
    for (auto& t : shown_) {
        engine_.timers.cancel(t.hide);
        t.view->removeSelf();
    }
}

uint64_t ToastNotifications::schedule(int64_t delayMs, const std::string& alert,
                                      std::map<std::string, std::string> custom) {
    const uint64_t id = nextId_++;
    // A negative delay counts as 0. The entry is stored only after this call, so fire must not run
    // from inside it: it would find no entry.
    const TimerId timer = engine_.timers.performWithDelay(
        std::max<int64_t>(0, delayMs), [this, id](const TimerEvent&) { fire(id); }, 1, alive_);
    waiting_[id] = {timer, Notification{id, alert, std::move(custom)}};
    return id;
}

void ToastNotifications::cancel(uint64_t id) {
    if (auto it = waiting_.find(id); it != waiting_.end()) {
        engine_.timers.cancel(it->second.first);
        waiting_.erase(it);
    }
    dismiss(id);
}

std::vector<Notification> ToastNotifications::onScreen() const {
    std::vector<Notification> out;
    for (const auto& t : shown_) out.push_back(t.n);
    return out;
}

void ToastNotifications::fire(uint64_t id) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    Toast t;
    // Moved out before the erase, which destroys the map's entry.
    t.n = std::move(it->second.second);
    waiting_.erase(it);

    const Letterbox& lb = engine_.letterbox();
    t.view = newGroup(&engine_.overlay());
    t.view->name = "notification";
    t.view->x = lb.ox + lb.whW / 2;
    auto box = newRoundedRect(t.view.get(), 0, 0, kWidth, kHeight, 14);
    box->setFillColor(40, 40, 48, 235);
    box->setStrokeColor(255, 255, 255, 200);
    box->strokeWidth = 2;
    auto head = newText(t.view.get(), "Quillhaven", 0, -kHeight / 2 + 16, "system-bold", 16, kWidth - 40, 0,
                        TextAlign::Left);
    head->setFillColor(255, 214, 120);
    auto text = newText(t.view.get(), t.n.alert, 0, 10, "system", 18, kWidth - 40, 0, TextAlign::Left);
    text->setFillColor(255, 255, 255);
    box->onTap = [this, id](const TapEvent&) {
        open(id);
        return true;
    };
    t.hide = engine_.timers.performWithDelay(kShowMs, [this, id](const TimerEvent&) { dismiss(id); }, 1, alive_);
    shown_.push_back(std::move(t));
    layout();
}

void ToastNotifications::layout() {
    const Letterbox& lb = engine_.letterbox();
    // Toasts are placed by their centres, newest at the top. With lb.oy at 0 the first sits at 12
    // + 35 = 47 and the next at 47 + 78 = 125.
    double y = lb.oy + 12 + kHeight / 2;
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        it->view->y = y;
        it->view->toFront();
        y += kHeight + 8;
    }
}

void ToastNotifications::dismiss(uint64_t id) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [id](const Toast& t) { return t.n.id == id; });
    if (it == shown_.end()) return;
    engine_.timers.cancel(it->hide);
    it->view->removeSelf();
    shown_.erase(it);
    layout();
}

bool ToastNotifications::open(uint64_t id) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [id](const Toast& t) { return t.n.id == id; });
    if (it == shown_.end()) return false;
    // A copy, because dismiss erases the element that it points to.
    const Notification n = it->n;
    dismiss(id);
    if (listener_) {
        const Listener l = listener_;  // it may replace itself
        l(n);
    }
    return true;
}

}  // namespace qh::notify
