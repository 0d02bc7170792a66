// --open: every dialog and overlay it names really comes up over its scene in a whole game (the
// real sheets and buttons), each seen by what the player would see of it, and a step that cannot
// be taken is said, never a picture taken without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>
#include <string>

#include "app/app.h"
#include "app/openOverlay.h"
#include "game/guide.h"
#include "game/scene.h"
#include "hardening/hardening_fixture.h"
#include "state/achiev.h"
#include "state/sceneNames.h"

namespace qh {
namespace {

using hardening::AppRun;

bool alertSays(AppRun& r, const std::string& title, const std::string& message = {}) {
    const AlertInfo* top = r.engine.alerts.top();
    return top && top->title == title && (message.empty() || top->message == message);
}

bool shows(AppRun& r, const std::string& name) {
    Node* n = hardening::Screen(r.engine).named(name);
    return n && n->effectivelyVisible();
}

Guide* guideOf(AppRun& r) {
    auto* game = dynamic_cast<GameScene*>(r.engine.scenes.scene(scenes::scene));
    return game ? game->guide() : nullptr;
}
// The guide at that step, its fox standing and waiting for the player.
bool guideAt(AppRun& r, Guide::Step step) {
    Guide* g = guideOf(r);
    return g && g->step() == step && g->foxStanding();
}

struct Case {
    const char* name;
    std::function<bool(AppRun&)> seen;  // what the player sees once it is open
};

const Case kCases[] = {
    {"welcome", [](AppRun& r) { return shows(r, "foxBubble"); }},
    {"quit", [](AppRun& r) { return alertSays(r, "Quillhaven", "Quit the game? "); }},
    {"banner", [](AppRun& r) { return r.gs().achiev && r.gs().achiev->bannerOnScreen(); }},
    {"world-shortfall", [](AppRun& r) { return alertSays(r, "Not enough grains!"); }},
    {"shop-hint", [](AppRun& r) { return shows(r, "foxBubble"); }},
    {"shop-shortfall", [](AppRun& r) { return alertSays(r, "Not enough grains!"); }},
    {"pause", [](AppRun& r) { return r.gs().paused && !r.engine.alerts.isOpen(); }},
    {"leave", [](AppRun& r) { return r.gs().paused && alertSays(r, "Quillhaven"); }},
    {"restart", [](AppRun& r) { return r.gs().paused && alertSays(r, "Quillhaven"); }},
    {"guide", [](AppRun& r) { return guideAt(r, Guide::Step::OneColour) && guideOf(r)->line() == Guide::kOneColour; }},
    {"guide-wrong", [](AppRun& r) { return guideAt(r, Guide::Step::OneColour) && guideOf(r)->line() == Guide::kWrong; }},
    {"guide-2", [](AppRun& r) { return guideAt(r, Guide::Step::TwoColours); }},
    {"guide-3", [](AppRun& r) { return guideAt(r, Guide::Step::Alone); }},
    {"guide-stones", [](AppRun& r) { return guideOf(r) && guideOf(r)->step() == Guide::Step::Stones; }},
    {"rate", [](AppRun& r) { return alertSays(r, "Rate Quillhaven"); }},
    {"network", [](AppRun& r) { return alertSays(r, "Game Center"); }},
    {"network-achievements", [](AppRun& r) { return shows(r, "network achievements"); }},
    {"network-scores", [](AppRun& r) { return shows(r, "network leaderboard"); }},
    {"sign-in-failed", [](AppRun& r) { return alertSays(r, "Game Center", kSignInFailed); }},
    {"credits", [](AppRun& r) { return shows(r, "credits"); }},
    {"achievements", [](AppRun& r) { return shows(r, "achievements list"); }},
};

// A first start answered, then the opener made and its scene entered, as the command line does.
struct Opened {
    bool done = false;
    std::string failure;
};

Opened open(AppRun& run, const OpenableOverlay& overlay, bool guideDone = false) {
    Opened result;
    // The guide's steps need a new player's game, as on a new documents folder.
    if (std::string(overlay.name).rfind("guide", 0) == 0) run.gs().noGuide = false;
    run.app.start();
    for (int i = 0; i < 5 && run.engine.alerts.isOpen(); ++i) run.engine.alerts.answer(1);  // sounds
    run.engine.advance(500);
    // Past the first visits that greet by themselves (the menu's welcome, the shop's hint): what
    // shows is what the opener opened.
    run.gs().isFirstStore = false;
    if (guideDone) run.gs().tutorial = true;
    run.engine.scenes.gotoScene(scenes::scoremenu);
    run.engine.advance(600);
    EXPECT_FALSE(shows(run, "foxBubble"));
    OverlayOpener opener(run.gs(), overlay, [&result](const std::string& why) { result.failure = why; });
    run.engine.scenes.gotoScene(overlay.scene);
    for (int i = 0; i < 200 && !opener.done(); ++i) run.engine.advance(100);
    result.done = opener.done();
    run.engine.advance(1000);  // a bubble's or a banner's slide in
    return result;
}

TEST(OpenOverlay, EveryNamedOverlayComesUpOverItsScene) {
    ASSERT_EQ(std::size(kCases), openableOverlays().size()) << "a case for every name --open takes";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const OpenableOverlay* overlay = findOverlay(c.name);
        ASSERT_NE(overlay, nullptr);
        auto docs = hardening::freshDir("open");
        // The one failure that needs the network's help: it refuses every login.
        if (std::string(c.name) == "sign-in-failed")
            hardening::writeFile(docs / "quillhaven.conf", "gamenet_fail_login = true\n");
        {
            AppRun run(docs, 7);
            const Opened o = open(run, *overlay);
            EXPECT_EQ(o.failure, "");
            EXPECT_TRUE(o.done);
            EXPECT_EQ(run.current(), overlay->scene);
            EXPECT_TRUE(c.seen(run)) << c.name << " is not on the screen";
            while (run.engine.alerts.isOpen()) run.engine.alerts.answer(0);
        }
        std::filesystem::remove_all(docs);
    }
    EXPECT_EQ(findOverlay("no such thing"), nullptr);
}

// What cannot be opened says why instead of opening something else: the sign-in failure with a
// network that signs in, a banner when every achievement is earned already.
TEST(OpenOverlay, AStepThatCannotBeTakenSaysWhy) {
    {
        auto docs = hardening::freshDir("open");
        {
            AppRun run(docs, 7);
            const Opened o = open(run, *findOverlay("sign-in-failed"));
            EXPECT_NE(o.failure.find("did not fail"), std::string::npos) << o.failure;
            EXPECT_TRUE(o.done);
        }
        std::filesystem::remove_all(docs);
    }
    {
        // The guide's steps on a folder whose guide is done: there is none to show.
        auto docs = hardening::freshDir("open");
        {
            AppRun run(docs, 7);
            const Opened o = open(run, *findOverlay("guide-2"), true);
            EXPECT_NE(o.failure.find("guide done"), std::string::npos) << o.failure;
        }
        std::filesystem::remove_all(docs);
    }
    {
        auto docs = hardening::freshDir("open");
        {
            AppRun run(docs, 7);
            run.app.start();
            for (int i = 0; i < 5 && run.engine.alerts.isOpen(); ++i) run.engine.alerts.answer(1);
            run.engine.advance(500);  // the menu brings up the achievements record
            ASSERT_TRUE(run.gs().achiev);
            unlockAll(run.gs());
            std::string failure;
            OverlayOpener opener(run.gs(), *findOverlay("banner"), [&failure](const std::string& why) { failure = why; });
            run.engine.scenes.gotoScene(scenes::menu);
            run.engine.advance(OverlayOpener::kSettleMs + 2 * OverlayOpener::kStepMs);
            EXPECT_NE(failure.find("earned already"), std::string::npos) << failure;
            EXPECT_FALSE(run.gs().achiev->bannerOnScreen());
        }
        std::filesystem::remove_all(docs);
    }
}

// --- taps on an overlay are the overlay's ------------------------------------------------------

// What the player could tell of the scene under an overlay: where the game is, what it keeps
// (grains, sound, switches, the game's own count), and every named object of the scene's view
// with whether it shows and what it says, the overlay's own objects left out.
struct Picture {
    std::string scene;
    std::vector<std::string> lines;
    bool operator==(const Picture&) const = default;
};

void describe(const Node& n, const std::set<std::string>& own, std::vector<std::string>& out) {
    if (own.count(n.name)) return;
    if (!n.name.empty()) {
        std::string line = n.name + (n.effectivelyVisible() ? " shown" : " hidden");
        if (n.type() == NodeType::Text) line += " \"" + static_cast<const Text&>(n).text + "\"";
        out.push_back(line);
    }
    if (n.type() == NodeType::Group)
        for (const auto& c : static_cast<const Group&>(n).children()) describe(*c, own, out);
}

Picture pictureOf(AppRun& r, const std::set<std::string>& own) {
    GameState& gs = r.gs();
    Picture p{r.current(), {}};
    auto add = [&p](const std::string& what, double v) { p.lines.push_back(what + " " + std::to_string(v)); };
    add("cash", gs.cash);
    add("muted", gs.muted);
    add("sound", gs.soundVolume);
    add("music", gs.musicVolume);
    add("symbols", gs.colourSymbols);
    add("shake", gs.screenShake);
    add("hints", gs.keyHints.value_or(true));
    add("rated", gs.rated);
    add("score", static_cast<double>(gs.score));
    add("lives", gs.lifes);
    add("world", gs.gamestyle.value_or(0));
    if (Group* view = r.engine.scenes.view(r.current())) describe(*view, own, p.lines);
    return p;
}

Node* named(AppRun& r, const std::string& name) {
    std::vector<Node*> all;
    hardening::listeners(&r.engine.stage(), all);
    for (Node* n : all)
        if (n->name == name) return n;
    // Not listening itself (a board whose group listens): anywhere on the stage.
    std::function<Node*(Node&)> find = [&](Node& n) -> Node* {
        if (n.name == name && n.effectivelyVisible()) return &n;
        if (n.type() == NodeType::Group)
            for (const auto& c : static_cast<Group&>(n).children())
                if (Node* f = find(*c)) return f;
        return nullptr;
    };
    return find(r.engine.stage());
}

// Where an object lies on the content area, a group by what it holds.
void extentOf(const Node& n, const TextMetrics& m, double& x0, double& y0, double& x1, double& y1) {
    if (!n.visible) return;
    if (n.type() == NodeType::Group) {
        for (const auto& c : static_cast<const Group&>(n).children()) extentOf(*c, m, x0, y0, x1, y1);
        return;
    }
    const Bounds b = n.localBounds(m);
    for (auto [lx, ly] : {std::pair{b.xMin, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}, {b.xMax, b.yMin}}) {
        double cx = 0, cy = 0;
        n.localToContent(lx, ly, cx, cy);
        x0 = std::min(x0, cx), y0 = std::min(y0, cy), x1 = std::max(x1, cx), y1 = std::max(y1, cy);
    }
}

void tapMiddleOf(AppRun& r, const Node& n) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    extentOf(n, r.engine.metrics(), x0, y0, x1, y1);
    ASSERT_LT(x0, x1) << n.name << " has no place on the screen";
    // Within the screen: a veil wider than the window is tapped where the player can tap it.
    const Letterbox& lb = r.engine.letterbox();
    const double x = (std::max(x0, lb.ox) + std::min(x1, lb.ox + lb.whW)) / 2;
    const double y = (std::max(y0, lb.oy) + std::min(y1, lb.oy + lb.whH)) / 2;
    r.engine.input.touch(TouchPhase::Began, 1, x, y);
    r.engine.input.touch(TouchPhase::Ended, 1, x, y);
}

