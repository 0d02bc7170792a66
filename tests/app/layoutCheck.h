#pragma once
// The layout check: walks what is on the screen and says, by name, what a player would see as
// wrong. A text larger than its box or running out of the board it is written on, a text or
// control cut by the screen's edge, a text drawn smaller than a player can read at the window's
// real size, a control whose centre a later object would take the tap from, and two controls
// lying over each other. It reads the display tree only, measured with
// the real fonts, so it runs headless in the tests for every scene, world and window shape.

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/engine.h"
#include "engine/sdl/sdlText.h"

namespace qh::layout {

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
    double cx() const { return (x0 + x1) / 2; }
    double cy() const { return (y0 + y1) / 2; }
    bool inside(const Box& o, double slack) const {
        return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
    }
    bool meets(const Box& o, double slack) const {
        return x0 < o.x1 - slack && o.x0 < x1 - slack && y0 < o.y1 - slack && o.y0 < y1 - slack;
    }
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// What a player calls an object: its name, else the frame it shows or the words it says.
inline std::string nameOf(const Node& n) {
    if (!n.name.empty()) return n.name;
    if (n.type() == NodeType::Image) {
        const auto& img = static_cast<const Image&>(n);
        if (img.sheet) return "frame \"" + img.sheet->atlas.frameName(img.frame) + "\"";
    }
    if (n.type() == NodeType::Sprite) return "a sprite";
    if (n.type() == NodeType::Text) return "text \"" + static_cast<const Text&>(n).text + "\"";
    if (n.type() == NodeType::Group) return "a group";
    return "a shape";
}

inline std::string pathOf(const Node& n) {
    std::string p = nameOf(n);
    for (const Node* up = n.parent(); up; up = up->parent())
        if (!up->name.empty()) {
            p = up->name + " > " + p;
            break;
        }
    return p;
}

inline std::string str(const Box& b) {
    auto i = [](double v) { return std::to_string(static_cast<long>(std::lround(v))); };
    return "(" + i(b.x0) + "," + i(b.y0) + ")-(" + i(b.x1) + "," + i(b.y1) + ")";
}

// The checker over one screen. `screen` is the whole window in content units.
class Checker {
public:
    Checker(Engine& engine, const SdlText& text) : engine_(engine), text_(text) {
        const Letterbox& lb = engine.letterbox();
        screen_ = {lb.ox, lb.oy, lb.ox + lb.whW, lb.oy + lb.whH};
    }

    // The smallest letters a player reads without leaning in, in the window's own pixels.
    static constexpr double kMinPixels = 12;
    // How far words keep from the edge of a board's art (its frame), at most an eighth of its
    // height.
    static constexpr double kRim = 4;
    // Pictures the player reads, which must be wholly on the screen with no words over them.
    std::set<std::string> wholePictures{"foxMultiplier", "clockMultiplier"};

    // Pairs of objects that lie on one another on purpose (a toggle's two faces), by name.
    std::set<std::pair<std::string, std::string>> stacked{{"mute", "unmute"}, {"unmute", "mute"}};
    // Groups whose objects let every tap through to what lies under them as well (the fox's
    // bubble that only speaks): they may lie over controls.
    std::set<std::string> passing{"foxBubble"};

    // Where an object and everything in it lie on the content area (nothing when invisible).
    std::optional<Box> extent(const Node& n) const {
        if (!n.visible || n.alpha <= 0.02) return std::nullopt;
        if (n.type() != NodeType::Group) return boxOf(n);
        std::optional<Box> out;
        for (const auto& c : static_cast<const Group&>(n).children())
            if (auto b = extent(*c))
                out = out ? Box{std::min(out->x0, b->x0), std::min(out->y0, b->y0), std::max(out->x1, b->x1),
                                std::max(out->y1, b->y1)}
                          : *b;
        return out;
    }
    const Box& screen() const { return screen_; }

