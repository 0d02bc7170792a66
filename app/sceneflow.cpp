#include "app/sceneflow.h"

#include "app/curtain.h"
#include "app/placeholder.h"
#include "engine/core/Engine.h"

namespace qh {

void removePreviousScene(GameState& gs) {
    auto& sm = gs.svc.engine.scenes;
    if (!sm.previous().empty() && sm.previous() != sm.current()) sm.removeScene(sm.previous());
}

void TempScene::enter() {
    gs_.svc.engine.system().collectGarbage();
    removePreviousScene(gs_);
    gs_.svc.engine.scenes.gotoScene(scenes::scene);
}

void curtainTo(GameState& gs, const std::string& scene) {
    auto& sm = gs.svc.engine.scenes;
    Group* view = sm.view(sm.current());
    if (!view) {
        sm.gotoScene(scene);
        return;
    }
    lo(gs, *view, [&gs, scene] { gs.svc.engine.scenes.gotoScene(scene); });
}

bool onBackKey(GameState& gs, const KeyEvent& e) {
    if (e.keyName != "back") return false;  // volume keys and the rest go on to the system
    if (!e.down) return false;               // so does the release of the back key
    Engine& engine = gs.svc.engine;
    const std::string& current = engine.scenes.current();
    if (current == scenes::menu) {
        // One question at a time: a second press while it is up changes nothing.
        if (!engine.alerts.isOpen())
            engine.alerts.show("Quillhaven", "Quit the game? ", {"YES", "NO"}, [&engine](int button) {
                if (button == 1) engine.system().exitApp();
            });
    } else if (current == scenes::optmenu || current == scenes::scoremenu || current == scenes::gameOver ||
               current == scenes::worldScene) {
        curtainTo(gs, scenes::menu);
    } else if (current == scenes::storeScene) {
        curtainTo(gs, scenes::worldScene);
    } else if (current == scenes::sliderScene) {
        curtainTo(gs, engine.scenes.previous());
    }
    return true;  // the game decides: the system never closes it through the back key
}

void registerScenes(GameState& gs) {
    auto& sm = gs.svc.engine.scenes;
    sm.registerScene(scenes::tempScene, [&gs] { return std::make_unique<TempScene>(gs); });
    registerPlaceholderScenes(gs);
}

}  // namespace qh
