/*
 * Keeps a stack of modal question boxes in `open_`, the newest last, and reports which button
 * ended each one. `show` fills an entry, has `build` lay it out as nodes under the overlay, and
 * pushes it. Taps, keys, the automatic timer and direct calls all end in `close`, which takes the
 * entry out before running its callback. Taps and timers find their alert by id, because its index
 * shifts as others close, while `key` and `answer` act on the last entry.
 */
#include "engine/core/alerts.h"

#include <algorithm>

namespace qh {

namespace {
constexpr double kBoxW = 560;
constexpr double kButtonH = 56;
constexpr double kGap = 16;
constexpr double kMargin = 20;        // between the box's edge and its buttons
constexpr double kLabelPad = 36;      // a label's room inside its button, both sides together
constexpr double kMinButtonW = 120;
constexpr double kLabelSize = 26;
}  // namespace

Alerts::~Alerts() {
    // Pending timers hold `this`, so they must be cancelled here; unanswered callbacks are dropped
    // without being run.
    for (auto& a : open_) {
        if (a.autoTimer) timers_.cancel(a.autoTimer);
        if (a.view) a.view->removeSelf();
    }
}

// Only stored: `build` reads these values, so an alert already open keeps the dimming it was built
// with.
void Alerts::setScreen(double ox, double oy, double w, double h) {
    sx_ = ox;
    sy_ = oy;
    sw_ = w;
    sh_ = h;
}

AlertId Alerts::show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                     std::function<void(int)> onAnswer, int selected) {
    // With at least one button guaranteed, the clamp of `selected` below has a valid range; of
    // five labels only the first three are kept.
    if (buttons.empty()) buttons.push_back("OK");
    if (buttons.size() > 3) buttons.resize(3);
    Open a;
    a.info = AlertInfo{nextId_++, title, message, std::move(buttons)};
    a.onAnswer = std::move(onAnswer);
    a.selected = std::clamp(selected, 1, static_cast<int>(a.info.buttons.size()));
    build(a);
    if (autoAnswer_ > 0) {
        const AlertId id = a.info.id;
        // The delay is fixed now, but `autoAnswer_` is read when the timer fires: 3 on a
        // two-button alert gives 2.
        a.autoTimer = timers_.performWithDelay(autoDelay_, [this, id](const TimerEvent&) {
            for (size_t i = 0; i < open_.size(); ++i) {
                if (open_[i].info.id != id) continue;
                // Cleared first so that `close` doesn't cancel the timer that is running.
                open_[i].autoTimer = 0;
                const int n = static_cast<int>(open_[i].info.buttons.size());
                close(i, std::clamp(autoAnswer_, 1, n), true);
                return;
            }
        });
    }
    open_.push_back(std::move(a));
    return open_.back().info.id;
}

