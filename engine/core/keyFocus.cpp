#include "engine/core/keyFocus.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/engine.h"

namespace qh {

namespace {

struct Box {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(const Box& o) {
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }
    Box cut(const Box& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool covers(const Box& o) const { return x0 <= o.x0 + 1 && y0 <= o.y0 + 1 && x1 >= o.x1 - 1 && y1 >= o.y1 - 1; }
};

Box transformed(const Node& n, double x0, double y0, double x1, double y1) {
    Box b;
    for (auto [lx, ly] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
        double cx, cy;
        n.localToContent(lx, ly, cx, cy);
        b.add({cx, cy, cx, cy});
    }
    return b;
}

struct Item {
    Node* node;
    Box box;       // cut by the clips it lies in
    bool listens;  // a finger on it would reach a listener of its own
    bool veil;     // covers the screen and is meant to: what lies under it is out of reach
};

class Walker {
public:
    Walker(const TextMetrics& m, const Box& screen) : metrics_(m), screen_(screen) {}
    std::vector<Item> items;

    void walk(Node& n, double alpha, const Box& clip) {
        const bool shown = n.visible && n.alpha > 0.02 && alpha > 0.02;
        if (!shown && !n.isHitTestable) return;
        const double a = alpha * n.alpha;
        const bool listens = static_cast<bool>(n.onTap || n.onTouch);
        if (n.type() == NodeType::Group) {
            auto& g = static_cast<Group&>(n);
            Box inner = clip;
            if (g.clip) inner = clip.cut(transformed(g, g.clip->x, g.clip->y, g.clip->x + g.clip->w, g.clip->y + g.clip->h));
            const size_t first = items.size();
            for (const auto& c : g.children()) walk(*c, shown ? a : 0, inner);
            if (!listens) return;
            // A group listens over its children: it reaches where they are.
            Box b;
            for (size_t i = first; i < items.size(); ++i) b.add(items[i].box);
            if (!b.empty()) items.push_back({&n, b, true, b.covers(screen_)});
            return;
        }
        const Bounds lb = n.localBounds(metrics_);
        const Box b = transformed(n, lb.xMin, lb.yMin, lb.xMax, lb.yMax).cut(clip);
        if (b.empty()) return;
        bool veil = listens && b.covers(screen_);
        // A dark plate over the whole screen (the pause menu's dimming) puts what is under it out
        // of play, whether or not it takes touches itself; a picture covering the screen is a
        // background, not a veil.
        if (!veil && shown && n.type() == NodeType::Rect && b.covers(screen_)) {
            const auto& s = static_cast<const Shape&>(n);
            veil = a * s.fill.a / 255.0 >= 0.25;
        }
        items.push_back({&n, b, listens, veil});
    }

private:
    const TextMetrics& metrics_;
    Box screen_;
};

bool related(const Node* a, const Node* b) {
    for (const Node* p = a; p; p = p->parent())
        if (p == b) return true;
    for (const Node* p = b; p; p = p->parent())
        if (p == a) return true;
    return false;
}

}  // namespace

KeyFocus::KeyFocus(Engine& engine) : engine_(engine) {
    keyListener_ = engine_.input.addKeyListener([this](const KeyEvent& e) { return key(e); });
    // A tap or a click of the player's own: the mouse is in use, the ring goes.
    tapObserver_ = engine_.input.addTapObserver([this](double, double) {
        if (!pressing_) show(false);
    });
    frame_ = engine_.enterFrame.add([this] { refresh(); });
}

KeyFocus::~KeyFocus() {
    engine_.input.removeKeyListener(keyListener_);
    engine_.input.removeTapObserver(tapObserver_);
    engine_.enterFrame.remove(frame_);
    if (ring_) ring_->removeSelf();
}

std::vector<KeyFocus::Control> KeyFocus::controls() const {
    const Letterbox& lb = engine_.letterbox();
    const Box screen{lb.ox, lb.oy, lb.ox + lb.whW, lb.oy + lb.whH};
    Walker w(engine_.metrics(), screen);
    for (const auto& c : engine_.stage().children())
        if (c != ring_) w.walk(*c, 1, Box{-1e18, -1e18, 1e18, 1e18});
    const auto& items = w.items;
    size_t from = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].veil) from = i;
    // The object a finger at (x, y) would reach first: the topmost that listens under it.
    auto takerAt = [&](double x, double y) -> Node* {
        for (size_t i = items.size(); i-- > from;)
            if (items[i].listens && items[i].box.contains(x, y)) return items[i].node;
        return nullptr;
    };
    std::vector<Control> out;
    std::unordered_set<const Node*> taken;
    for (size_t i = from; i < items.size(); ++i) {
        const Item& it = items[i];
        if (!it.listens || it.veil) continue;
        const Box b = it.box.cut(screen);
        if (b.empty() || b.x1 - b.x0 < 4 || b.y1 - b.y0 < 4) continue;
        Control c{it.node, b.x0, b.y0, b.x1, b.y1};
        Node* taker = takerAt(c.cx(), c.cy());
        if (!taker || !related(taker, it.node)) continue;  // covered: a finger could not press it
        out.push_back(c);
    }
    // A listening group and a listener inside it are one control to the player: the outer one.
    std::vector<Control> outer;
    for (const Control& c : out) {
        bool inside = false;
        for (const Control& o : out)
            if (o.node != c.node && related(o.node, c.node))
                for (const Node* p = c.node->parent(); p; p = p->parent())
                    if (p == o.node) inside = true;
        if (!inside && taken.insert(c.node).second) outer.push_back(c);
    }
    return outer;
}

