/*
 * Delivers scheduled notifications through the desktop's notification service when one was found
 * at construction, and otherwise as toasts in the game's overlay. Each entry waits in waiting_
 * until its timer calls fire, which hands it to the service or, if that fails, to showToast.
 * Clicks from either side meet in open, which removes the notification first and then passes it to
 * the listener. Answers from the service are handled only while the frame listener iterates GLib's
 * main context, and handles taken off during such a callback are let go afterwards by flush.
 */
#include "services/notify/notifications.h"

#include <algorithm>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/log.h"

#ifdef QH_WITH_LIBNOTIFY
#include <libnotify/notify.h>
#endif

namespace qh::notify {

#ifdef QH_WITH_LIBNOTIFY

namespace {

// libnotify's set-up is process-wide; every instance that found a server holds one use of it.
int g_notifyUsers = 0;

// User data for a libnotify callback. The action and the closed signal each get their own heap
// copy, freed by the destroy function registered with it, so neither depends on how long the other
// lives. It holds an id rather than a pointer to a Shown, since those move about inside a vector.
struct ClickTarget {
    LocalNotifications* self;
    uint64_t id;
};

}  // namespace

// Keeps the handles of notifications the service is showing. A Shown owns one reference to its
// handle but has no destructor to drop it, so whoever takes one out must pass it to release
// exactly once, directly or through dropLater.
struct LocalNotifications::Desktop {
    struct Shown {
        Notification n;
        NotifyNotification* handle = nullptr;
        gulong closedHandler = 0;
    };
    std::vector<Shown> shown;

    // The service's name for the log, or nothing when none answers or it cannot report clicks:
    // a notification whose click cannot reach us would lose its custom data.
    static std::optional<std::string> probe(std::string& whyNot) {
        if (!notify_init("Quillhaven")) return std::nullopt;
        char* name = nullptr;
        char* vendor = nullptr;
        char* version = nullptr;
        char* specVersion = nullptr;
        std::optional<std::string> server;
        if (notify_get_server_info(&name, &vendor, &version, &specVersion)) {
            bool actions = false;
            GList* caps = notify_get_server_caps();
            for (GList* c = caps; c; c = c->next)
                if (std::string_view(static_cast<const char*>(c->data)) == "actions") actions = true;
            g_list_free_full(caps, g_free);
            if (actions)
                server = std::string(name ? name : "?") + " " + (version ? version : "");
            else
                whyNot = std::string(name ? name : "the desktop's notification service") + " cannot report a click";
        }
        g_free(name);
        g_free(vendor);
        g_free(version);
        g_free(specVersion);
        // When set-up or the server query fails, whyNot keeps the caller's text; only a server
        // without actions changes it. The library is shut down here only if no other instance is
        // using it.
        if (!server) {
            if (g_notifyUsers == 0) notify_uninit();
            return std::nullopt;
        }
        ++g_notifyUsers;
        return server;
    }

    // Everything must be released before the count drops, because the last user shuts libnotify
    // down. The count was raised by a successful probe, so a Desktop may be made only after one.
    ~Desktop() {
        flush();
        // Clicks on them could no longer reach a game, so they go with it.
        for (auto& s : shown) release(s, true);
        if (--g_notifyUsers == 0) notify_uninit();
    }

    static void release(Shown& s, bool close) {
        // Disconnected first, so that closing the notification cannot call onClosed for an entry
        // already taken off. Disconnecting also frees the signal's ClickTarget.
        g_signal_handler_disconnect(s.handle, s.closedHandler);
        if (close) notify_notification_close(s.handle, nullptr);
        g_object_unref(s.handle);
    }