struct TapCase {
    const char* overlay;
    const char* middle;  // the object whose middle is the overlay's middle
    const char* close;   // its own close control ("" when it has none)
    // The overlay's own objects in the scene's view, left out of the picture (its state is its
    // own business: a pause menu that resumes hides its buttons).
    std::set<std::string> own;
    // The overlay's own question, which its middle may open (the pause menu's middle is "restart").
    const char* ownQuestion = "";
};

const std::vector<TapCase>& tapCases() {
    static const std::set<std::string> bubble{"foxBubble"};
    static const std::set<std::string> none{};
    static const std::set<std::string> pauseMenu{"resume", "restart", "Back to menu"};
    static const std::set<std::string> guide{"guide line"};
    static const std::vector<TapCase> all{
        {"welcome", "bubble", "cancel", bubble},
        {"quit", "alertMessage", "alertButton2", none},
        {"banner", "achievBanner", "", none},
        {"world-shortfall", "alertMessage", "alertButton1", none},
        {"shop-hint", "bubble", "cancel", bubble},
        {"shop-shortfall", "alertMessage", "alertButton1", none},
        {"pause", "restart", "resume", pauseMenu, "Quillhaven"},
        {"leave", "alertMessage", "alertButton2", none},
        {"restart", "alertMessage", "alertButton2", none},
        // The guide's line takes its taps; its "Skip" ends the guide, and the game comes after.
        {"guide", "guide line", "", guide},
        {"guide-wrong", "guide line", "", guide},
        {"guide-2", "guide line", "", guide},
        {"guide-3", "guide line", "", guide},
        {"guide-stones", "guide line", "", guide},
        {"rate", "alertMessage", "alertButton2", none},
        {"network", "alertMessage", "alertButton3", none},
        {"network-achievements", "network achievements", "", {"network achievements"}},
        {"network-scores", "network leaderboard", "", {"network leaderboard"}},
        {"sign-in-failed", "alertMessage", "alertButton1", none},
        {"credits", "credits panel", "credits hint", {"credits"}},
        {"achievements", "achievements list", "achievements back",
         {"achievements veil", "achievements list", "achievements title", "achievements back"}},
    };
    return all;
}