    std::vector<std::string> check() {
        items_.clear();
        collect(engine_.stage(), false, 0);
        std::vector<std::string> out;
        // The topmost object covering the whole screen that takes touches is a modal veil (or the
        // scene's own full-screen catcher): what lies under it is out of reach on purpose.
        size_t modal = 0;
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].listener && covers(items_[i].box)) modal = i;
        modal_ = modal;
        veilAlpha_ = 1;
        if (modal > 0 && (items_[modal].node->type() == NodeType::Rect || items_[modal].node->type() == NodeType::RoundedRect)) {
            const auto& v = static_cast<const Shape&>(*items_[modal].node);
            veilAlpha_ = v.fill.a / 255.0 * v.alpha;
        }
        std::vector<const Item*> controls;
        for (size_t i = modal; i < items_.size(); ++i) {
            const Item& it = items_[i];
            if (!it.listener || covers(it.box) || offScreen(it.box) || it.box.w() <= 0) continue;
            controls.push_back(&it);
        }
        for (size_t i = 0; i < items_.size(); ++i) {
            const Item& it = items_[i];
            if (it.node->type() == NodeType::Text) checkText(it, i, out);
            // Under a veil or not: the score board's icons are read through the pause menu's dimming.
            const bool whole = it.node->type() == NodeType::Image && wholePictures.count(it.node->name);
            if ((it.listener || whole || it.node->type() == NodeType::Text) && (i >= modal || whole) && !it.clipped &&
                !covers(it.box) &&
                !offScreen(it.box) && !it.box.inside(screen_, 1.0))
                out.push_back(pathOf(*it.node) + " at " + str(it.box) + " is cut by the screen's edge " + str(screen_));
        }
        for (const Item* c : controls) {
            if (c->clipped) continue;
            Node* taker = takerAt(engine_.stage(), c->box.cx(), c->box.cy());
            if (taker && taker != c->node && !related(taker, c->node) && !isStacked(*taker, *c->node))
                out.push_back(pathOf(*c->node) + " has its centre covered by " + pathOf(*taker) +
                              ", which would take the tap");
        }
        for (size_t a = 0; a < controls.size(); ++a)
            for (size_t b = a + 1; b < controls.size(); ++b) {
                const Item& p = *controls[a];
                const Item& q = *controls[b];
                if (related(p.node, q.node) || isStacked(*p.node, *q.node)) continue;
                // A button on its own panel (a close button in a bubble's corner) is one widget.
                if ((p.box.inside(q.box, 0.5) || q.box.inside(p.box, 0.5)) && widgetOf(p.node) == widgetOf(q.node))
                    continue;
                // Bounding boxes of round art may touch at their corners; a real overlap is deeper.
                if (p.box.meets(q.box, 6.0))
                    out.push_back(pathOf(*p.node) + " at " + str(p.box) + " and " + pathOf(*q.node) + " at " +
                                  str(q.box) + " overlap");
            }
        return out;
    }

