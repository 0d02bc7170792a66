/*
 * Feeds hand-built SDL events to the input translation and checks what the game would receive. Key
 * events go through translateKey, which yields a named key with its modifiers or nothing at all.
 * Mouse and finger events go through a Pointers object that remembers which pointers are down
 * between calls, so the order of events within a test matters. Positions are expected in output
 * pixels, whichever device they came from.
 */
#include "engine/sdl/sdlEvents.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

SDL_KeyboardEvent keyOf(SDL_Keycode sym, bool down = true, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_KeyboardEvent e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.repeat = repeat;
    e.keysym.sym = sym;
    e.keysym.mod = mod;
    return e;
}

TEST(SdlEvents, KeysGetTheGamesNames) {
    struct Case {
        SDL_Keycode sym;
        const char* name;  // nullptr: no key for the game
    } cases[] = {
        {SDLK_ESCAPE, "back"}, {SDLK_AC_BACK, "back"}, {SDLK_a, "a"},        {SDLK_z, "z"},
        {SDLK_0, "0"},         {SDLK_9, "9"},          {SDLK_KP_3, "3"},     {SDLK_KP_0, "0"},
        {SDLK_RETURN, "enter"}, {SDLK_KP_ENTER, "enter"}, {SDLK_SPACE, "space"}, {SDLK_LEFT, "left"},
        {SDLK_RIGHT, "right"}, {SDLK_TAB, "tab"},       {SDLK_F11, "f11"},    {SDLK_F1, nullptr},
        {SDLK_LSHIFT, nullptr},
    };
    for (const Case& c : cases) {
        auto k = translateKey(keyOf(c.sym));
        if (!c.name) {
            EXPECT_FALSE(k) << c.sym;
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference the result.
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(k->keyName, c.name);
        EXPECT_TRUE(k->down);
    }
}

TEST(SdlEvents, ModifiersReleasesAndRepeats) {
    auto up = translateKey(keyOf(SDLK_ESCAPE, false));
    ASSERT_TRUE(up);
    EXPECT_FALSE(up->down);
    // Only the right Alt and left Shift bits are set, so a modifier has to count when just one of
    // its two sides is held.
    auto alt = translateKey(keyOf(SDLK_RETURN, true, KMOD_RALT | KMOD_LSHIFT));
    ASSERT_TRUE(alt);
    EXPECT_TRUE(alt->alt && alt->shift && !alt->ctrl);
    EXPECT_TRUE(isFullscreenToggle(*alt));
    EXPECT_TRUE(isFullscreenToggle(*translateKey(keyOf(SDLK_F11))));
    EXPECT_FALSE(isFullscreenToggle(*translateKey(keyOf(SDLK_RETURN))));
    EXPECT_FALSE(translateKey(keyOf(SDLK_ESCAPE, true, KMOD_NONE, 1)));  // held down: no repeats
}

// SDL_Event is a union, so only the member that belongs to the type is filled in. The default
// which of 0 stands for a real mouse, as opposed to SDL_TOUCH_MOUSEID.
SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        e.button.button = button;
    }
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not in window units as for
// the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(SdlEvents, MouseIsFingerZeroWhileTheButtonIsHeld) {
    Pointers p;
    // On a high-DPI screen one window unit is two pixels.
    EXPECT_FALSE(p.translate(mouse(SDL_MOUSEMOTION, 10, 10), 2, 2, 1920, 1280));  // hovering is no touch
    EXPECT_FALSE(p.translate(mouse(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT), 2, 2, 1920, 1280));
    // Window position (10, 20) times the scale of 2 gives (20, 40) in pixels.
    auto began = p.translate(mouse(SDL_MOUSEBUTTONDOWN, 10, 20), 2, 2, 1920, 1280);
    ASSERT_TRUE(began);
    EXPECT_EQ(began->phase, TouchPhase::Began);
    EXPECT_EQ(began->id, 0);
    EXPECT_DOUBLE_EQ(began->x, 20);
    EXPECT_DOUBLE_EQ(began->y, 40);
    auto moved = p.translate(mouse(SDL_MOUSEMOTION, 15, 20), 2, 2, 1920, 1280);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->phase, TouchPhase::Moved);
    // SDL's mouse copies of touches are dropped: the finger events carry them.
    EXPECT_FALSE(p.translate(mouse(SDL_MOUSEMOTION, 1, 1, SDL_TOUCH_MOUSEID), 2, 2, 1920, 1280));
    auto ended = p.translate(mouse(SDL_MOUSEBUTTONUP, 15, 20), 2, 2, 1920, 1280);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->phase, TouchPhase::Ended);
    // The release ended the touch, so the same motion that counted as a move before is hovering
    // again.
    EXPECT_FALSE(p.translate(mouse(SDL_MOUSEMOTION, 16, 20), 2, 2, 1920, 1280));
    EXPECT_EQ(p.down(), 0u);
}

TEST(SdlEvents, FingersAreTouchesOfTheirOwnAndCancelWithTheFocus) {
    Pointers p;
    // 0.5 of 960 is 480 and 0.25 of 640 is 160; both fractions are exact as floats, so the results
    // can be compared strictly.
    auto a = p.translate(finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f), 1, 1, 960, 640);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, 1);  // never 0: that is the mouse
    EXPECT_DOUBLE_EQ(a->x, 480);
    EXPECT_DOUBLE_EQ(a->y, 160);
    auto b = p.translate(finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f), 1, 1, 960, 640);
    ASSERT_TRUE(b);
    // The touch id is SDL's finger id plus one: 0 became 1 above, and 7 becomes 8.
    EXPECT_EQ(b->id, 8);
    // Moves the finger's remembered x from 96 to 192, the position the cancellation below has to
    // report.
    ASSERT_TRUE(p.translate(finger(SDL_FINGERMOTION, 7, 0.2f, 0.1f), 1, 1, 960, 640));
    ASSERT_TRUE(p.translate(mouse(SDL_MOUSEBUTTONDOWN, 3, 3), 1, 1, 960, 640));
    auto cancelled = p.cancelAll();
    // Two fingers and the mouse are down, and each gets its own cancellation.
    ASSERT_EQ(cancelled.size(), 3u);
    for (const auto& c : cancelled) {
        EXPECT_EQ(c.phase, TouchPhase::Cancelled);
        if (c.id == 8) {
            // 0.2f has no exact binary form, so the product with 960 is compared with a tolerance.
            EXPECT_NEAR(c.x, 192, 0.01);  // where that finger was last
        }
    }
    EXPECT_FALSE(p.translate(finger(SDL_FINGERUP, 7, 0.2f, 0.1f), 1, 1, 960, 640));  // already cancelled
}

}  // namespace
}  // namespace qh
