#pragma once
// Scenes by name, each with create, enter, exit and destroy. A change of scene is asked for at
// any time and carried out between events, so a scene is never torn down under the callback
// that asked to leave it.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/lifetime.h"
#include "engine/core/tweens.h"

namespace qh {

class Scene {
public:
    virtual ~Scene() = default;
    virtual void create(Group& view) { (void)view; }
    virtual void enter() {}
    virtual void exit() {}
    virtual void destroy() {}
    // Guard for timers and callbacks that must not outlive the scene.
    LifeToken lifetime() const { return alive_.token(); }

private:
    Lifetime alive_;
};

enum class SceneEffect { None, CrossFade };

class SceneManager {
public:
    static constexpr int64_t kCrossFadeMs = 500;

    SceneManager(Group& layer, Tweens& tweens) : layer_(layer), tweens_(tweens) {}
    ~SceneManager();

    // Adds a scene under a new name. A name already taken is refused (a log line, false): two
    // parts of the game that each think they own a scene would otherwise silently swap it.
    bool registerScene(const std::string& name, std::function<std::unique_ptr<Scene>()> factory);
    // Puts another factory under a name already registered, for the one who means to (the
    // application giving a scene the services only it has). A name not yet taken is refused
    // the same way, so a misspelt name cannot add a scene nobody goes to.
    bool replaceScene(const std::string& name, std::function<std::unique_ptr<Scene>()> factory);
    bool hasScene(const std::string& name) const { return factories_.count(name) != 0; }

    void gotoScene(const std::string& name, SceneEffect effect = SceneEffect::None);
    // Runs destroy and frees the view. Removing the current scene leaves no scene current.
    void removeScene(const std::string& name);
    // Removes every live scene, running their destroy handlers; for the end of the run.
    void removeAll();

    const std::string& current() const { return current_; }
    const std::string& previous() const { return previous_; }
    Group* view(const std::string& name) const;
    Scene* scene(const std::string& name) const;
    bool transitioning() const { return fading_; }

    // The engine calls this after every event it delivers.
    void applyPending();

private:
    struct Live {
        std::unique_ptr<Scene> scene;
        GroupPtr view;
    };
    void change(const std::string& name, SceneEffect effect);
    void finishChange(const std::string& from, const std::string& to);

    Group& layer_;
    Tweens& tweens_;
    std::unordered_map<std::string, std::function<std::unique_ptr<Scene>()>> factories_;
    std::unordered_map<std::string, Live> live_;
    std::vector<std::pair<std::string, SceneEffect>> pending_;
    std::string current_, previous_;
    bool fading_ = false;
    GroupPtr blocker_;
};

}  // namespace qh
