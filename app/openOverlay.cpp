/*
 * Turns a name given to --open into a list of small steps and plays them against the running game.
 * A frame listener waits until the overlay's scene has settled, then the step list is built and
 * run one step at a time, with a timer between steps so that the game's own frames pass. Each step
 * returns an empty string on success, a reason on failure, or the "not yet" text to be tried
 * again. Steps act through the engine's touch input, through its alerts, or by a direct call into
 * the game. The first real failure ends the run through the fail callback.
 */
#include "app/openOverlay.h"

#include "app/app.h"
#include "services/gamenet/gameNetworkSignIn.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/fox.h"
#include "game/guide.h"
#include "game/scene.h"
#include "menus/menu.h"
#include "progress/gameOver.h"
#include "progress/showFox.h"
#include "progress/storeScene.h"
#include "state/achiev.h"
#include "state/sceneNames.h"

namespace qh {

namespace {

constexpr int kSignedInStatus = GameNetworkSignIn::kSignedIn;

// What a finger can reach under `from`: named so or showing the frame of that name, shown with
// everything above it (or taking taps unseen, as the world page's middle does).
Node* reachable(Node* from, const std::string& nameOrFrame) {
    // A hidden node ends the search of its whole subtree, so nothing below it can match.
    if (!from || !from->visible) return nullptr;
    bool match = from->name == nameOrFrame;
    if (!match && from->type() == NodeType::Image) {
        const auto& img = static_cast<const Image&>(*from);
        match = img.sheet && img.sheet->frameOf(nameOrFrame) == img.frame;
    }
    // A match without a tap or touch handler is passed over and its children are still searched,
    // so a plain label that shares a button's name does not take the tap.
    if (match && (from->effectivelyVisible() || from->isHitTestable) && (from->onTap || from->onTouch)) return from;
    // Depth first in child order: when several nodes qualify, the first one met wins.
    if (from->type() == NodeType::Group)
        for (const auto& c : static_cast<Group*>(from)->children())
            if (Node* n = reachable(c.get(), nameOrFrame)) return n;
    return nullptr;
}

}  // namespace

// The name is the key steps() compares exactly, and the scene is what OverlayOpener waits for. A
// new entry therefore needs its own branch in steps(), or it ends in the "no way to open" failure
// there.
const std::vector<OpenableOverlay>& openableOverlays() {
    // Static and const, so the pointers findOverlay hands out, and the reference an OverlayOpener
    // keeps, stay valid for the whole run.
    static const std::vector<OpenableOverlay> all{
        {"welcome", scenes::menu, "the fox's welcome bubble of a first start"},
        {"quit", scenes::menu, "the quit question (\"Quit game\")"},
        {"banner", scenes::menu, "an achievement's banner sliding in"},
        {"world-shortfall", scenes::worldScene, "\"Not enough grains!\" for a locked world (its page, then its lock)"},
        {"shop-hint", scenes::storeScene, "the fox's hint of the shop's first visit"},
        {"shop-shortfall", scenes::storeScene, "\"Not enough grains!\" for the selected power-up"},
        {"pause", scenes::scene, "the pause menu (the pause button)"},
        {"leave", scenes::scene, "the pause menu's \"Back to menu\" question"},
        {"restart", scenes::scene, "the pause menu's \"restart\" question"},
        {"guide", scenes::scene, "the guided first game's first fox (a new documents folder)"},
        {"guide-wrong", scenes::scene, "the guide's first fox after a wrong colour"},
        {"guide-2", scenes::scene, "the guide's second fox, two colours in order"},
        {"guide-3", scenes::scene, "the guide's third fox, the player alone"},
        {"guide-stones", scenes::scene, "the guide's power stones"},
        {"rate", scenes::gameOver, "the rate prompt"},
        {"network", scenes::optmenu, "the game network's question (\"Connect to game center\")"},
        {"network-achievements", scenes::optmenu, "the game network's achievements (signed in first)"},
        {"network-scores", scenes::optmenu, "the game network's high score (signed in first)"},
        {"sign-in-failed", scenes::optmenu,
         "the message of a sign-in that failed (needs QUILLHAVEN_GAMENET_FAIL_LOGIN=true)"},
        {"credits", scenes::optmenu, "the credits (\"Credits\")"},
        {"achievements", scenes::optmenu, "the achievements view (\"achievementButton\")"},
    };
    return all;
}

// Exact, case-sensitive match; null for an unknown name, which main turns into a message and exit
// code 2.
const OpenableOverlay* findOverlay(const std::string& name) {
    for (const auto& o : openableOverlays())
        if (name == o.name) return &o;
    return nullptr;
}

std::string overlayList() {
    std::string out;
    for (const auto& o : openableOverlays()) {
        std::string line = "  " + std::string(o.name);
        // Pads the name to a column of 24 and leaves at least one space after a longer one: "
        // quit" grows from 6 to 24 characters, while a line of 30 would become 31.
        line.resize(std::max<size_t>(line.size() + 1, 24), ' ');
        out += line + "over " + o.scene + ": " + o.what + "\n";
    }
    return out;
}

OverlayOpener::OverlayOpener(GameState& gs, const OpenableOverlay& overlay, std::function<void(const std::string&)> fail)
    : gs_(gs), engine_(gs.svc.engine), overlay_(overlay), fail_(std::move(fail)) {
    watch_ = engine_.enterFrame.add([this] {
        if (engine_.scenes.current() != overlay_.scene) {
            // Leaving the scene restarts the wait, so the settling time has to pass in one
            // unbroken stay.
            since_ = -1;
            return;
        }
        if (since_ < 0) since_ = engine_.now();
        if (engine_.now() - since_ < kSettleMs) return;
        // The listener goes before the first step runs, so begin() happens once; the zero tells
        // the destructor that nothing is left to remove.
        engine_.enterFrame.remove(watch_);
        watch_ = 0;
        begin();
    });
}

// Just the listener needs removing by hand. A timer still pending holds a weak pointer to alive_,
// finds it expired and does nothing.
OverlayOpener::~OverlayOpener() {
    if (watch_) engine_.enterFrame.remove(watch_);
}

void OverlayOpener::begin() {
    engine_.alerts.setAutoAnswer(0);
    steps_ = steps();
    run(0);
}

// Plays step i and schedules what follows. The end is noticed one step delay after the last step:
// "pause" has one step, so it is done about 1500 + 700 = 2200 ms after its scene comes up, and
// "restart" with three steps after about 3600 ms.
void OverlayOpener::run(size_t i) {
    if (i >= steps_.size()) {
        done_ = true;
        log(std::string("--open ") + overlay_.name + ": opened");
        return;
    }
    // The wait count is shared by all steps and never reset. Its 200th "not yet" counts as a
    // failure, so at most 199 retries of 100 ms, roughly 20 seconds, are spent waiting in total.
    std::string why = steps_[i]();
    // A step that waits for the game (a fox still walking in) is tried again a while later.
    const bool wait = why == kNotYet && ++waited_ < kMaxWaits;
    if (!why.empty() && !wait) {
        // Done here means finished, not opened: main learns of the failure from the callback. No
        // timer is set after this, which keeps the callback to a single call.
        done_ = true;
        fail_(why == kNotYet ? "the game never came to it" : why);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // A retry runs the same index after the short delay; a step that was taken moves on to the
    // next index after the longer one.
    engine_.timers.performWithDelay(
        wait ? kWaitMs : kStepMs, [this, alive, i, wait](const TimerEvent&) {
            if (!alive.expired()) run(wait ? i : i + 1);
        });
}

// Success means the press was delivered, not that anything opened, which is why many step lists
// follow a tap with a check for the expected alert.
std::string OverlayOpener::tap(const std::string& nameOrFrame) {
    // The alerts lie over everything: while one is up, only its buttons can be reached.
    Node* n = reachable(&engine_.stage(), nameOrFrame);
    if (!n) return "nothing named \"" + nameOrFrame + "\" to tap on the " + engine_.scenes.current() + " screen";
    // The middle of the bounds is used rather than the node's origin, since the origin need not
    // lie inside what is drawn.
    const Bounds b = n->localBounds(engine_.metrics());
    double x = 0, y = 0;
    n->localToContent((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return "\"" + nameOrFrame + "\" has no place on the screen";
    // A press and a release on its centre, as a mouse click arrives.
    constexpr int64_t kFinger = 1;
    engine_.input.touch(TouchPhase::Began, kFinger, x, y);
    engine_.input.touch(TouchPhase::Ended, kFinger, x, y);
    return {};
}

// Looked up afresh on each call and not owned. Null when the scene is not a GameScene or has no
// guide, so callers must check it.
Guide* OverlayOpener::guide() const {
    auto* game = dynamic_cast<GameScene*>(engine_.scenes.scene(scenes::scene));
    return game ? game->guide() : nullptr;
}

std::string OverlayOpener::guidePress(bool right) {
    Guide* g = guide();
    auto fox = g ? g->fox() : nullptr;
    auto* game = dynamic_cast<GameScene*>(engine_.scenes.scene(scenes::scene));
    if (!fox || !game) return "no fox of the guide to answer";
    // The fox's count serves as the index of the slot to answer next, so repeated calls work
    // through a row of several colours in order.
    const auto wanted = fox->slotColour(fox->count);
    if (!wanted) return "the guide's fox shows no colour";
    // The button of the colour the row wants next (or, wrongly, the first of any other colour),
    // pressed where it stands, as a finger presses it.
    for (const auto& b : game->buttons()) {
        // With right true this skips every button whose colour differs from the wanted one; with
        // right false it skips the wanted colour itself.
        if (!b.g || (b.g->color == *wanted) != right) continue;
        double x = 0, y = 0;
        b.g->localToContent(0, 0, x, y);
        constexpr int64_t kFinger = 1;
        engine_.input.touch(TouchPhase::Began, kFinger, x, y);
        engine_.input.touch(TouchPhase::Ended, kFinger, x, y);
        return {};
    }
    return "no button of that colour";
}

// Called again and again by run() until the guide stands at the asked step. Steps are compared as
// numbers, so the enumerators of Guide::Step must stay in the order they are played.
std::string OverlayOpener::guideTo(int step) {
    Guide* g = guide();
    if (!g) return "no guide in this game: its documents folder has the guide done";
    const int now = static_cast<int>(g->step());
    // Stones is accepted without a standing fox; at the other steps the fox must have arrived, or
    // the picture would miss it.
    if (now == step && (g->step() == Guide::Step::Stones || g->foxStanding())) return {};
    if (now > step) return "the guide went past it";
    // The fox of an earlier step, standing and waiting: the player does what the guide says.
    if (g->foxStanding()) {
        // One colour is pressed per call, then "not yet" is returned. A fox that wants two colours
        // thus gets its presses in separate calls, at least 100 ms apart.
        if (const std::string why = guidePress(true); !why.empty()) return why;
    }
    return kNotYet;
}

std::string OverlayOpener::answer(int button, const std::string& title) {
    const AlertInfo* top = engine_.alerts.top();
    // The title is checked first so that a different alert lying on top is not answered by
    // mistake.
    if (!top || top->title != title) return "no \"" + title + "\" question to answer";
    engine_.alerts.answer(button);
    return {};
}

// Builds the list without acting: game state is read inside the steps, when each one runs, because
// earlier steps may have changed it. The lambdas hold this and the game state by reference, and
// are kept in the opener's own steps_.
std::vector<OverlayOpener::Step> OverlayOpener::steps() {
    const std::string name = overlay_.name;
    GameState& gs = gs_;
    auto tapOn = [this](std::string what) { return [this, what] { return tap(what); }; };
    // Both helpers copy their text into the step, since the step runs long after the helper's
    // argument is gone.
    auto opened = [this](std::string title) {
        return [this, title] {
            const AlertInfo* top = engine_.alerts.top();
            return top && top->title == title ? std::string() : "no \"" + title + "\" came up";
        };
    };
    if (name == "welcome") return {[&gs] {
        // What the menu does a second after a first start has been answered.
        showFox(gs, scenes::menu, 1, 1, MenuScene::kWelcome);
        return std::string();
    }};
    if (name == "quit") return {tapOn("wyjscie"), opened("Quillhaven")};
    if (name == "banner") return {[&gs] {
        // The first achievement not yet earned, as the game hands it out when it is.
        if (gs.achiev)
            for (const auto& [key, a] : gs.achiev->record().achievements)
                if (!a.showed) {
                    showAchiev(gs, key);
                    return std::string();
                }
        return std::string("every achievement is earned already: no banner is due");
    }};
    if (name == "world-shortfall") return {
        [this, &gs] {
            // From an open world's page the player pages on to the next world first.
            return gs.IsUnlocked(gs.gamestyle.value_or(1)) ? tap("rightArrow") : std::string();
        },
        [this, &gs] {
            // The world is read again here, after the page turn of the step before has had its
            // delay.
            if (gs.IsUnlocked(gs.gamestyle.value_or(1))) return std::string("every world is open: nothing to afford");
            return tap("locker");
        },
        opened("Not enough grains!")};
    if (name == "shop-hint") return {[&gs] {
        // What the shop does a second into its first visit.
        showFox(gs, scenes::storeScene, 1, 1, kFirstVisitHint);
        return std::string();
    }};
    if (name == "shop-shortfall") {
        // The dearest power-up the player has not unlocked: its board, then "unlock".
        auto id = std::make_shared<std::string>();
        return {[this, &gs, id] {
                    int dearest = -1;
                    // Starting from -1 lets a price of 0 count, and on equal prices the first
                    // power-up stays. The dearest is the one to try: with 500 grains and prices of
                    // 300 and 900, the 900 one still brings up the shortfall.
                    for (const auto& [key, p] : gs.powers)
                        if (!isUnlocked(p) && unlockPrice(p) > dearest) {
                            dearest = unlockPrice(p);
                            *id = key;
                        }
                    if (dearest < 0) return std::string("every power-up is unlocked: nothing to afford");
                    // Exactly enough grains counts as affordable, so a price equal to the cash
                    // gives no shortfall either.
                    if (dearest <= gs.cash) return "the player can afford every power-up (" + std::to_string(gs.cash) + " grains)";
                    return tap("board:" + *id);
                },
                tapOn("unlock"), opened("Not enough grains!")};
    }
    if (name == "pause") return {tapOn("pauseB")};
    if (name == "leave") return {tapOn("pauseB"), tapOn("Back to menu"), opened("Quillhaven")};
    if (name == "restart") return {tapOn("pauseB"), tapOn("restart"), opened("Quillhaven")};
    // A prefix test for the whole guide family; "guide" and "guide-wrong" both fall through to the
    // one-colour step.
    if (name.rfind("guide", 0) == 0) {
        const Guide::Step to = name == "guide-2"        ? Guide::Step::TwoColours
                               : name == "guide-3"      ? Guide::Step::Alone
                               : name == "guide-stones" ? Guide::Step::Stones
                                                        : Guide::Step::OneColour;
        std::vector<Step> out{[this, to] { return guideTo(static_cast<int>(to)); }};
        if (name == "guide-wrong") out.push_back([this] { return guidePress(false); });
        return out;
    }
    if (name == "rate") return {[this] {
        auto* over = dynamic_cast<GameOverScene*>(engine_.scenes.scene(scenes::gameOver));
        if (!over) return std::string("the game-over scene is not the game's own");
        // The reward comes first on every game over; the prompt follows its "OK".
        while (engine_.alerts.isOpen()) engine_.alerts.answer(1);
        over->askToRate();
        return std::string();
    }};
    if (name == "network") return {tapOn("Connect to game center"), opened("Game Center")};
    if (name == "network-achievements" || name == "network-scores") {
        const int button = name == "network-achievements" ? 1 : 2;
        // Signed in, the first answer opens the screen. Not signed in (a first start signs in
        // nobody quietly), it signs in, and the question asked again opens it.
        auto wasIn = std::make_shared<bool>(false);
        // Turns a step into one that succeeds at once if the player was signed in from the start.
        // The flag is shared through a pointer because it is set by the second step, after these
        // wrappers have been made.
        auto again = [this, wasIn](Step step) {
            return [wasIn, step] { return *wasIn ? std::string() : step(); };
        };
        return {tapOn("Connect to game center"),
                [this, button, wasIn, &gs] {
                    *wasIn = gs.loggedInStatus == kSignedInStatus;
                    return answer(button, "Game Center");
                },
                again(tapOn("Connect to game center")), again([this, button] { return answer(button, "Game Center"); })};
    }
    if (name == "sign-in-failed")
        return {tapOn("Connect to game center"), [this] { return answer(1, "Game Center"); }, [this] {
                    const AlertInfo* top = engine_.alerts.top();
                    // Recognised by the alert's message rather than its title.
                    return top && top->message == kSignInFailed
                               ? std::string()
                               : std::string("the sign-in did not fail (start with QUILLHAVEN_GAMENET_FAIL_LOGIN=true)");
                }};
    if (name == "credits") return {tapOn("Credits")};
    if (name == "achievements") return {tapOn("achievementButton")};
    // A listed name without a branch above gets a single failing step, so it is reported through
    // the fail callback instead of counting as opened with nothing done.
    return {[name] { return "no way to open \"" + name + "\""; }};
}

}  // namespace qh