TEST(OverlayTaps, ATapOnAnOverlayOrItsCloseControlChangesNothingUnderIt) {
    ASSERT_EQ(tapCases().size(), openableOverlays().size()) << "a case for every name --open takes";
    for (const TapCase& c : tapCases()) {
        for (const bool onClose : {false, true}) {
            if (onClose && std::string(c.close).empty()) continue;
            SCOPED_TRACE(std::string(c.overlay) + (onClose ? ", its close control" : ", its middle"));
            auto docs = hardening::freshDir("taps");
            if (std::string(c.overlay) == "sign-in-failed")
                hardening::writeFile(docs / "quillhaven.conf", "gamenet_fail_login = true\n");
            {
                AppRun run(docs, 7);
                const Opened o = open(run, *findOverlay(c.overlay));
                ASSERT_EQ(o.failure, "");
                // The game under a pause menu stands still; anything else may have moved on.
                const Picture before = pictureOf(run, c.own);
                const AlertInfo* top = run.engine.alerts.top();
                const std::string question = top ? top->title + ": " + top->message : "";
                Node* target = named(run, onClose ? c.close : c.middle);
                ASSERT_NE(target, nullptr) << (onClose ? c.close : c.middle) << " is not on the screen";
                tapMiddleOf(run, *target);
                run.engine.advance(1500);  // a curtain, a slide, a scene change would be done
                top = run.engine.alerts.top();
                const std::string after = top ? top->title + ": " + top->message : "";
                if (!onClose && !question.empty()) {
                    EXPECT_EQ(after, question) << "a tap on a question's words answers nothing";
                } else {
                    EXPECT_TRUE(after.empty() || (!onClose && top->title == c.ownQuestion))
                        << "a question came up: " << after;
                }
                const Picture now = pictureOf(run, c.own);
                EXPECT_EQ(now.scene, before.scene) << "the tap went on to the scene under it";
                for (size_t i = 0; i < std::max(now.lines.size(), before.lines.size()); ++i) {
                    const std::string was = i < before.lines.size() ? before.lines[i] : "(nothing)";
                    const std::string is = i < now.lines.size() ? now.lines[i] : "(nothing)";
                    if (was != is) {
                        ADD_FAILURE() << "the scene under it changed: " << was << " -> " << is;
                        break;
                    }
                }
                while (run.engine.alerts.isOpen()) run.engine.alerts.answer(0);
            }
            std::filesystem::remove_all(docs);
        }
    }
}

// Escape closes the topmost overlay first, and only it: the scene under it stays as it was.
TEST(OverlayTaps, EscapeClosesTheTopmostOverlayAndNothingElse) {
    for (const char* name : {"welcome", "shop-hint", "quit", "credits", "achievements", "network-scores"}) {
        SCOPED_TRACE(name);
        const TapCase* c = nullptr;
        for (const TapCase& t : tapCases())
            if (std::string(t.overlay) == name) c = &t;
        ASSERT_NE(c, nullptr);
        auto docs = hardening::freshDir("taps");
        {
            AppRun run(docs, 7);
            const Opened o = open(run, *findOverlay(name));
            ASSERT_EQ(o.failure, "");
            const Picture before = pictureOf(run, c->own);
            run.engine.key({"back", true});
            run.engine.key({"back", false});
            run.engine.advance(1500);
            EXPECT_FALSE(run.engine.alerts.isOpen()) << "closed, and no question of the scene's came up";
            const Picture now = pictureOf(run, c->own);
            EXPECT_EQ(now.scene, before.scene) << "Escape went on to the scene";
            EXPECT_EQ(named(run, c->middle), nullptr) << "still open";
        }
        std::filesystem::remove_all(docs);
    }
}

}  // namespace
}  // namespace qh
