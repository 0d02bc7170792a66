/*
 * Builds plain screens from a backdrop, a title plate and a column of tappable buttons.
 * Registration stores a factory under each scene name; create() later asks for the button list, so
 * the closures are made anew with the view. They refer to the GameState and Engine without owning
 * them, so both must outlive the factories and the timers started here.
 */
#include "app/placeholder.h"
#include "state/cover.h"

#include "app/sceneFlow.h"
#include "engine/core/engine.h"

namespace qh {

void PlaceholderScene::create(Group& view) {
    const Letterbox& lb = gs_.svc.engine.letterbox();
    if (auto bg = gs_.sheet ? newImage(&view, gs_.sheet, "background") : nullptr) {
        coverScreen(lb, *bg);
    } else {
        auto r = newRect(&view, 480, 320, lb.whW, lb.whH);
        r->setFillColor(90, 140, 70);
    }
    auto plate = newRoundedRect(&view, 480, 120, 520, 90, 20);
    plate->setFillColor(250, 240, 220, 230);
    plate->setStrokeColor(90, 60, 30);
    plate->strokeWidth = 4;
    auto title = newText(&view, title_, 480, 120, gs_.font.empty() ? "system-bold" : gs_.font, 48, 0, 0,
                         TextAlign::Center);
    title->setFillColor(60, 40, 20);
    auto buttons = buttons_();
    // Rows step by 90 for faces 70 high, which leaves gaps of 20: four buttons sit at 250, 340,
    // 430 and 520.
    double y = 250;
    for (auto& b : buttons) {
        auto face = newRoundedRect(&view, 480, y, 360, 70, 16);
        face->name = "button:" + b.label;
        face->setFillColor(240, 225, 190);
        face->setStrokeColor(90, 60, 30);
        face->strokeWidth = 3;
        // The handler outlives the local button list, so it holds its own copy; a reference to b
        // would dangle once create() returns.
        auto action = b.action;
        face->onTap = [action](const TapEvent&) {
            action();
            return true;
        };
        auto label = newText(&view, b.label, 480, y, gs_.font.empty() ? "system-bold" : gs_.font, 36, 0, 0,
                             TextAlign::Center);
        label->setFillColor(60, 40, 20);
        y += 90;
    }
}

// The scene left behind goes only once this one is entered; removePreviousScene() skips an empty
// name or the current scene's own.
void PlaceholderScene::enter() { removePreviousScene(gs_); }

void registerPlaceholderScenes(GameState& gs) {
    auto& sm = gs.svc.engine.scenes;
    Engine& engine = gs.svc.engine;
    // The factory runs after this call has ended, so it copies buttons and the title pointer; the
    // title's text must last, as a literal does.
    auto add = [&](const char* name, const char* title, std::function<std::vector<PlaceholderButton>()> buttons) {
        sm.registerScene(name, [&gs, title, buttons] { return std::make_unique<PlaceholderScene>(gs, title, buttons); });
    };
    // The outer call fixes the target, the returned closure is the button's action, and the scene
    // changes 1000 ms after the tap, without the curtain.
    auto later = [&engine](const char* scene) {
        return [&engine, scene] {
            engine.timers.performWithDelay(1000, [&engine, scene](const TimerEvent&) { engine.scenes.gotoScene(scene); });
        };
    };
    add(scenes::menu, "Quillhaven", [&gs, &engine] {
        return std::vector<PlaceholderButton>{
            {"New game", [&gs] { gs.restart(); curtainTo(gs, scenes::worldScene); }},
            {"Options", [&gs] { curtainTo(gs, scenes::optmenu); }},
            {"High scores", [&gs] { curtainTo(gs, scenes::scoremenu); }},
            {"Quit game", [&engine] {
                 engine.alerts.show("Quillhaven", "Quit the game? ", {"YES", "NO"}, [&engine](int b) {
                     // Buttons count from one in list order, so 1 is YES and other values leave
                     // the game running.
                     if (b == 1) engine.system().exitApp();
                 });
             }}};
    });
    add(scenes::worldScene, "Worlds", [&gs, &engine] {
        return std::vector<PlaceholderButton>{
            {"Play", [&gs] { curtainTo(gs, scenes::storeScene); }},
            {"Get More", [&engine] { engine.scenes.gotoScene(scenes::sliderScene, SceneEffect::CrossFade); }},
            {"Back", [&gs] { curtainTo(gs, scenes::menu); }}};
    });
    add(scenes::storeScene, "Power-ups", [&gs, &engine] {
        return std::vector<PlaceholderButton>{
            {"Play", [&gs] { curtainTo(gs, scenes::scene); }},
            {"Get More", [&engine] { engine.scenes.gotoScene(scenes::sliderScene, SceneEffect::CrossFade); }},
            {"Back", [&gs] { curtainTo(gs, scenes::worldScene); }}};
    });
    // The builder runs after this function returns, so it takes the local later by value. A
    // restart passes through tempScene, which removes the old game before going to a new one.
    add(scenes::scene, "The game", [&gs, later] {
        return std::vector<PlaceholderButton>{{"Game over", later(scenes::gameOver)},
                                              {"Back to menu", later(scenes::menu)},
                                              {"restart", later(scenes::tempScene)}};
    });
    add(scenes::gameOver, "Game over", [&gs, later] {
        return std::vector<PlaceholderButton>{{"Back to menu", [&gs] { curtainTo(gs, scenes::menu); }},
                                              {"restart", later(scenes::tempScene)}};
    });
    add(scenes::optmenu, "Options", [&gs] {
        return std::vector<PlaceholderButton>{{"Back", [&gs] { curtainTo(gs, scenes::menu); }}};
    });
    add(scenes::scoremenu, "High scores", [&gs] {
        return std::vector<PlaceholderButton>{{"Back", [&gs] { curtainTo(gs, scenes::menu); }}};
    });
}

}  // namespace qh