std::optional<KeyFocus::Control> KeyFocus::find(const std::vector<Control>& list, Node* n) const {
    if (!n) return std::nullopt;
    for (const Control& c : list)
        if (c.node == n) return c;
    return std::nullopt;
}

Node* KeyFocus::focused() const {
    if (!ringShown()) return nullptr;
    return focus_.lock().get();
}

bool KeyFocus::ringShown() const { return ring_ && ring_->visible && !ring_->removed(); }

void KeyFocus::show(bool on) {
    keyboard_ = on;
    if (!on) {
        if (ring_) ring_->visible = false;
        return;
    }
    refresh();
}

void KeyFocus::placeRing(const Control& c) {
    if (!ring_ || ring_->removed()) {
        ring_ = newRoundedRect(&engine_.stage(), 0, 0, 10, 10, 10);
        ring_->name = "keyFocus";
        ring_->setFillColor(0, 0, 0, 0);
        ring_->setStrokeColor(255, 214, 40, 255);
        ring_->strokeWidth = 4;
    }
    // Above everything, the alerts' overlay too.
    if (engine_.stage().numChildren() > 0 && engine_.stage().children().back() != ring_) ring_->toFront();
    constexpr double kMargin = 5;
    ring_->x = c.cx();
    ring_->y = c.cy();
    ring_->width = c.x1 - c.x0 + 2 * kMargin;
    ring_->height = c.y1 - c.y0 + 2 * kMargin;
    ring_->cornerRadius = std::min(12.0, std::min(ring_->width, ring_->height) / 2);
    ring_->visible = true;
}

void KeyFocus::refresh() {
    // An alert moves its own choice with the same keys and shows it: a second mark would lie.
    const bool on = keyboard_ && (!active || active()) && !engine_.alerts.isOpen();
    if (!on) {
        if (ring_) ring_->visible = false;
        return;
    }
    const std::vector<Control> list = controls();
    std::optional<Control> c = find(list, focus_.lock().get());
    if (!c && !list.empty()) {
        c = defaultOf(list);
        focus_ = c->node->weak_from_this();
        // Said as if the ring had been moved there: a row that selects as the ring passes agrees
        // with the ring from its first showing.
        if (c->node->onFocus) {
            auto fn = c->node->onFocus;
            fn();
        }
    }
    if (!c) {
        if (ring_) ring_->visible = false;
        return;
    }
    placeRing(*c);
}

KeyFocus::Control KeyFocus::defaultOf(const std::vector<Control>& list) const {
    // The screen's own choice, the topmost one (a menu over a scene names its own).
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->node->focusDefault) return *it;
    // Else where the player's eye is: the control nearest the middle of the screen.
    const Letterbox& lb = engine_.letterbox();
    const double mx = lb.ox + lb.whW / 2, my = lb.oy + lb.whH / 2;
    return *std::min_element(list.begin(), list.end(), [&](const Control& a, const Control& b) {
        return std::hypot(a.cx() - mx, a.cy() - my) < std::hypot(b.cx() - mx, b.cy() - my);
    });
}

void KeyFocus::moveTo(const Control& c) {
    focus_ = c.node->weak_from_this();
    placeRing(c);
    if (c.node->onFocus) {
        auto fn = c.node->onFocus;  // it may change the screen under us
        fn();
    }
}

