#pragma once
// The stand-in for the phone's native alert: a modal box over everything with a title, a
// message and one to three buttons. It answers with the button's number (1..n), or 0 when it was
// dismissed (Escape / back). Drawn by the engine; tests and unattended runs answer it directly.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/timers.h"

namespace qh {

using AlertId = uint64_t;

struct AlertInfo {
    AlertId id = 0;
    std::string title, message;
    std::vector<std::string> buttons;
};

class Alerts {
public:
    Alerts(Group& overlay, Timers& timers) : overlay_(overlay), timers_(timers) {}
    ~Alerts();

    // The message's letters and the width its lines wrap at, for a caller that fits a word
    // with no blanks (a path) onto one line.
    static constexpr const char* kMessageFont = "system";
    static constexpr double kMessageSize = 26, kMessageWidth = 500;

    // `selected` is the button a bare Enter takes: a question whose first answer cannot be
    // undone (quitting) points at the harmless one.
    AlertId show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                 std::function<void(int button)> onAnswer, int selected = 1);
    bool answer(int button);  // the topmost alert; 0 dismisses; false when none is open
    bool cancel(AlertId id);  // closes without calling back
    bool isOpen() const { return !open_.empty(); }
    const AlertInfo* top() const { return open_.empty() ? nullptr : &open_.back().info; }
    size_t openCount() const { return open_.size(); }

    // Every alert is answered with button k (clamped to its buttons) delayMs after it opens.
    void setAutoAnswer(int k, int64_t delayMs = 500) { autoAnswer_ = k; autoDelay_ = delayMs; }

    // Keyboard: Left/Right (Up/Down, Tab) move the choice, Enter or Space takes it, 1-3 pick a
    // button, Escape/back dismisses. Returns true while an alert is open (it is modal).
    bool key(const KeyEvent& e);

    // Where the screen is, so the dimming covers the letter-box bands too.
    void setScreen(double ox, double oy, double w, double h);
    // Real text metrics, so a long message wraps inside the box it is given.
    void setMetrics(const TextMetrics* m) { metrics_ = m; }

private:
    struct Open {
        AlertInfo info;
        std::function<void(int)> onAnswer;
        GroupPtr view;
        int selected = 1;
        bool stacked = false;  // the buttons stand one above the other
        TimerId autoTimer = 0;
    };
    // The buttons' sizes: each as wide as its label needs; in a row when the row fits the box,
    // else stacked, all as wide as the widest.
    void build(Open& a);
    void highlight(Open& a);
    void close(size_t index, int button, bool callBack);

    Group& overlay_;
    Timers& timers_;
    std::vector<Open> open_;
    AlertId nextId_ = 1;
    int autoAnswer_ = 0;
    int64_t autoDelay_ = 500;
    double sx_ = 0, sy_ = 0, sw_ = 960, sh_ = 640;
    const TextMetrics* metrics_ = nullptr;
};

}  // namespace qh
