#pragma once
// menu: the main menu, the scene "menu". The hub of the game: start-up ends here and the game,
// the game over, the options, the high scores and the world selection all come back here. Four
// buttons (new game, high scores, options, quit) and a sound toggle; it starts the menu music
// afresh when the player comes back from play, greets a first-time player through the fox,
// and brings up the achievements record the first time it is built.

#include <memory>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/scenes.h"

namespace qh {

// The one question before the game ends (the menu's "Quit game" and the back key in the menu):
// "Yes" quits, "No" (the one Enter takes) stays.
void askQuit(GameState& gs);

class MenuScene : public Scene {
public:
    static constexpr int64_t kWelcomeDelayMs = 1000;
    static constexpr const char* kWelcome = "Welcome to Quillhaven ! Good luck ... \nYou will need it ;)";
    static constexpr double kFirstButtonY = 250, kButtonStep = 100, kButtonWidthScale = 1.1;
    static constexpr double kToggleInset = 40;  // from the real screen's right and bottom edges

    explicit MenuScene(GameState& gs) : gs_(gs) {}
    void create(Group& view) override;
    void enter() override;
    void exit() override;

private:
    void onButton(const std::string& name);
    GameState& gs_;
    std::weak_ptr<Image> muteB_, unmuteB_;
};

std::unique_ptr<Scene> makeMenuScene(GameState& gs);

}  // namespace qh