    // Taking an entry out hands over its handle, so a click followed by a close is handled once:
    // the second lookup finds nothing.
    std::optional<Shown> take(uint64_t id) {
        auto it = std::find_if(shown.begin(), shown.end(), [id](const Shown& s) { return s.n.id == id; });
        if (it == shown.end()) return std::nullopt;
        Shown s = std::move(*it);
        shown.erase(it);
        return s;
    }
    // Taken off while libnotify is calling us about it: let go of it once that call is over,
    // closing it on the desktop too when the service has not done so itself.
    void dropLater(Shown s, bool close) { dropped.emplace_back(std::move(s), close); }
    void flush() {
        std::vector<std::pair<Shown, bool>> old;
        // The list is emptied before anything is released, so an entry added meanwhile waits for
        // the next flush instead of changing the vector being walked.
        old.swap(dropped);
        for (auto& [s, close] : old) release(s, close);
    }

    static void onDefaultAction(NotifyNotification*, char*, gpointer data) {
        auto* t = static_cast<ClickTarget*>(data);
        t->self->open(t->id);
    }
    static void onClosed(NotifyNotification*, gpointer data) {
        // Closed by the player or by the service's own time-out: it will not be clicked now.
        auto* t = static_cast<ClickTarget*>(data);
        // The pointer is already null while the Desktop is being destroyed, as unique_ptr clears
        // itself before deleting. No close is requested, since the notification has gone from the
        // desktop already.
        if (t->self->desktop_)
            if (auto s = t->self->desktop_->take(t->id)) t->self->desktop_->dropLater(std::move(*s), false);
    }

    std::vector<std::pair<Shown, bool>> dropped;
};

#else

// An empty type is still needed here: unique_ptr must see a complete Desktop to destroy it.
struct LocalNotifications::Desktop {};

#endif

LocalNotifications::LocalNotifications(Engine& engine, Shade shade) : engine_(engine) {
#ifdef QH_WITH_LIBNOTIFY
    if (shade == Shade::IfAnswers) {
        std::string whyNot = "no notification service answers";
        if (auto server = Desktop::probe(whyNot)) {
            desktop_ = std::make_unique<Desktop>();
            log("notifications: shown by the desktop's notification service (" + *server + ")");
            // The service's answers wait on GLib's main context until we look, once a frame.
            frame_ = engine_.enterFrame.add([this] {
                // FALSE makes each step return at once when nothing is pending, which ends the
                // loop. The limit of 64 steps keeps a burst of events from holding up the frame;
                // the rest wait for the next one.
                for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
                }
                // By now the callbacks run above have returned, so the handles they put aside can
                // be released.
                if (desktop_) desktop_->flush();
            });
        } else {
            log("notifications: " + whyNot + "; shown as in-game toasts");
        }
    }
#else
    if (shade == Shade::IfAnswers) log("notifications: built without libnotify; shown as in-game toasts");
#endif
}

LocalNotifications::~LocalNotifications() {
    // The frame listener captures this and uses desktop_, so it goes before either does.
    if (frame_) engine_.enterFrame.remove(frame_);
    desktop_.reset();
    for (auto& [id, w] : waiting_) engine_.timers.cancel(w.first);
    for (auto& t : shown_) {
        engine_.timers.cancel(t.hide);
        t.view->removeSelf();
    }
}

uint64_t LocalNotifications::schedule(int64_t delayMs, const std::string& alert,
                                      std::map<std::string, std::string> custom) {
    const uint64_t id = nextId_++;
    // A negative delay counts as 0. The callback finds the entry by id, so the timer must not fire
    // before the next statement has stored it.
    const TimerId timer = engine_.timers.performWithDelay(
        std::max<int64_t>(0, delayMs), [this, id](const TimerEvent&) { fire(id); }, 1, alive_.token());
    waiting_[id] = {timer, Notification{id, alert, std::move(custom)}};
    return id;
}

// An id is waiting, on the desktop or in a toast, in one place at a time. The steps that do not
// apply find nothing, so an unknown or finished id is harmless.
void LocalNotifications::cancel(uint64_t id) {
    if (auto it = waiting_.find(id); it != waiting_.end()) {
        engine_.timers.cancel(it->second.first);
        waiting_.erase(it);
    }
#ifdef QH_WITH_LIBNOTIFY
    if (desktop_)
        if (auto s = desktop_->take(id)) Desktop::release(*s, true);
#endif
    dismiss(id);
}

