#pragma once
// --open WHAT: one of the game's dialogs or overlays opened over its scene, for a screenshot of
// it. Each is opened the way a player opens it: a tap on its button where the button stands on
// the screen. What no control opens (the fox's welcome on a first
// start, the shop's first-visit hint, an achievement's banner, the rate prompt after a game) is
// opened by the very call the game makes when it is due. Nothing is drawn or faked here: a step
// whose button is not on the screen fails the run instead of taking a picture without it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "state/gameState.h"

namespace qh {

class Guide;

struct OpenableOverlay {
    const char* name;   // what --open takes
    const char* scene;  // the scene it opens over
    const char* what;   // for --open list
};

// Every dialog and overlay --open knows, in the order the game meets them.
const std::vector<OpenableOverlay>& openableOverlays();
const OpenableOverlay* findOverlay(const std::string& name);
// The lines --open list prints.
std::string overlayList();

// Opens one overlay once its scene has stood for a moment (its curtain and entry slides done).
// From the moment it starts opening, alerts are no longer answered by themselves (--answer-alerts
// answers only what came before), so what it opens stays for the picture. `fail` hears, once,
// why a step could not be taken.
class OverlayOpener {
public:
    static constexpr int64_t kSettleMs = 1500;  // the scene's own entry, before the first step
    static constexpr int64_t kStepMs = 700;     // between steps: a slide or a pause menu's fade

    OverlayOpener(GameState& gs, const OpenableOverlay& overlay, std::function<void(const std::string&)> fail);
    ~OverlayOpener();
    OverlayOpener(const OverlayOpener&) = delete;
    OverlayOpener& operator=(const OverlayOpener&) = delete;

    bool done() const { return done_; }

private:
    using Step = std::function<std::string()>;  // "" when it was taken, else why not
    void begin();
    void run(size_t i);
    std::vector<Step> steps();
    std::string tap(const std::string& nameOrFrame);
    std::string answer(int button, const std::string& title);
    // The guided first game, played as it asks up to a step (Guide::Step), or one colour pressed
    // at its fox: the right one or a wrong one.
    Guide* guide() const;
    std::string guideTo(int step);
    std::string guidePress(bool right);

    static constexpr const char* kNotYet = "not yet";
    static constexpr int64_t kWaitMs = 100;
    static constexpr int kMaxWaits = 200;
    int waited_ = 0;

    GameState& gs_;
    Engine& engine_;
    const OpenableOverlay& overlay_;
    std::function<void(const std::string&)> fail_;
    std::vector<Step> steps_;
    ListenerId watch_ = 0;
    int64_t since_ = -1;
    bool done_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qh
