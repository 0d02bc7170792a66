/*
 * Turns SDL controller events into key presses and releases and passes them to the send_ callback.
 * handle routes each event: device events open and close pads, while buttons and the two triggers
 * go to press and release. press offers the candidate names in turn and records the one it settles
 * on in held_, keyed by pad and control. release, releaseAll and remove read that record, so a key
 * goes up under the name it went down with, even if an alert opened in between.
 */
#include "engine/sdl/gamepad.h"

#include "engine/core/log.h"

namespace qh {

std::vector<std::string> gamepadKeyNames(SDL_GameControllerButton b, bool alertOpen) {
    if (alertOpen) {
        switch (b) {
            case SDL_CONTROLLER_BUTTON_A:
            case SDL_CONTROLLER_BUTTON_START: return {"enter"};
            case SDL_CONTROLLER_BUTTON_B:
            case SDL_CONTROLLER_BUTTON_BACK: return {"back"};
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return {"left"};
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return {"right"};
            // An empty list makes press return without recording anything, so the matching button
            // up later finds no entry and sends nothing either.
            default: return {};
        }
    }
    // In play a button goes out under its own name first, for the player's controls to say what
    // it does (Engine::setKeyMap); the menus' meaning follows for when nothing took that.
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return {"pad:dpup", "up"};
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return {"pad:dpleft", "left"};
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return {"pad:dpright", "right"};
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return {"pad:dpdown", "down"};
        case SDL_CONTROLLER_BUTTON_Y: return {"pad:y"};
        case SDL_CONTROLLER_BUTTON_X: return {"pad:x"};
        case SDL_CONTROLLER_BUTTON_B: return {"pad:b", "back"};
        case SDL_CONTROLLER_BUTTON_A: return {"pad:a", "enter"};
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return {"pad:leftshoulder"};
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return {"pad:rightshoulder"};
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return {"pad:leftstick"};
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return {"pad:rightstick"};
        case SDL_CONTROLLER_BUTTON_START: return {"pad:start"};
        case SDL_CONTROLLER_BUTTON_BACK: return {"back"};
        default: return {};
    }
}

Gamepads::Gamepads(std::function<bool(const KeyEvent&)> send, std::function<bool()> alertOpen)
    : send_(std::move(send)), alertOpen_(std::move(alertOpen)) {}

// SDL's controller subsystem must still be running here, so the owner has to destroy this object
// before shutting SDL down. No key releases are sent from here.
Gamepads::~Gamepads() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void Gamepads::openAll() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) add(i);
}

void Gamepads::add(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // A device index is only a place in SDL's current list and shifts as pads come and go. The
    // instance id stays with the pad while it is connected, and button, axis and removal events
    // carry it, so it is the key of both maps.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (pads_.count(id)) return;  // openAll and the added event both report a pad present at start
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        log(std::string("cannot open a gamepad: ") + SDL_GetError());
        return;
    }
    pads_[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    log(std::string("gamepad: ") + (name ? name : "unnamed"));
}

void Gamepads::remove(SDL_JoystickID id) {
    // Whatever it held is let go, so no colour button stays pressed for ever.
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->first.first != id) {
            ++it;
            continue;
        }
        KeyEvent k;
        // Copied out first, because the erase below destroys the string.
        k.keyName = it->second;
        k.down = false;
        it = held_.erase(it);
        send_(k);
    }
    if (auto it = pads_.find(id); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
    }
}

// Each name goes out as its own key down until send_ returns true. If none is taken, the first is
// recorded: an A that nobody wants goes down as "pad:a", then "enter", and comes up as "pad:a". A
// control already held is ignored until its release.
void Gamepads::press(SDL_JoystickID pad, int control, std::vector<std::string> names) {
    if (names.empty() || held_.count({pad, control})) return;
    KeyEvent k;
    k.down = true;
    std::string taken = names.front();
    for (const std::string& name : names) {
        k.keyName = name;
        if (send_(k)) {
            taken = name;
            break;
        }
    }
    held_[{pad, control}] = taken;
}

void Gamepads::release(SDL_JoystickID pad, int control) {
    auto it = held_.find({pad, control});
    if (it == held_.end()) return;
    KeyEvent k;
    k.keyName = it->second;
    k.down = false;
    held_.erase(it);
    send_(k);
}

// Ends because release erases the entry before sending. It takes its arguments by value, so they
// outlive that entry.
void Gamepads::releaseAll() {
    while (!held_.empty()) release(held_.begin()->first.first, held_.begin()->first.second);
}

// True means the event was a controller event, not that a key was sent or taken.
bool Gamepads::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here which is a device index, but in the removed event below it is an instance id.
            add(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            remove(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN: {
            const auto b = static_cast<SDL_GameControllerButton>(e.cbutton.button);
            press(e.cbutton.which, e.cbutton.button, gamepadKeyNames(b, alertOpen_ && alertOpen_()));
            return true;
        }
        case SDL_CONTROLLERBUTTONUP:
            release(e.cbutton.which, e.cbutton.button);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            const bool left = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
            if (!left && e.caxis.axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return true;  // the sticks
            // Axis and button numbers both start at 0, so the trigger is shifted past the last
            // button to keep the two from colliding in held_.
            const int control = SDL_CONTROLLER_BUTTON_MAX + e.caxis.axis;
            const bool held = held_.count({e.caxis.which, control}) != 0;
            // Between the two thresholds nothing changes: a pull to 16500 presses, easing to 12000
            // keeps it held, 7900 releases. An open alert blocks only new presses; a trigger
            // already held can still be released.
            if (!held && e.caxis.value >= kTriggerDown && !(alertOpen_ && alertOpen_()))
                press(e.caxis.which, control, {left ? "pad:lefttrigger" : "pad:righttrigger"});
            else if (held && e.caxis.value <= kTriggerUp)
                release(e.caxis.which, control);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace qh
