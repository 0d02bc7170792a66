#include "engine/sdl/Gamepad.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qh {
namespace {

SDL_Event button(Uint32 type, Uint8 b, SDL_JoystickID pad = 3) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = pad;
    e.cbutton.button = b;
    return e;
}

SDL_Event trigger(Uint8 axis, Sint16 value, SDL_JoystickID pad = 3) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

// A stand-in for the engine: takes the names in `takes`, records everything it is offered.
struct Keys {
    std::set<std::string> takes;
    bool alert = false;
    std::vector<std::string> seen;  // "+name" offered down, "-name" offered up
    Gamepads pads{[this](const KeyEvent& k) {
                      seen.push_back((k.down ? "+" : "-") + k.keyName);
                      return takes.count(k.keyName) != 0;
                  },
                  [this] { return alert; }};
};

TEST(Gamepad, ButtonsMirrorTheTwoColumnsAndTheSlots) {
    struct Case {
        SDL_GameControllerButton b;
        std::vector<std::string> inPlay, inAlert;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {"1", "up"}, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"2", "left"}, {"left"}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"3", "right"}, {"right"}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {"4", "down"}, {}},
        {SDL_CONTROLLER_BUTTON_Y, {"7"}, {}},
        {SDL_CONTROLLER_BUTTON_X, {"8"}, {}},
        {SDL_CONTROLLER_BUTTON_B, {"9", "back"}, {"back"}},
        {SDL_CONTROLLER_BUTTON_A, {"0", "enter"}, {"enter"}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"5"}, {}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {"6"}, {}},
        {SDL_CONTROLLER_BUTTON_START, {"p"}, {"enter"}},
        {SDL_CONTROLLER_BUTTON_BACK, {"back"}, {"back"}},
        {SDL_CONTROLLER_BUTTON_GUIDE, {}, {}},  // the system's own button
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, {}, {}},
    };
    std::set<std::string> colours;
    for (const Case& c : cases) {
        EXPECT_EQ(gamepadKeyNames(c.b, false), c.inPlay) << c.b;
        EXPECT_EQ(gamepadKeyNames(c.b, true), c.inAlert) << c.b;
        if (!c.inPlay.empty()) colours.insert(c.inPlay.front());
    }
    // Every one of the game's keys has a button: eight colours, two slots, pause, back.
    for (const char* k : {"1", "2", "3", "4", "7", "8", "9", "0", "5", "6", "p", "back"})
        EXPECT_TRUE(colours.count(k)) << k;
}

TEST(Gamepad, APressGoesOutUnderTheFirstNameTakenAndItsReleaseUnderTheSame) {
    Keys k;
    // In a game the colour key is taken: the confirm name is never offered.
    k.takes = {"0"};
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
    k.pads.handle(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(k.seen, (std::vector<std::string>{"+0", "-0"}));

    // Elsewhere nothing takes "9", so B falls through to the back key; the release follows it,
    // even though by then a game has started that would take "9".
    k.seen.clear();
    k.takes = {"back"};
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B));
    k.takes = {"9"};
    k.pads.handle(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_B));
    EXPECT_EQ(k.seen, (std::vector<std::string>{"+9", "+back", "-back"}));

    // A release without a press (the pad was plugged in with the button held) says nothing.
    k.seen.clear();
    k.pads.handle(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_X));
    EXPECT_TRUE(k.seen.empty());
}

TEST(Gamepad, TriggersPressPastOneThresholdAndReleaseBelowAnother) {
    Keys k;
    k.takes = {"5", "6"};
    const Uint8 L = SDL_CONTROLLER_AXIS_TRIGGERLEFT, R = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    k.pads.handle(trigger(L, Gamepads::kTriggerDown - 1));  // not far enough
    k.pads.handle(trigger(L, Gamepads::kTriggerDown));      // pressed
    k.pads.handle(trigger(L, 32767));                       // still the same press
    k.pads.handle(trigger(L, Gamepads::kTriggerUp + 1));    // resting between: no chatter
    k.pads.handle(trigger(L, Gamepads::kTriggerUp));        // released
    k.pads.handle(trigger(R, 30000));
    k.pads.handle(trigger(SDL_CONTROLLER_AXIS_LEFTX, 30000));  // a stick is no button
    EXPECT_EQ(k.seen, (std::vector<std::string>{"+5", "-5", "+6"}));

    // A trigger does nothing to an alert; the focus going lets go of the right one.
    k.seen.clear();
    k.alert = true;
    k.pads.handle(trigger(L, 30000));
    k.pads.releaseAll();
    EXPECT_EQ(k.seen, (std::vector<std::string>{"-6"}));
}

TEST(Gamepad, TwoPadsHoldTheirButtonsApartAndAPadThatGoesLetsGo) {
    Keys k;
    k.takes = {"1", "7"};
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, 1));
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, 2));
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y, 2));
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    gone.cdevice.which = 2;
    EXPECT_TRUE(k.pads.handle(gone));
    k.pads.handle(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_UP, 1));
    EXPECT_EQ(k.seen, (std::vector<std::string>{"+1", "+1", "+7", "-7", "-1", "-1"}));
    SDL_Event other{};
    other.type = SDL_MOUSEMOTION;
    EXPECT_FALSE(k.pads.handle(other));
}

}  // namespace
}  // namespace qh
