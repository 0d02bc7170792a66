#include "engine/sdl/gamepad.h"

#include "state/bindings.h"
#include "tests/support/printers.h"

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
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {"pad:dpup", "up"}, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"pad:dpleft", "left"}, {"left"}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"pad:dpright", "right"}, {"right"}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {"pad:dpdown", "down"}, {}},
        {SDL_CONTROLLER_BUTTON_Y, {"pad:y"}, {}},
        {SDL_CONTROLLER_BUTTON_X, {"pad:x"}, {}},
        {SDL_CONTROLLER_BUTTON_B, {"pad:b", "back"}, {"back"}},
        {SDL_CONTROLLER_BUTTON_A, {"pad:a", "enter"}, {"enter"}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"pad:leftshoulder"}, {}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {"pad:rightshoulder"}, {}},
        {SDL_CONTROLLER_BUTTON_START, {"pad:start"}, {"enter"}},
        {SDL_CONTROLLER_BUTTON_BACK, {"back"}, {"back"}},
        {SDL_CONTROLLER_BUTTON_GUIDE, {}, {}},  // the system's own button
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, {"pad:leftstick"}, {}},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, {"pad:rightstick"}, {}},
    };
    std::set<std::string> colours;
    for (const Case& c : cases) {
        EXPECT_EQ(gamepadKeyNames(c.b, false), c.inPlay) << c.b;
        EXPECT_EQ(gamepadKeyNames(c.b, true), c.inAlert) << c.b;
        if (!c.inPlay.empty()) colours.insert(c.inPlay.front());
    }
    // Every action's default pad control is a button the pad sends (the triggers are axes, below),
    // and every name a button sends in play is one the controls can hold, but Back's.
    colours.insert("pad:lefttrigger");
    colours.insert("pad:righttrigger");
    for (const char* a : Bindings::kActions) EXPECT_TRUE(colours.count(Bindings().of(a).pad)) << a;
    for (const std::string& n : colours) EXPECT_EQ(Bindings::bindablePad(n), n != "back") << n;
}

TEST(Gamepad, APressGoesOutUnderTheFirstNameTakenAndItsReleaseUnderTheSame) {
    Keys k;
    // In a game the colour key is taken: the confirm name is never offered.
    k.takes = {"pad:a"};
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
    k.pads.handle(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(k.seen, (std::vector<std::string>{"+pad:a", "-pad:a"}));

    // Elsewhere nothing takes "pad:b", so B falls through to the back key; the release follows
    // it, even though by then a game has started that would take "pad:b".
    k.seen.clear();
    k.takes = {"back"};
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B));
    k.takes = {"pad:b"};
    k.pads.handle(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_B));
    EXPECT_EQ(k.seen, (std::vector<std::string>{"+pad:b", "+back", "-back"}));

    // A release without a press (the pad was plugged in with the button held) says nothing.
    k.seen.clear();
    k.pads.handle(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_X));
    EXPECT_TRUE(k.seen.empty());
}

TEST(Gamepad, TriggersPressPastOneThresholdAndReleaseBelowAnother) {
    Keys k;
    k.takes = {"pad:lefttrigger", "pad:righttrigger"};
    const Uint8 L = SDL_CONTROLLER_AXIS_TRIGGERLEFT, R = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    k.pads.handle(trigger(L, Gamepads::kTriggerDown - 1));  // not far enough
    k.pads.handle(trigger(L, Gamepads::kTriggerDown));      // pressed
    k.pads.handle(trigger(L, 32767));                       // still the same press
    k.pads.handle(trigger(L, Gamepads::kTriggerUp + 1));    // resting between: no chatter
    k.pads.handle(trigger(L, Gamepads::kTriggerUp));        // released
    k.pads.handle(trigger(R, 30000));
    k.pads.handle(trigger(SDL_CONTROLLER_AXIS_LEFTX, 30000));  // a stick is no button
    EXPECT_EQ(k.seen, (std::vector<std::string>{"+pad:lefttrigger", "-pad:lefttrigger", "+pad:righttrigger"}));

    // A trigger does nothing to an alert; the focus going lets go of the right one.
    k.seen.clear();
    k.alert = true;
    k.pads.handle(trigger(L, 30000));
    k.pads.releaseAll();
    EXPECT_EQ(k.seen, (std::vector<std::string>{"-pad:righttrigger"}));
}

TEST(Gamepad, TwoPadsHoldTheirButtonsApartAndAPadThatGoesLetsGo) {
    Keys k;
    k.takes = {"pad:dpup", "pad:y"};
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, 1));
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, 2));
    k.pads.handle(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y, 2));
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    gone.cdevice.which = 2;
    EXPECT_TRUE(k.pads.handle(gone));
    k.pads.handle(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_UP, 1));
    EXPECT_EQ(k.seen, (std::vector<std::string>{"+pad:dpup", "+pad:dpup", "+pad:y", "-pad:y", "-pad:dpup", "-pad:dpup"}));
    SDL_Event other{};
    other.type = SDL_MOUSEMOTION;
    EXPECT_FALSE(k.pads.handle(other));
}

}  // namespace
}  // namespace qh
