#include "engine/core/scenes.h"

#include "engine/core/log.h"

namespace qh {

SceneManager::~SceneManager() {
    // At teardown of the whole engine whatever the scenes point into may be gone already, so
    // their destroy handlers are not run here: the application calls removeAll() while it still
    // stands. The views are freed all the same.
    for (auto& [name, live] : live_)
        if (live.view) live.view->removeSelf();
}

void SceneManager::removeAll() {
    pending_.clear();
    while (!live_.empty()) {
        const std::string name = live_.begin()->first;  // a copy: the key goes with the entry
        removeScene(name);
    }
}

bool SceneManager::registerScene(const std::string& name, std::function<std::unique_ptr<Scene>()> factory) {
    if (hasScene(name)) {
        log("scene \"" + name + "\" is registered already; the second registration is refused");
        return false;
    }
    factories_[name] = std::move(factory);
    return true;
}

bool SceneManager::replaceScene(const std::string& name, std::function<std::unique_ptr<Scene>()> factory) {
    if (!hasScene(name)) {
        log("no scene named \"" + name + "\" to replace");
        return false;
    }
    factories_[name] = std::move(factory);
    return true;
}

void SceneManager::gotoScene(const std::string& name, SceneEffect effect) {
    if (!hasScene(name)) {
        log("no scene named \"" + name + "\"");
        return;
    }
    pending_.emplace_back(name, effect);
}

Group* SceneManager::view(const std::string& name) const {
    auto it = live_.find(name);
    return it == live_.end() ? nullptr : it->second.view.get();
}

Scene* SceneManager::scene(const std::string& name) const {
    auto it = live_.find(name);
    return it == live_.end() ? nullptr : it->second.scene.get();
}

void SceneManager::removeScene(const std::string& name) {
    auto it = live_.find(name);
    if (it == live_.end()) return;
    Live live = std::move(it->second);
    live_.erase(it);
    if (name == current_) current_.clear();
    if (live.scene) live.scene->destroy();
    if (live.view) {
        live.view->removeAll();
        live.view->removeSelf();
    }
}

void SceneManager::applyPending() {
    // A change asked for during a cross-fade waits for the fade to end.
    while (!pending_.empty() && !fading_) {
        auto [name, effect] = pending_.front();
        pending_.erase(pending_.begin());
        change(name, effect);
    }
}

void SceneManager::change(const std::string& name, SceneEffect effect) {
    if (name == current_) return;  // going to the scene on show changes nothing
    const std::string from = current_;
    auto it = live_.find(name);
    if (it == live_.end()) {
        Live live{factories_[name](), newGroup(&layer_)};
        live.view->name = name;
        it = live_.emplace(name, std::move(live)).first;
        it->second.scene->create(*it->second.view);
        // create() may have asked for the scene's own removal; it would be gone now.
        it = live_.find(name);
        if (it == live_.end()) return;
    }
    Group& next = *it->second.view;
    next.visible = true;
    next.toFront();
    if (Scene* old = scene(from)) old->exit();
    previous_ = from;
    current_ = name;
    Group* oldView = view(from);
    if (effect == SceneEffect::CrossFade && oldView) {
        fading_ = true;
        next.alpha = 0;
        // Nothing below takes touches while the two scenes blend.
        blocker_ = newGroup(&layer_);
        auto r = newRect(blocker_.get(), 480, 320, 100000, 100000);
        r->isHitTestable = true;
        r->alpha = 0;
        r->onTouch = [](const TouchEvent&) { return true; };
        r->onTap = [](const TapEvent&) { return true; };
        TweenParams out;
        out.time = kCrossFadeMs;
        out.alpha = 0.0;
        tweens_.to(oldView->shared_from_this(), out);
        TweenParams in;
        in.time = kCrossFadeMs;
        in.alpha = 1.0;
        in.onComplete = [this, from, name] { finishChange(from, name); };
        tweens_.to(next.shared_from_this(), in);
        return;
    }
    finishChange(from, name);
}

void SceneManager::finishChange(const std::string& from, const std::string& to) {
    fading_ = false;
    if (blocker_) {
        blocker_->removeSelf();
        blocker_.reset();
    }
    if (Group* old = view(from)) {
        old->visible = false;
        old->alpha = 1;
    }
    if (Group* v = view(to)) v->alpha = 1;
    if (Scene* s = scene(to); s && current_ == to) s->enter();
}

}  // namespace qh
