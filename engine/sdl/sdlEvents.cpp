/*
 * Turns SDL keyboard, mouse and touch events into the engine's key and pointer events, answering
 * nothing for those to be ignored. Keys are translated without any memory, while Pointers keeps
 * the last event of each pointer that is down. That map decides which later events count: a move
 * or release gets through only after an accepted press, and cancelAll() ends whatever is still
 * held.
 */
#include "engine/sdl/sdlEvents.h"

#include <string>

namespace qh {

std::optional<KeyEvent> translateKey(const SDL_KeyboardEvent& e) {
    if (e.repeat) return std::nullopt;
    const SDL_Keycode k = e.keysym.sym;
    std::string name;
    if (k >= SDLK_a && k <= SDLK_z) {
        name = std::string(1, static_cast<char>('a' + (k - SDLK_a)));
    } else if (k >= SDLK_0 && k <= SDLK_9) {
        name = std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    } else if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
        // The keypad codes run from 1 to 9 with 0 after the 9, so this range starts at '1' and
        // keypad 0 needs its own case below.
        name = std::string(1, static_cast<char>('1' + (k - SDLK_KP_1)));
    } else {
        switch (k) {
            case SDLK_ESCAPE:
            case SDLK_AC_BACK: name = "back"; break;
            case SDLK_RETURN:
            case SDLK_RETURN2:
            case SDLK_KP_ENTER: name = "enter"; break;
            case SDLK_KP_0: name = "0"; break;
            case SDLK_SPACE: name = "space"; break;
            case SDLK_LEFT: name = "left"; break;
            case SDLK_RIGHT: name = "right"; break;
            case SDLK_UP: name = "up"; break;
            case SDLK_DOWN: name = "down"; break;
            case SDLK_TAB: name = "tab"; break;
            case SDLK_PAGEUP: name = "pageup"; break;
            case SDLK_PAGEDOWN: name = "pagedown"; break;
            case SDLK_F11: name = "f11"; break;
            default: return std::nullopt;
        }
    }
    KeyEvent out;
    out.keyName = std::move(name);
    out.down = e.type == SDL_KEYDOWN;
    // KMOD_ALT covers the left and right keys together, as do the other two masks, so either side
    // sets the flag.
    out.alt = (e.keysym.mod & KMOD_ALT) != 0;
    out.ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    out.shift = (e.keysym.mod & KMOD_SHIFT) != 0;
    return out;
}

bool isFullscreenToggle(const KeyEvent& k) { return k.keyName == "f11" || (k.keyName == "enter" && k.alt); }

std::optional<PointerEvent> Pointers::translate(const SDL_Event& e, double sx, double sy, int outW, int outH) {
    PointerEvent p;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also turns touches into mouse clicks; those come as fingers already.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            p.id = 0;
            // Mouse positions come in window coordinates: at a scale of 2, x = 100 becomes output
            // pixel 200.
            p.x = e.button.x * sx;
            p.y = e.button.y * sy;
            p.phase = e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            p.id = 0;
            p.x = e.motion.x * sx;
            p.y = e.motion.y * sy;
            p.phase = TouchPhase::Moved;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            p.id = static_cast<int64_t>(e.tfinger.fingerId) + 1;
            // Finger positions are fractions of the window, so 0.25 across an output 1920 wide
            // gives 480.
            p.x = e.tfinger.x * outW;
            p.y = e.tfinger.y * outH;
            p.phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                      : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                               : TouchPhase::Moved;
            break;
        default:
            return std::nullopt;
    }
    // Must be read before the map changes below, since both branches judge the event by the state
    // it found.
    const bool isDown = last_.count(p.id) != 0;
    if (p.phase == TouchPhase::Began) {
        if (isDown) return std::nullopt;  // a second press of a finger that is down already
        last_[p.id] = p;
    } else {
        if (!isDown) return std::nullopt;  // a mouse that moves without a button held is no touch
        if (p.phase == TouchPhase::Ended)
            last_.erase(p.id);
        else
            last_[p.id] = p;
    }
    return p;
}

std::vector<PointerEvent> Pointers::cancelAll() {
    std::vector<PointerEvent> out;
    for (auto& [id, p] : last_) {
        PointerEvent c = p;
        c.phase = TouchPhase::Cancelled;
        out.push_back(c);
    }
    // With the map empty, the late release of a cancelled pointer is dropped by translate(), so no
    // Ended follows its Cancelled.
    last_.clear();
    return out;
}

}  // namespace qh
