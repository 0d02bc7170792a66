#pragma once
// The nine scenes by name, the relay scene that restarts a game from scratch, and the answer to
// the hardware back key in each scene.

#include <functional>
#include <memory>
#include <string>

#include "app/GameState.h"
#include "engine/core/Input.h"
#include "engine/core/Scenes.h"

namespace qh {

namespace scenes {
inline constexpr const char* menu = "menu";
inline constexpr const char* worldScene = "worldScene";
inline constexpr const char* storeScene = "storeScene";
inline constexpr const char* scene = "scene";
inline constexpr const char* gameOver = "gameOver";
inline constexpr const char* tempScene = "tempScene";
inline constexpr const char* optmenu = "optmenu";
inline constexpr const char* scoremenu = "scoremenu";
inline constexpr const char* sliderScene = "sliderScene";
inline constexpr const char* controls = "controls";  // the controls page, off the options
}  // namespace scenes

// The relay scene: entering it frees the scene it came from and builds a fresh game.
class TempScene : public Scene {
public:
    explicit TempScene(GameState& gs) : gs_(gs) {}
    void enter() override;

private:
    GameState& gs_;
};

// Every scene of the game removes the one it came from when it is entered, so only one scene is
// ever alive and each visit builds its scene anew from GameState.
void removePreviousScene(GameState& gs);

// Leaves the current scene through the loading curtain.
void curtainTo(GameState& gs, const std::string& scene);

// The one question before the game ends (the menu's "Quit game" and the back key in the menu):
// "Yes" quits, "No" (the one Enter takes) stays.
void askQuit(GameState& gs);

// The hardware back key: acts when it goes down, by the current scene; always handled.
bool onBackKey(GameState& gs, const KeyEvent& e);

class Config;

// Scene factories of the game, under their names. The configuration gives the game-over screen
// its store link; without one the built-in defaults serve.
void registerScenes(GameState& gs, const Config* config = nullptr);

}  // namespace qh
