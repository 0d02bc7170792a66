#include "engine/core/engine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace qh {

ListenerId FrameHandlers::add(std::function<void()> fn) {
    list_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void FrameHandlers::remove(ListenerId id) {
    for (auto& p : list_)
        if (p.first == id) p.second = nullptr;  // cleared now, erased after the frame's run
    std::erase_if(list_, [](const auto& p) { return !p.second; });
}

void FrameHandlers::run() {
    // A handler may add or remove handlers; each runs from a copy of the list as it stood.
    auto snapshot = list_;
    for (auto& [id, fn] : snapshot) {
        const bool stillThere = std::any_of(list_.begin(), list_.end(), [id = id](const auto& p) { return p.first == id; });
        if (stillThere && fn) fn();
    }
}

namespace {
GroupPtr makeStage() { return newGroup(nullptr); }
}  // namespace

Engine::Engine(Audio& audio, System& system, uint64_t seed)
    : audio_(audio),
      system_(system),
      stage_(makeStage()),
      sceneLayer_(newGroup(stage_.get())),
      overlay_(newGroup(stage_.get())),
      random(seed),
      cosmetic(seed ^ 0x5DEECE66Dull) {
    stage_->name = "stage";
    sceneLayer_->name = "scenes";
    overlay_->name = "overlay";
}

Engine::~Engine() = default;

void Engine::setMetrics(const TextMetrics* m) {
    metrics_ = m ? m : &roughMetrics_;
    input.setMetrics(*metrics_);
    alerts.setMetrics(metrics_);
}

void Engine::setWindowSize(double w, double h) {
    letterbox_ = Letterbox::compute(w, h);
    alerts.setScreen(letterbox_.ox, letterbox_.oy, letterbox_.whW, letterbox_.whH);
}

void Engine::advance(int64_t ms) {
    const int64_t target = clock_ + std::max<int64_t>(ms, 0);
    scenes.applyPending();
    for (;;) {
        const int64_t nextFrame = frameTime(frames_ + 1);
        const int64_t nextTimer = timers.nextDue();
        const int64_t t = std::min(nextFrame, nextTimer);
        if (t > target) break;
        clock_ = t;
        // At the same instant timers go first: a frame then shows what they did.
        if (nextTimer <= nextFrame) {
            timers.fireNext(t);
        } else {
            ++frames_;
            tweens.update(t);
            sprites.update(t);
            enterFrame.run();
            audio_.update();
            scenes.applyPending();
            takeAfterFrame();
        }
        scenes.applyPending();
    }
    clock_ = target;
}

int64_t Engine::advanceToNextFrame() {
    const int64_t target = frameTime(frames_ + 1);
    advance(target - clock_);
    return clock_;
}

double Engine::holdToGrid(double v) { return std::round(v * 64) / 64; }

bool Engine::key(const KeyEvent& e) {
    InputEvent in;
    in.kind = InputEvent::Kind::Key;
    in.key = e;
    // An event that already carries its action (a replay of what the map said then) keeps it.
    // The tap sees the key with its action: a recording keeps what the game acted on, so a
    // replay stays the same game whatever the player binds later.
    if (in.key.action.empty() && keyMap_) keyMap_(in.key);
    if (inputTap && inputTap(in)) return true;
    return take(in);
}

ListenerId Engine::setKeyMap(std::function<void(KeyEvent&)> map) {
    keyMap_ = std::move(map);
    return ++keyMapId_;
}

void Engine::clearKeyMap(ListenerId id) {
    if (id != keyMapId_) return;
    keyMap_ = nullptr;
}

bool Engine::touch(TouchPhase phase, int64_t id, double x, double y) {
    InputEvent in;
    in.phase = phase;
    in.id = id;
    in.x = holdToGrid(x);
    in.y = holdToGrid(y);
    if (inputTap && inputTap(in)) return true;
    return take(in);
}

void Engine::suspend() {
    InputEvent in;
    in.kind = InputEvent::Kind::Suspend;
    if (inputTap && inputTap(in)) return;
    take(in);
}

void Engine::touchAfterFrame(TouchPhase phase, int64_t id, double x, double y) {
    InputEvent in;
    in.afterFrame = true;
    in.phase = phase;
    in.id = id;
    in.x = holdToGrid(x);
    in.y = holdToGrid(y);
    afterFrame_.emplace_back(std::move(in), true);
}

bool Engine::deliver(const InputEvent& e) {
    if (e.afterFrame) {
        afterFrame_.emplace_back(e, false);
        return false;
    }
    return take(e);
}

void Engine::takeAfterFrame() {
    // Each in the order given; one that ends the scene leaves the rest for the next scene, as a
    // finger that lands a moment later would.
    auto waiting = std::move(afterFrame_);
    afterFrame_.clear();
    for (auto& [e, viaTap] : waiting) {
        if (viaTap && inputTap && inputTap(e)) continue;
        take(e);
    }
}

bool Engine::take(const InputEvent& e) {
    bool handled = false;
    switch (e.kind) {
        case InputEvent::Kind::Key: handled = alerts.key(e.key) || input.key(e.key); break;
        case InputEvent::Kind::Touch: handled = input.touch(e.phase, e.id, e.x, e.y); break;
        case InputEvent::Kind::Suspend: suspended.run(); break;
    }
    scenes.applyPending();
    return handled;
}

}  // namespace qh