std::vector<Notification> LocalNotifications::onScreen() const {
    std::vector<Notification> out;
    for (const auto& t : shown_) out.push_back(t.n);
    return out;
}

std::size_t LocalNotifications::shownOnDesktop() const {
#ifdef QH_WITH_LIBNOTIFY
    // Entries put aside by dropLater have already left shown and are not counted, even before
    // flush closes them.
    if (desktop_) return desktop_->shown.size();
#endif
    return 0;
}

void LocalNotifications::fire(uint64_t id) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    Notification n = std::move(it->second.second);
    waiting_.erase(it);
#ifdef QH_WITH_LIBNOTIFY
    if (desktop_) {
        NotifyNotification* handle = notify_notification_new("Quillhaven", n.alert.c_str(), nullptr);
        // "default" is the action key a notification server invokes when the notification itself
        // is clicked.
        notify_notification_add_action(handle, "default", "Open", Desktop::onDefaultAction, new ClickTarget{this, id},
                                       [](gpointer p) { delete static_cast<ClickTarget*>(p); });
        // Connected before the notification is shown, so that no close can be missed. The returned
        // id is kept for release.
        const gulong closed = g_signal_connect_data(
            handle, "closed", G_CALLBACK(Desktop::onClosed), new ClickTarget{this, id},
            [](gpointer p, GClosure*) { delete static_cast<ClickTarget*>(p); }, GConnectFlags{});
        GError* error = nullptr;
        if (notify_notification_show(handle, &error)) {
            // The text and custom data are moved only once the service has accepted them; after a
            // failure n is still whole for showToast.
            desktop_->shown.push_back({std::move(n), handle, closed});
            return;
        }
        // The service went away since start-up: this one comes as a toast so it is not lost.
        log(std::string("notifications: the desktop's notification service did not take one (") +
            (error ? error->message : "no answer") + "); shown in the game");
        if (error) g_error_free(error);
        g_signal_handler_disconnect(handle, closed);
        g_object_unref(handle);
    }
#endif
    showToast(std::move(n));
}

void LocalNotifications::showToast(Notification n) {
    const uint64_t id = n.id;
    Toast t;
    t.n = std::move(n);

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
    t.hide = engine_.timers.performWithDelay(kShowMs, [this, id](const TimerEvent&) { dismiss(id); }, 1, alive_.token());
    shown_.push_back(std::move(t));
    layout();
}

void LocalNotifications::layout() {
    const Letterbox& lb = engine_.letterbox();
    // Toasts are placed by their centres, newest first from the top: with lb.oy at 0, at 47, 125,
    // 203 and so on, since each takes 70 plus a gap of 8.
    double y = lb.oy + 12 + kHeight / 2;
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        it->view->y = y;
        it->view->toFront();
        y += kHeight + 8;
    }
}

void LocalNotifications::dismiss(uint64_t id) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [id](const Toast& t) { return t.n.id == id; });
    if (it == shown_.end()) return;
    engine_.timers.cancel(it->hide);
    it->view->removeSelf();
    shown_.erase(it);
    layout();
}

bool LocalNotifications::open(uint64_t id) {
#ifdef QH_WITH_LIBNOTIFY
    // Both places are searched even with a service present, because a notification it refused is
    // shown as a toast.
    if (desktop_) {
        if (auto s = desktop_->take(id)) {
            const Notification n = s->n;
            // Opened, it goes, as a clicked toast does (not every service closes it by itself).
            desktop_->dropLater(std::move(*s), true);  // libnotify may be calling us about it right now
            deliver(n);
            return true;
        }
    }
#endif
    auto it = std::find_if(shown_.begin(), shown_.end(), [id](const Toast& t) { return t.n.id == id; });
    if (it == shown_.end()) return false;
    // Copied before dismiss erases the toast that holds it. The listener runs last, so it sees the
    // notification already gone and may schedule or cancel others.
    const Notification n = it->n;
    dismiss(id);
    deliver(n);
    return true;
}

void LocalNotifications::deliver(const Notification& n) {
    if (listener_) {
        const Listener l = listener_;  // it may replace itself
        l(n);
    }
}

}  // namespace qh::notify
