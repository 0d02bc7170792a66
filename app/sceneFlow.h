#pragma once
// The registry of every scene, the relay scene that restarts a game from scratch, and the answer to
// the hardware back key in each scene.

#include <functional>
#include <memory>
#include <string>

#include "state/gameState.h"
#include "state/sceneNames.h"
#include "engine/core/input.h"
#include "engine/core/scenes.h"

namespace qh {

// The relay scene: entering it frees the scene it came from and builds a fresh game.
class TempScene : public Scene {
public:
    explicit TempScene(GameState& gs) : gs_(gs) {}
    void enter() override;

private:
    GameState& gs_;
};

// The hardware back key: acts when it goes down, by the current scene; always handled.
bool onBackKey(GameState& gs, const KeyEvent& e);

class Config;

// Scene factories of the game, under their names. The configuration gives the game-over screen
// its store link; without one the built-in defaults serve.
void registerScenes(GameState& gs, const Config* config = nullptr);

}  // namespace qh
