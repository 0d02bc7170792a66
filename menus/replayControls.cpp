/*
 * Builds the pair of plates that replay a kept game or turn it into a video, and shortens the path
 * shown once that video is written. Both tap handlers look the replays up through replaysOf at the
 * moment of the tap and do nothing when there are none. The watch handler hands over the scene to
 * come back to; the video handler starts the work, changes its own label, and leaves the result to
 * a callback that may come after the plates are gone.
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

// Leaves 11 units of wood at either end of the words, but no plate is narrower than 64: a text 30
// wide gets 64, one 70 wide gets 92.
double labelWidth(GameState& gs, const std::string& text) {
    double w = 0, h = 0;
    gs.svc.engine.metrics().measure("system-bold", kTextSize, text, 0, w, h);
    return std::max(64.0, w + 22);
}

constexpr const char* kSaving = "saving...";

}  // namespace

std::string shownPath(const TextMetrics& metrics, const std::filesystem::path& path) {
    // Its end tells the player where to look (the folder and the file): a path longer than the
    // alert's line loses its beginning, at a folder's edge, rather than break in the middle of a
    // name.
    const std::string whole = path.string();
    auto fits = [&metrics](const std::string& s) {
        double w = 0, h = 0;
        metrics.measure(Alerts::kMessageFont, Alerts::kMessageSize, s, 0, w, h);
        return w <= Alerts::kMessageWidth;
    };
    if (fits(whole)) return whole;
    // Starting at 1 skips the root slash, where "..." would only make the path longer. Each pass
    // drops one more leading folder, so the first fit keeps the most: "/home/docs/videos/a.mp4" is
    // tried as ".../docs/videos/a.mp4", then ".../videos/a.mp4".
    for (size_t cut = whole.find('/', 1); cut != std::string::npos; cut = whole.find('/', cut + 1))
        if (const std::string s = "..." + whole.substr(cut); fits(s)) return s;
    return ".../" + path.filename().string();  // a name too long for a line of its own wraps
}

namespace {

}  // namespace

// Null both when no replays are set and when the object is of another type, so callers test the
// result before using it.
Replays* replaysOf(GameState& gs) { return dynamic_cast<Replays*>(gs.replays); }

GroupPtr addReplayControls(GameState& gs, Group& parent, const std::filesystem::path& replay, double x, double y,
                           const std::string& back, const std::string& watchLabel, const std::string& prefix,
                           std::function<void()> returning) {
    auto g = newGroup(&parent);
    g->name = prefix + "replay";
    // The video button is as wide as the longer of its two words: "saving..." stays on it.
    const double ww = labelWidth(gs, watchLabel), vw = std::max(labelWidth(gs, "video"), labelWidth(gs, kSaving));
    // The pair is centred as a whole, not at its gap: with x = 500, ww = 80 and vw = 100 it runs
    // from 406 to 594, the plates centred on 446 and 544.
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
        // Held weakly, since a video may finish after the scene and its texts are gone; the
        // callback then skips the label and still shows the alert.
        std::weak_ptr<Text> label = t;
        GameState* state = &gs;
        // The text picks the handler, so a watchLabel of "video" would give both plates the video
        // one.
        if (it.text == "video") {
            p->onTap = [state, replay, label](const TapEvent&) {
                Replays* r = replaysOf(*state);
                if (!r || r->video().busy() || r->watching()) return true;
                const auto out = r->videoFor(replay);
                Engine& engine = state->svc.engine;
                const bool started = r->video().start(replay, out, [&engine, label](bool ok, const std::filesystem::path& v) {
                    if (auto l = label.lock()) l->text = "video";
                    engine.alerts.show("Quillhaven",
                                       ok ? "The video is saved in\n" + shownPath(engine.metrics(), v)
                                          : "The video could not be made.",
                                       {"OK"}, [](int) {});
                });
                // Changed only once start has accepted the job; a refused start leaves "video" on
                // the plate.
                if (auto l = label.lock(); l && started) l->text = kSaving;
                return true;
            };
        } else {
            p->onTap = [state, replay, back, returning](const TapEvent&) {
                Replays* r = replaysOf(*state);
                if (!r || r->watching() || state->foxShowed) return true;
                Replays::WatchOptions o;
                o.back = back;
                o.returning = returning;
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
