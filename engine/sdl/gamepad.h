#pragma once
// Gamepads through SDL's game-controller API, turned into the key names the game already reads,
// so no scene has to know that a pad exists.
//
// A button goes out as "pad:" and its name ("pad:dpup", "pad:a", the triggers as
// "pad:lefttrigger"), and the player's controls (state/bindings.h) say what it does in play. By
// default the screen's two columns of four colour buttons lie on the pad's two groups of four
// under the thumbs: the left column on the d-pad (up, left, right, down), the right column on
// the face buttons (Y, X, B, A: top, left, right, bottom); the power slots on the triggers, and
// on the shoulder buttons for pads whose triggers are missing or worn; Start pauses and resumes.
// Back is always the back key.
//
// A pad has no keys to spare for menus, so a button carries a second name that is tried when
// nothing took the first: the d-pad moves, A confirms, B is the back key. While an alert is up the pad speaks the alert's language only: A and
// Start confirm, B and Back dismiss, left and right move the choice.

#include <SDL.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/input.h"

namespace qh {

// The names a button press is offered as, in order, until one is taken. Empty for buttons the
// game does not use.
std::vector<std::string> gamepadKeyNames(SDL_GameControllerButton button, bool alertOpen);

class Gamepads {
public:
    // How far a trigger must travel to count as pressed, and how far back to count as released:
    // apart, so a trigger resting near the threshold does not chatter.
    static constexpr Sint16 kTriggerDown = 16000, kTriggerUp = 8000;

    // send delivers a key and answers whether anything took it; alertOpen tells which language
    // the pad speaks.
    Gamepads(std::function<bool(const KeyEvent&)> send, std::function<bool()> alertOpen);
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Takes the controller events (devices coming and going, buttons, triggers); false for any
    // other event.
    bool handle(const SDL_Event& e);
    // Every pad that is already plugged in when the game starts (SDL reports those as added too,
    // but only once its controller subsystem is up).
    void openAll();
    // Releases every held button, as if the thumbs lifted: the window lost the focus.
    void releaseAll();
    size_t open() const { return pads_.size(); }

private:
    void press(SDL_JoystickID pad, int control, std::vector<std::string> names);
    void release(SDL_JoystickID pad, int control);
    void add(int deviceIndex);
    void remove(SDL_JoystickID pad);

    std::function<bool(const KeyEvent&)> send_;
    std::function<bool()> alertOpen_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    // Held controls (a button, or a trigger as SDL_CONTROLLER_BUTTON_MAX + its axis) and the
    // name their press went out as: the release goes out under the same one.
    std::map<std::pair<SDL_JoystickID, int>, std::string> held_;
};

}  // namespace qh