void Alerts::build(Open& a) {
    a.view = newGroup(&overlay_);
    // Reaches 2 units past the screen on each side.
    auto dim = newRect(a.view.get(), sx_ + sw_ / 2, sy_ + sh_ / 2, sw_ + 4, sh_ + 4);
    dim->setFillColor(0, 0, 0, 150);
    // Modal: everything under the alert is out of reach while it is up.
    dim->onTouch = [](const TouchEvent&) { return true; };
    dim->onTap = [](const TapEvent&) { return true; };

    const auto& info = a.info;
    // Stands in for measuring until `setMetrics` has supplied real metrics.
    TextMetrics rough;
    const TextMetrics& metrics = metrics_ ? *metrics_ : rough;
    const double inner = kBoxW - 2 * kMargin;

    // The buttons first: their layout decides the box's height.
    const int n = static_cast<int>(info.buttons.size());
    std::vector<double> widths;
    // `row` starts with the gaps alone, 32 for three buttons, and then gains each button's width.
    double widest = 0, row = kGap * (n - 1);
    for (const auto& label : info.buttons) {
        double w = 0, h = 0;
        metrics.measure("system-bold", kLabelSize, label, 0, w, h);
        widths.push_back(std::max(kMinButtonW, w + kLabelPad));
        widest = std::max(widest, widths.back());
        row += widths.back();
    }
    // Equal buttons look calmer; they are kept equal whenever that still fits on one row.
    const bool equal = widest * n + kGap * (n - 1) <= inner;
    // Widths 120, 120 and 240 would need 752 if made equal, over the 520 available, but take 512
    // as they are, so they stay in one row with unequal widths.
    a.stacked = !equal && row > inner;
    if (equal) std::fill(widths.begin(), widths.end(), widest);
    // Stacked buttons are at least 364 wide (70% of 520) and at most 520, even if a label is
    // longer.
    if (a.stacked) std::fill(widths.begin(), widths.end(), std::min(inner, std::max(widest, inner * 0.7)));
    const double buttonsH = a.stacked ? n * kButtonH + (n - 1) * 12.0 : kButtonH;

    double tw = 0, th = 0;
    metrics.measure("system-bold", 32, info.title, inner, tw, th);
    // A title made only of spaces counts as none.
    const bool hasTitle = info.title.find_first_not_of(' ') != std::string::npos;
    const double titleH = hasTitle ? std::max(40.0, th) : 0;
    double mw = 0, mh = 0;
    const bool hasMessage = info.message.find_first_not_of(' ') != std::string::npos;
    static_assert(kMessageWidth == kBoxW - 60);
    if (hasMessage) metrics.measure(kMessageFont, kMessageSize, info.message, kMessageWidth, mw, mh);
    // A title-only question gets no empty band where the message would be.
    const double messageH = hasMessage ? std::max(34.0, mh) + kGap : 0;
    // One-line title and message with a single button row: 28 + 40 + 14 + 50 + 16 + 56 + 24 = 228,
    // which puts `top` at 206 and `buttonsTop` at 354.
    const double boxH = 28 + titleH + 14 + messageH + kGap + buttonsH + 24;
    const double top = 320 - boxH / 2;
    auto box = newRoundedRect(a.view.get(), 480, 320, kBoxW, boxH, 18);
    box->name = "alertBox";
    box->setFillColor(250, 246, 236);
    box->setStrokeColor(70, 52, 36);
    box->strokeWidth = 4;
    if (hasTitle) {
        auto title = newText(a.view.get(), info.title, 480, top + 28, "system-bold", 32, inner, 0, TextAlign::Center);
        title->anchorY = 0;
        title->name = "alertTitle";
        title->setFillColor(40, 30, 20);
    }
    if (hasMessage) {
        auto msg = newText(a.view.get(), info.message, 480, top + 28 + titleH + 14, kMessageFont, kMessageSize,
                           kMessageWidth, 0, TextAlign::Center);
        msg->anchorY = 0;
        msg->name = "alertMessage";
        msg->setFillColor(40, 30, 20);
    }

    const double buttonsTop = top + boxH - 24 - buttonsH;
    double rowW = kGap * (n - 1);
    for (double w : widths) rowW += w;
    double x = 480 - rowW / 2;
    for (int i = 0; i < n; ++i) {
        const double bw = widths[static_cast<size_t>(i)];
        double bx, by;
        if (a.stacked) {
            bx = 480;
            by = buttonsTop + kButtonH / 2 + i * (kButtonH + 12);
        } else {
            bx = x + bw / 2;
            by = buttonsTop + kButtonH / 2;
            x += bw + kGap;
        }
        auto b = newRoundedRect(a.view.get(), bx, by, bw, kButtonH, 12);
        b->name = "alertButton" + std::to_string(i + 1);
        b->setFillColor(226, 214, 190);
        b->setStrokeColor(70, 52, 36);
        b->strokeWidth = 2;
        // Captured by value because `a` is moved into `open_` after this returns.
        const AlertId id = info.id;
        const int button = i + 1;
        b->onTap = [this, id, button](const TapEvent&) {
            for (size_t k = 0; k < open_.size(); ++k)
                if (open_[k].info.id == id) close(k, button, true);
            return true;
        };
        auto label = newText(a.view.get(), info.buttons[static_cast<size_t>(i)], bx, by, "system-bold", kLabelSize, 0,
                             0, TextAlign::Center);
        label->name = "alertLabel" + std::to_string(i + 1);
        label->setFillColor(40, 30, 20);
    }
    highlight(a);
}

// Picks buttons out by name prefix and casts them to `Shape`, so no other kind of node in the view
// may have a name starting with "alertButton".
void Alerts::highlight(Open& a) {
    for (int i = 0; i < a.view->numChildren(); ++i) {
        Node& n = *a.view->child(i);
        if (n.name.rfind("alertButton", 0) != 0) continue;
        auto& s = static_cast<Shape&>(n);
        const bool on = n.name == "alertButton" + std::to_string(a.selected);
        s.strokeWidth = on ? 5 : 2;
        s.setFillColor(on ? 246 : 226, on ? 226 : 214, on ? 170 : 190);
    }
}

// The entry is moved out and erased before the callback runs, so a callback may open or close
// other alerts without upsetting this one.
void Alerts::close(size_t index, int button, bool callBack) {
    Open a = std::move(open_[index]);
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(index));
    if (a.autoTimer) timers_.cancel(a.autoTimer);
    if (a.view) a.view->removeSelf();
    if (callBack && a.onAnswer) a.onAnswer(button);
}

bool Alerts::answer(int button) {
    if (open_.empty()) return false;
    const int n = static_cast<int>(open_.back().info.buttons.size());
    // 0 passes through as a dismissal; 7 on a two-button alert becomes 2.
    close(open_.size() - 1, std::clamp(button, 0, n), true);
    return true;
}

bool Alerts::cancel(AlertId id) {
    for (size_t i = 0; i < open_.size(); ++i) {
        if (open_[i].info.id == id) {
            close(i, 0, false);
            return true;
        }
    }
    return false;
}

bool Alerts::key(const KeyEvent& e) {
    if (open_.empty()) return false;
    // Key releases are swallowed too, so they don't reach whatever lies under the alert.
    if (!e.down) return true;
    Open& a = open_.back();
    const int n = static_cast<int>(a.info.buttons.size());
    const std::string& k = e.keyName;
    if (k == "back") {
        answer(0);
    } else if (k == "enter" || k == "return" || k == "space") {
        answer(a.selected);
    } else if (k == "left" || k == "up") {
        a.selected = std::max(1, a.selected - 1);
        highlight(a);
    } else if (k == "right" || k == "down" || k == "tab") {
        // Tab wraps round (3 of 3 goes to 1), while the arrows stop at either end.
        a.selected = k == "tab" ? a.selected % n + 1 : std::min(n, a.selected + 1);
        highlight(a);
    } else if (k.size() == 1 && k[0] >= '1' && k[0] <= '0' + n) {
        answer(k[0] - '0');
    }
    return true;
}

}  // namespace qh
