#pragma once
// The engine core as one object: the virtual clock and its 30 fps frames, timers, tweens, the
// display tree, input, scenes, alerts and the seeded generators. It never reads the wall clock:
// the SDL main loop feeds it real elapsed time, a test calls advance().

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/alerts.h"
#include "engine/core/audio.h"
#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/letterbox.h"
#include "engine/core/random.h"
#include "engine/core/scenes.h"
#include "engine/core/system.h"
#include "engine/core/timers.h"
#include "engine/core/tweens.h"

namespace qh {

class FrameHandlers {
public:
    ListenerId add(std::function<void()> fn);
    void remove(ListenerId id);
    void run();
    size_t count() const { return list_.size(); }

private:
    ListenerId nextId_ = 1;
    std::vector<std::pair<ListenerId, std::function<void()>>> list_;
};

// One input from outside the game as the engine takes it in: a touch, a key (pads arrive as
// keys) or the player turning away. It is what a replay file keeps and hands back.
struct InputEvent {
    enum class Kind { Touch, Key, Suspend };
    Kind kind = Kind::Touch;
    // Given by a frame handler (the bot): taken in once that frame is over, so that a replay can
    // hand it back at the same place in the order of events.
    bool afterFrame = false;
    TouchPhase phase = TouchPhase::Began;
    int64_t id = 0;
    double x = 0, y = 0;
    KeyEvent key;
};

class Engine {
public:
    static constexpr int kFps = 30;

    Engine(Audio& audio, System& system, uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Moves the clock on by ms, firing timers at their due times and frames at theirs.
    void advance(int64_t ms);
    // Runs until the next display frame has happened; returns its time.
    int64_t advanceToNextFrame();
    int64_t now() const { return clock_; }
    int64_t frameCount() const { return frames_; }
    static int64_t frameTime(int64_t frame) { return frame * 1000 / kFps; }

    // Input entry points; alerts take keys before anything else while they are up. Each is
    // offered to `inputTap` first. Touch coordinates are held to 1/64 of a content unit, so a
    // replay file carries exactly what the game acted on in a few bytes.
    bool key(const KeyEvent& e);
    // The one place a key or pad control is given its action (KeyEvent::action), before anything
    // sees it; whatever records or acts on keys after this sees the player's own controls. A new
    // map replaces the old one; the id clears it only while it is still the one set.
    ListenerId setKeyMap(std::function<void(KeyEvent&)> map);
    void clearKeyMap(ListenerId id);
    bool touch(TouchPhase phase, int64_t id, double x, double y);
    // The player turned away (focus lost, window minimised): the `suspended` handlers run.
    void suspend();
    // A touch given from inside a frame (the bot's finger): it is taken in when the frame is over.
    void touchAfterFrame(TouchPhase phase, int64_t id, double x, double y);
    static double holdToGrid(double v);

    // Sees every input above before the game does: a recorder keeps it (and answers false); a
    // replay being watched takes it for its own controls (true: the game never sees it).
    std::function<bool(const InputEvent&)> inputTap;
    // Carries out an input without offering it to the tap: what a replay hands back. An input
    // marked afterFrame waits for the end of the next frame.
    bool deliver(const InputEvent& e);

    void setWindowSize(double w, double h);
    const Letterbox& letterbox() const { return letterbox_; }

    Audio& audio() { return audio_; }
    System& system() { return system_; }
    const TextMetrics& metrics() const { return *metrics_; }
    void setMetrics(const TextMetrics* m);

    // The stage holds the scenes' layer and, above it, the overlay of alerts and banners.
    Group& stage() { return *stage_; }
    Group& sceneLayer() { return *sceneLayer_; }
    Group& overlay() { return *overlay_; }

private:
    bool take(const InputEvent& e);
    void takeAfterFrame();

    int64_t clock_ = 0;  // first, so the members below can point at it
    int64_t frames_ = 0;
    Audio& audio_;
    System& system_;
    TextMetrics roughMetrics_;
    const TextMetrics* metrics_ = &roughMetrics_;
    GroupPtr stage_, sceneLayer_, overlay_;
    Letterbox letterbox_;
    std::function<void(KeyEvent&)> keyMap_;
    ListenerId keyMapId_ = 0;
    // Inputs waiting for the end of the frame, and whether each is still to pass the tap.
    std::vector<std::pair<InputEvent, bool>> afterFrame_;

public:
    Timers timers{&clock_};
    Tweens tweens{&clock_};
    SpriteAnimator sprites{&clock_};
    FrameHandlers enterFrame;
    // Run when the player turns away from the game (the window loses the focus or is minimised):
    // a game pauses itself there and waits for the player to resume it.
    FrameHandlers suspended;
    // Work that need not be done inside a frame (the web engine behind ad pages), run by the
    // window's loop once a frame is shown, in the time before the next one is due; idleUntil()
    // says until when. Headless runs and tests have no such time and never run these: whoever
    // adds one does that work in its frame handler when no time between frames came.
    FrameHandlers betweenFrames;
    void runBetweenFrames(std::chrono::steady_clock::time_point until) {
        idleUntil_ = until;
        betweenFrames.run();
    }
    std::chrono::steady_clock::time_point idleUntil() const { return idleUntil_; }

private:
    std::chrono::steady_clock::time_point idleUntil_{};

public:
    Input input{*stage_, *metrics_};
    SceneManager scenes{*sceneLayer_, tweens};
    Alerts alerts{*overlay_, timers};
    Random random;    // gameplay draws
    Random cosmetic;  // looks only: never changes how a game goes
};

}  // namespace qh
