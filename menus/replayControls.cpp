/*
 * Builds two tappable plates in one group and wires each to the run's Replays object. Widths are
 * measured first, so the pair can be centred before anything is drawn. The tap handlers outlive
 * the building call, so they look Replays up anew at each tap and hold copies of the path and
 * scene name. Both refuse to start while a replay is being watched.
 */
#include "menus/replayControls.h"

#include "state/replays.h"
#include "engine/core/engine.h"

namespace qh {

namespace {

constexpr double kHeight = 40, kGap = 8, kTextSize = 22;

std::shared_ptr<Shape> plate(Group* g, double x, double y, double w) {
    auto p = newRoundedRect(g, x, y, w, kHeight, 9);
    p->setFillColor(104, 62, 32);  // the boards' dark wood
    return p;
}

double labelWidth(GameState& gs, const std::string& text) {
    double w = 0, h = 0;
    gs.svc.engine.metrics().measure("system-bold", kTextSize, text, 0, w, h);
    // Adds 22 for side margins, with a floor of 64: a text 30 wide gets 64, one 80 wide gets 102.
    return std::max(64.0, w + 22);
}

}  // namespace

// Null when gs.replays is unset or of another type, so callers must check.
Replays* replaysOf(GameState& gs) { return dynamic_cast<Replays*>(gs.replays); }

GroupPtr addReplayControls(GameState& gs, Group& parent, const std::filesystem::path& replay, double x, double y,
                           const std::string& back, const std::string& watchLabel, const std::string& prefix) {
    auto g = newGroup(&parent);
    g->name = prefix + "replay";
    const double ww = labelWidth(gs, watchLabel), vw = labelWidth(gs, "video");
    // With x = 100 and both plates 64 wide, left is 32 and the centres fall at 64 and 136.
    const double left = x - (ww + kGap + vw) / 2;
    struct Item {
        std::string name, text;
        double cx, w;
    };
    const Item items[] = {{prefix + "watch", watchLabel, left + ww / 2, ww},
                          {prefix + "video", "video", left + ww + kGap + vw / 2, vw}};
    for (const Item& it : items) {
        auto p = plate(g.get(), it.cx, y, it.w);
        p->name = it.name;
        auto t = newText(g.get(), it.text, it.cx, y, "system-bold", kTextSize, 0, 0, TextAlign::Center);
        t->setFillColor(255, 240, 200);
        t->name = it.name + "Label";
        // Weak, because the video may finish after the scene and its label are gone; the alert
        // still shows then.
        std::weak_ptr<Text> label = t;
        GameState* state = &gs;
        // The visible word picks the handler, so it must match the one in items.
        if (it.text == "video") {
            p->onTap = [state, replay, label](const TapEvent&) {
                Replays* r = replaysOf(*state);
                if (!r || r->video().busy() || r->watching()) return true;
                const auto out = r->videoFor(replay);
                Engine& engine = state->svc.engine;
                const bool started = r->video().start(replay, out, [&engine, label](bool ok, const std::filesystem::path& v) {
                    if (auto l = label.lock()) l->text = "video";
                    engine.alerts.show("Quillhaven", ok ? "The video is saved in\n" + v.string() : "The video could not be made.",
                                       {"OK"}, [](int) {});
                });
                // Changed only once the start succeeded; a refused start leaves "video" standing.
                if (auto l = label.lock(); l && started) l->text = "saving...";
                return true;
            };
        } else {
            p->onTap = [state, replay, back](const TapEvent&) {
                Replays* r = replaysOf(*state);
                if (!r || r->watching() || state->foxShowed) return true;
                Replays::WatchOptions o;
                o.back = back;
                if (!r->watch(replay, o))
                    state->svc.engine.alerts.show("Quillhaven", "This replay cannot be played:\n" + r->error(), {"OK"},
                                                  [](int) {});
                return true;
            };
        }
    }
    return g;
}

}  // namespace qh
