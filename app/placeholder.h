#pragma once
// Stand-in screens for the scenes whose content is still being built. Each shows the world's
// background, the scene's name and buttons for the ways out that the scene flow gives it, so the
// whole flow (menu -> worlds -> shop -> game -> game over -> menu) can be walked today.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "state/gameState.h"
#include "engine/core/scenes.h"

namespace qh {

struct PlaceholderButton {
    std::string label;
    std::function<void()> action;
};

class PlaceholderScene : public Scene {
public:
    PlaceholderScene(GameState& gs, std::string title, std::function<std::vector<PlaceholderButton>()> buttons)
        : gs_(gs), title_(std::move(title)), buttons_(std::move(buttons)) {}
    void create(Group& view) override;
    void enter() override;

private:
    GameState& gs_;
    std::string title_;
    std::function<std::vector<PlaceholderButton>()> buttons_;
};

void registerPlaceholderScenes(GameState& gs);

}  // namespace qh
