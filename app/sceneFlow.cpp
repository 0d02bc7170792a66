#include "app/sceneFlow.h"

#include "state/curtain.h"
#include "game/guide.h"
#include "game/scene.h"
#include "menus/controls.h"
#include "menus/menu.h"
#include "menus/optmenu.h"
#include "menus/scoremenu.h"
#include "progress/gameOver.h"
#include "progress/sliderScene.h"
#include "progress/storeScene.h"
#include "progress/worldScene.h"
#include "services/config/config.h"
#include "engine/core/engine.h"

namespace qh {

void TempScene::enter() {
    gs_.svc.engine.system().collectGarbage();
    removePreviousScene(gs_);
    gs_.svc.engine.scenes.gotoScene(scenes::scene);
}

bool onBackKey(GameState& gs, const KeyEvent& e) {
    if (e.keyName != "back") return false;  // volume keys and the rest go on to the system
    if (!e.down) return false;               // so does the release of the back key
    Engine& engine = gs.svc.engine;
    const std::string& current = engine.scenes.current();
    if (current == scenes::scene) {
        // The guided first game: back is its way out, on every platform.
        if (auto* game = dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene)); game && game->guide() && !gs.paused) {
            game->guide()->skip();
            return true;
        }
        // On a phone the back key neither pauses nor leaves a game. On the desktop it is Escape,
        // which a player reaches for to stop: it pauses, and from the pause menu it resumes.
        const std::string platform = engine.system().platformName();
        if (platform == "Android" || platform == "iPhone OS") return true;
        if (auto* game = dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene))) {
            if (gs.paused)
                game->resume();
            else
                game->pause();
        }
    } else if (current == scenes::menu) {
        // One question at a time: a second press while it is up changes nothing.
        if (!engine.alerts.isOpen()) askQuit(gs);
    } else if (current == scenes::optmenu || current == scenes::scoremenu || current == scenes::gameOver ||
               current == scenes::worldScene) {
        curtainTo(gs, scenes::menu);
    } else if (current == scenes::controls) {
        curtainTo(gs, scenes::optmenu);
    } else if (current == scenes::storeScene) {
        curtainTo(gs, scenes::worldScene);
    } else if (current == scenes::sliderScene) {
        curtainTo(gs, engine.scenes.previous());
    }
    return true;  // the game decides: the system never closes it through the back key
}

void registerScenes(GameState& gs, const Config* config) {
    static const Config defaults;  // read-only built-in values, for tests that bring no configuration
    const Config& cfg = config ? *config : defaults;
    auto& sm = gs.svc.engine.scenes;
    // Each scene once. The game over here shows no ads and the free-grains screen's cards reach
    // no Facebook or Twitter: the application replaces those two (and the options screen) with
    // the forms that hold its ad client and its sharing (app/app.cpp).
    sm.registerScene(scenes::tempScene, [&gs] { return std::make_unique<TempScene>(gs); });
    sm.registerScene(scenes::menu, [&gs] { return makeMenuScene(gs); });
    sm.registerScene(scenes::worldScene, [&gs] { return makeWorldScene(gs); });
    sm.registerScene(scenes::storeScene, [&gs] { return makeStoreScene(gs); });
    sm.registerScene(scenes::sliderScene, [&gs] { return makeSliderScene(gs); });
    sm.registerScene(scenes::scene, [&gs] {
        GameSceneOptions options;
        options.keyHints = gs.keyHints;  // the options screen's choice; unset, the platform decides
        options.guide = gs.guideDue();
        return makeGameScene(gs, options);
    });
    sm.registerScene(scenes::gameOver, [&gs, &cfg] { return makeGameOverScene(gs, cfg); });
    sm.registerScene(scenes::optmenu, [&gs] { return makeOptionsScene(gs); });
    sm.registerScene(scenes::scoremenu, [&gs] { return makeScoreMenuScene(gs); });
    sm.registerScene(scenes::controls, [&gs] { return makeControlsScene(gs); });
}

}  // namespace qh