private:
    struct Item {
        Node* node;
        Box box;
        bool listener;
        bool clipped;  // inside a clipped group (a scrolling list): its edge cuts, not the screen's
    };

    bool covers(const Box& b) const { return screen_.inside(b, 1.0); }
    bool offScreen(const Box& b) const { return !b.meets(screen_, 0.5); }

    Box boxOf(const Node& n) const {
        const Bounds lb = n.localBounds(engine_.metrics());
        return transformed(n, lb.xMin, lb.yMin, lb.xMax, lb.yMax);
    }
    static Box transformed(const Node& n, double x0, double y0, double x1, double y1) {
        Box b{1e18, 1e18, -1e18, -1e18};
        for (auto [lx, ly] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
            double cx, cy;
            n.localToContent(lx, ly, cx, cy);
            b.x0 = std::min(b.x0, cx);
            b.y0 = std::min(b.y0, cy);
            b.x1 = std::max(b.x1, cx);
            b.y1 = std::max(b.y1, cy);
        }
        return b;
    }

    void collect(Node& n, bool clipped, int depth) {
        if (!n.visible || n.alpha <= 0.02) {
            if (!n.isHitTestable) return;
        }
        const bool listener = (n.onTap || n.onTouch) && (n.effectivelyVisible() || n.isHitTestable);
        if (n.type() == NodeType::Group) {
            auto& g = static_cast<Group&>(n);
            const bool clips = clipped || g.clip.has_value();
            if (listener) {
                // A group listens over its children: its box is theirs together.
                const size_t first = items_.size();
                for (const auto& c : g.children()) collect(*c, clips, depth + 1);
                Box b{1e18, 1e18, -1e18, -1e18};
                for (size_t i = first; i < items_.size(); ++i) {
                    b.x0 = std::min(b.x0, items_[i].box.x0);
                    b.y0 = std::min(b.y0, items_[i].box.y0);
                    b.x1 = std::max(b.x1, items_[i].box.x1);
                    b.y1 = std::max(b.y1, items_[i].box.y1);
                }
                if (g.clip) {
                    // What a clip cuts away is not there: the group reaches as far as its clip.
                    const ClipRect& c = *g.clip;
                    const Box cb = transformed(g, c.x, c.y, c.x + c.w, c.y + c.h);
                    b = {std::max(b.x0, cb.x0), std::max(b.y0, cb.y0), std::min(b.x1, cb.x1), std::min(b.y1, cb.y1)};
                }
                if (b.x1 > b.x0) items_.push_back(Item{&n, b, true, clipped});
                return;
            }
            for (const auto& c : g.children()) collect(*c, clips, depth + 1);
            return;
        }
        if (!n.effectivelyVisible() && !listener) return;
        items_.push_back(Item{&n, inkBox(n), listener, clipped});
    }

    // A text's box is where its letters are, line by line, not the box it was given.
    Box inkBox(Node& n) const {
        if (n.type() != NodeType::Text) return boxOf(n);
        auto& t = static_cast<Text&>(n);
        if (t.text.find_first_not_of(" \n") == std::string::npos) return Box{};
        const auto* lay = text_.layout(t.font, t.fontSize, t.text, t.boxWidth, t.align);
        if (!lay) return boxOf(n);
        double x0 = 1e18, x1 = -1e18;
        for (const auto& line : lay->lines) {
            if (line.width <= 0) continue;
            x0 = std::min(x0, line.x);
            x1 = std::max(x1, line.x + line.width);
        }
        if (x1 < x0) return Box{};
        const Bounds lb = n.localBounds(engine_.metrics());  // the box's top-left
        // The letters of the last line end about one font size below its top: the rest of a
        // line's height is leading and room for descenders that most words do not use.
        const double ink = static_cast<double>(lay->lines.size() - 1) * lay->lineSkip + t.fontSize * 1.05;
        return transformed(n, lb.xMin + x0, lb.yMin, lb.xMin + x1, lb.yMin + std::min(lay->height, ink));
    }

    void checkText(const Item& it, size_t index, std::vector<std::string>& out) const {
        auto& t = static_cast<Text&>(*it.node);
        if (it.box.w() <= 0) return;
        // Measured in the window, not in content units: a size that reads at 960 x 640 is two
        // thirds as tall at 640 x 480.
        const Affine m = t.worldTransform();
        const double px = t.fontSize * std::hypot(m.c, m.d) * engine_.letterbox().scale;
        if (index >= modal_ && !offScreen(it.box) && px < kMinPixels - 0.05) {
            char size[32];
            std::snprintf(size, sizeof size, "%.1f", px);
            out.push_back(pathOf(t) + " is drawn " + size + " px high, under " + std::to_string(int(kMinPixels)) +
                          " px");
        }
        if (t.boxHeight > 0) {
            double w = 0, h = 0;
            text_.measure(t.font, t.fontSize, t.text, t.boxWidth, w, h);
            // Half a line of slack: a single line's leading may hang below a box sized to its letters.
            if (h > t.boxHeight + t.fontSize / 2)
                out.push_back(pathOf(t) + " needs " + std::to_string(int(h)) + " units of height, its box has " +
                              std::to_string(int(t.boxHeight)));
        }
        if (t.boxWidth > 0) {
            const auto* lay = text_.layout(t.font, t.fontSize, t.text, t.boxWidth, t.align);
            if (lay)
                for (const auto& line : lay->lines)
                    if (line.width > t.boxWidth + 1) out.push_back(pathOf(t) + " has a word wider than its box");
        }
        // A picture that must be seen whole (the score board's icons) has no words over it.
        for (const Item& p : items_)
            if (p.node->type() == NodeType::Image && wholePictures.count(p.node->name) &&
                p.box.contains(it.box.cx(), it.box.cy()))
                out.push_back(pathOf(t) + " at " + str(it.box) + " lies over " + pathOf(*p.node) + " at " + str(p.box));
        // The board it is written on: the topmost plate drawn before it under its centre. The
        // words keep clear of its rim: a board's art has a frame, and words on it look jammed.
        for (size_t i = index; i-- > modal_;) {
            const Item& p = items_[i];
            if (!isPlate(*p.node) || !p.box.contains(it.box.cx(), it.box.cy()) || covers(p.box)) continue;
            const double rim = p.node->type() == NodeType::Image ? std::min(kRim, p.box.h() / 8) : 0;
            if (!it.box.inside(Box{p.box.x0 + rim, p.box.y0 + rim, p.box.x1 - rim, p.box.y1 - rim}, 1.0))
                out.push_back(pathOf(t) + " runs out of " + pathOf(*p.node) + " it is written on" +
                              (it.box.inside(p.box, 1.0) ? " (it touches the board's rim)" : ""));
            return;
        }
        // Words over a veil with no board of their own must not stand over a board that shows
        // through the veil: they read as written on it.
        if (index < modal_ || modal_ == 0 || veilAlpha_ >= 0.85) return;
        for (size_t i = 0; i < modal_; ++i) {
            const Item& p = items_[i];
            if (p.node->type() == NodeType::Text || covers(p.box) || !p.box.meets(it.box, 2.0)) continue;
            if (p.node->type() != NodeType::Image && !isPlate(*p.node)) continue;
            out.push_back(pathOf(t) + " stands over " + pathOf(*p.node) + ", which shows through the veil");
            return;
        }
    }

    // Boards, buttons and boxes that words are written on; not the field's bushes.
    static bool isPlate(const Node& n) {
        if (n.type() == NodeType::Rect || n.type() == NodeType::RoundedRect) {
            const auto& s = static_cast<const Shape&>(n);
            return s.fill.a > 100 || s.strokeWidth > 0;
        }
        if (n.onTap || n.onTouch) return n.type() == NodeType::Image;
        if (n.type() != NodeType::Image) return false;
        const auto& img = static_cast<const Image&>(n);
        if (!img.sheet) return false;
        const std::string f = img.sheet->atlas.frameName(img.frame);
        for (const char* k : {"oard", "plank", "priceTag", "Score", "Rank", "bubble"})
            if (f.find(k) != std::string::npos) return true;
        return false;
    }

    // The object a node belongs to as a whole: its ancestor just under the scene's view, the
    // overlay or the stage.
    const Node* widgetOf(const Node* n) const {
        const Node* w = n;
        while (w->parent() && w->parent() != &engine_.stage() && w->parent() != &engine_.overlay() &&
               w->parent() != &engine_.sceneLayer() && w->parent()->parent() != &engine_.sceneLayer())
            w = w->parent();
        return w;
    }

    static bool related(const Node* a, const Node* b) {
        for (const Node* p = a->parent(); p; p = p->parent())
            if (p == b) return true;
        for (const Node* p = b->parent(); p; p = p->parent())
            if (p == a) return true;
        return false;
    }
    bool isStacked(const Node& a, const Node& b) const {
        return stacked.count({nameOf(a), nameOf(b)}) > 0 || passes(a) || passes(b);
    }
    bool passes(const Node& n) const {
        for (const Node* p = &n; p; p = p->parent())
            if (!p->name.empty() && passing.count(p->name)) {
                // Only where the bubble lets taps through: its question form swallows them.
                for (const auto& c : static_cast<const Group*>(p)->children())
                    if (c->name == "okbutton") return false;
                return true;
            }
        return false;
    }

    // As the input finds the taker of a tap: front to back, children before their group.
    Node* takerAt(Node& n, double x, double y) {
        bool inside = false;
        return visit(n, x, y, inside);
    }
    Node* visit(Node& n, double x, double y, bool& inside) {
        if ((!n.visible || n.alpha <= 0) && !n.isHitTestable) return nullptr;
        bool in = false;
        if (n.type() == NodeType::Group) {
            auto& g = static_cast<Group&>(n);
            bool clippedOut = false;
            if (g.clip) {
                double lx, ly;
                g.contentToLocal(x, y, lx, ly);
                const ClipRect& c = *g.clip;
                clippedOut = !(lx >= c.x && lx <= c.x + c.w && ly >= c.y && ly <= c.y + c.h);
            }
            if (!clippedOut)
                for (auto it = g.children().rbegin(); it != g.children().rend(); ++it) {
                    bool childIn = false;
                    if (Node* t = visit(**it, x, y, childIn)) return t;
                    in = in || childIn;
                }
        } else {
            double lx, ly;
            n.contentToLocal(x, y, lx, ly);
            in = n.localBounds(engine_.metrics()).contains(lx, ly);
        }
        inside = in;
        if (in && (n.onTap || n.onTouch)) return &n;
        return nullptr;
    }

    Engine& engine_;
    const SdlText& text_;
    Box screen_;
    std::vector<Item> items_;
    size_t modal_ = 0;
    double veilAlpha_ = 1;  // how much of what lies under the veil it hides
};

}  // namespace qh::layout