void KeyFocus::move(Move m) {
    const std::vector<Control> list = controls();
    if (list.empty()) return;
    const std::optional<Control> cur = find(list, focus_.lock().get());
    if (!cur) return refresh();
    if (m == Move::Next || m == Move::Previous) {
        // Reading order: rows from the top, each from the left.
        std::vector<Control> order = list;
        auto row = [](const Control& c) { return std::lround(c.cy() / 24); };
        std::stable_sort(order.begin(), order.end(), [&](const Control& a, const Control& b) {
            if (row(a) != row(b)) return row(a) < row(b);
            return a.cx() < b.cx();
        });
        size_t i = 0;
        while (i < order.size() && order[i].node != cur->node) ++i;
        const size_t n = order.size();
        i = m == Move::Next ? (i + 1) % n : (i + n - 1) % n;
        return moveTo(order[i]);
    }
    // What lies that way: first what shares the current control's row (or column), then what
    // lies within 45 degrees of the arrow, and only when neither is there whatever is further
    // that way at all. A control just beside the row but far across (the buttons under a grid of
    // switches) never wins over the switch next along the row. Within a rank the nearest wins,
    // the way along weighing far more than the way across.
    const Control* best = nullptr;
    int bestRank = 3;
    double bestScore = 1e18;
    for (const Control& c : list) {
        if (c.node == cur->node) continue;
        double along = 0, across = 0;
        bool overlap = false;  // in the same row (or column) as the current one
        switch (m) {
            case Move::Left: along = cur->cx() - c.cx(); break;
            case Move::Right: along = c.cx() - cur->cx(); break;
            case Move::Up: along = cur->cy() - c.cy(); break;
            default: along = c.cy() - cur->cy(); break;
        }
        if (m == Move::Left || m == Move::Right) {
            across = std::abs(c.cy() - cur->cy());
            overlap = c.y0 < cur->y1 && cur->y0 < c.y1;
        } else {
            across = std::abs(c.cx() - cur->cx());
            overlap = c.x0 < cur->x1 && cur->x0 < c.x1;
        }
        if (along <= 2) continue;  // not that way
        // The way along is counted from the current control's edge to the candidate's near edge:
        // a wide switch next along the row is near, whatever its centre.
        double gap = 0;
        switch (m) {
            case Move::Left: gap = cur->x0 - c.x1; break;
            case Move::Right: gap = c.x0 - cur->x1; break;
            case Move::Up: gap = cur->y0 - c.y1; break;
            default: gap = c.y0 - cur->y1; break;
        }
        gap = std::max(0.0, gap);
        const int rank = overlap ? 0 : across <= along ? 1 : 2;
        if (overlap) across = 0;
        const double score = 13 * gap * gap + across * across;
        if (rank < bestRank || (rank == bestRank && score < bestScore)) {
            bestRank = rank;
            bestScore = score;
            best = &c;
        }
    }
    if (!best) return;  // nothing further that way: the ring stays
    moveTo(*best);
}

void KeyFocus::press() {
    const std::vector<Control> list = controls();
    const std::optional<Control> c = find(list, focus_.lock().get());
    if (!c) return refresh();
    // A finger on its middle, lifted at once: the control does what a tap does, and whatever
    // the tap opens or closes is the control's own business.
    constexpr int64_t kKeyFinger = 0x4b4559;
    pressing_ = true;
    engine_.input.touch(TouchPhase::Began, kKeyFinger, c->cx(), c->cy());
    engine_.input.touch(TouchPhase::Ended, kKeyFinger, c->cx(), c->cy());
    pressing_ = false;
    refresh();
}

bool KeyFocus::key(const KeyEvent& e) {
    if (!e.down || e.alt || e.ctrl) return false;
    if (active && !active()) {
        if (ring_) ring_->visible = false;
        return false;
    }
    const std::string& k = e.keyName;
    std::optional<Move> m;
    bool isPress = false;
    if (k == "left" || k == "pad:dpleft") m = Move::Left;
    else if (k == "right" || k == "pad:dpright") m = Move::Right;
    else if (k == "up" || k == "pad:dpup") m = Move::Up;
    else if (k == "down" || k == "pad:dpdown") m = Move::Down;
    else if (k == "tab") m = e.shift ? Move::Previous : Move::Next;
    else if (k == "enter" || k == "space" || k == "pad:a") isPress = true;
    else return false;
    if (controls().empty()) return false;
    if (!keyboard_ || !ringShown()) {
        // The first key shows where the focus is; it presses nothing the player has not seen.
        show(true);
        return true;
    }
    if (isPress)
        press();
    else
        move(*m);
    return true;
}

}  // namespace qh
