// The desktop's input as the player gives it: events pushed into SDL's own queue and taken out
// by the platform's event pump, through the real translation into touches and key names.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/sdl/platform.h"
#include "sdl_fixture.h"

namespace qh::test {
namespace {

// A headless platform with an engine attached, fed through SDL's queue. The order of the members
// matters: the platform is built from the directory and the engine from the platform's audio and
// system, and they're destroyed in reverse, so the engine goes first.
struct Desktop {
    TempDir t;
    Platform platform;
    Engine engine;

    // Static because it runs in the initialiser list, before the platform exists; it needs just
    // the directory, which is already built.
    static Options options(const TempDir& t) {
        Options o;
        o.headless = true;
        o.dataDir = t.file("docs");
        o.resourceDir = QH_SOURCE_DIR;
        return o;  // 960 x 640: window pixels are content units
    }
    Desktop() : platform(options(t)), engine(platform.audio(), platform.system(), 1) {
        platform.attach(engine);
    }
    // SDL copies the event into its queue and returns 1 when it was added. A failed ASSERT here
    // leaves this helper but not the test that called it.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // One call handles all that was pushed before it, so a test can queue several events and have
    // them arrive together. It fails on a quit event, for which pumpEvents returns false.
    void pump() { ASSERT_TRUE(platform.pumpEvents(engine)); }
};

// Only the keycode is filled in, and the scancode stays 0, so the key's name must come from the
// keycode.
SDL_Event key(SDL_Keycode sym, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    return e;
}

// SDL reports fingers as fractions of the window, so content points are divided by its size: x =
// 60 becomes 0.0625.
SDL_Event finger(Uint32 type, SDL_FingerID id, double x, double y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = static_cast<float>(x / 960);
    e.tfinger.y = static_cast<float>(y / 640);
    return e;
}

SDL_Event pad(Uint32 type, Uint8 b) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = 0;
    e.cbutton.button = b;
    return e;
}

SDL_Event window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

TEST(DesktopInput, TwoFingersOnTwoButtonsBothCount) {
    Desktop d;
    // Keyed by touch id, so a size of 1 means that just one finger reached that button, and the
    // vector holds its phases in order.
    std::map<int64_t, std::vector<TouchPhase>> left, right;
    auto a = newRect(&d.engine.sceneLayer(), 60, 200, 100, 100);
    auto b = newRect(&d.engine.sceneLayer(), 900, 200, 100, 100);
    a->onTouch = [&](const TouchEvent& e) {
        left[e.id].push_back(e.phase);
        return true;
    };
    b->onTouch = [&](const TouchEvent& e) {
        right[e.id].push_back(e.phase);
        return true;
    };
    // Both thumbs come down before either lifts, and lift in the other order.
    d.push(finger(SDL_FINGERDOWN, 10, 60, 200));
    d.push(finger(SDL_FINGERDOWN, 11, 900, 210));
    d.push(finger(SDL_FINGERUP, 11, 900, 210));
    // Lifted two units from where it came down, still within the button.
    d.push(finger(SDL_FINGERUP, 10, 62, 200));
    d.pump();
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(left.begin()->second, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_EQ(right.begin()->second, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_NE(left.begin()->first, right.begin()->first);

    // The mouse is one more finger: it and a touch press at once, each on its own button.
    left.clear();
    // Starts the count afresh, so the sizes below speak for the mouse and the third finger alone.
    right.clear();
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    // Unlike a finger, the mouse comes in window pixels, which match content units at this size.
    down.button.x = 60;
    down.button.y = 200;
    d.push(down);
    d.push(finger(SDL_FINGERDOWN, 12, 900, 200));
    d.pump();
    EXPECT_EQ(left.size(), 1u);
    EXPECT_EQ(right.size(), 1u);
}

TEST(DesktopInput, KeysAndPadButtonsArriveAsTheGamesKeyNames) {
    Desktop d;
    std::vector<std::string> got;
    // The names the listener claims by returning true. For a pad button the answer matters:
    // "pad:a" is taken and nothing follows, while "pad:b" is refused and is followed by "back".
    std::set<std::string> takes{"1", "pad:a", "pad:start", "pad:lefttrigger"};
    d.engine.input.addKeyListener([&](const KeyEvent& e) {
        got.push_back((e.down ? "+" : "-") + e.keyName);
        return takes.count(e.keyName) != 0;
    });
    d.push(key(SDLK_1));
    d.push(key(SDLK_1, false));
    d.push(key(SDLK_ESCAPE));
    d.push(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
    d.push(pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A));
    d.push(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START));
    d.push(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B));  // nothing takes "pad:b": back
    SDL_Event lt{};
    lt.type = SDL_CONTROLLERAXISMOTION;
    lt.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    // Triggers run from 0 to 32767, so this is almost fully pulled and arrives as a key press.
    lt.caxis.value = 30000;
    d.push(lt);
    d.pump();
    // Escape arrives as "back" straight away, whereas the pad's B is offered under its own name
    // first and turns into "back" because the listener declined it.
    EXPECT_EQ(got, (std::vector<std::string>{"+1", "-1", "+back", "+pad:a", "-pad:a", "+pad:start", "+pad:b", "+back", "+pad:lefttrigger"}));
}

TEST(DesktopInput, WithAnAlertUpThePadAndTheKeysAnswerIt) {
    // The answer is the number of the button counted from 1: YES is 1, NO is 2, and 0 means the
    // alert was dismissed. The first button is selected at the start, so A or Return alone gives
    // 1, and a step to the right before Start or Space gives 2.
    struct Case {
        std::vector<SDL_Event> events;
        int answer;
    } cases[] = {
        {{pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A)}, 1},
        {{pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
          pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START)},
         2},
        {{pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B)}, 0},
        {{key(SDLK_RIGHT), key(SDLK_SPACE)}, 2},
        {{key(SDLK_RETURN)}, 1},
        {{key(SDLK_ESCAPE)}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A fresh desktop for each case, so no open alert or moved selection carries over. The -1
        // below stays if the alert was never answered.
        Desktop d;
        int answer = -1;
        d.engine.alerts.show("Quillhaven", "Quit the game? ", {"YES", "NO"}, [&](int b) { answer = b; });
        for (const SDL_Event& e : cases[i].events) d.push(e);
        d.pump();
        EXPECT_EQ(answer, cases[i].answer) << "case " << i;
    }
}

TEST(DesktopInput, TurningAwayLetsGoOfEverythingAndSuspendsOnce) {
    Desktop d;
    int suspended = 0;
    std::vector<bool> active;
    d.engine.suspended.add([&] { ++suspended; });
    d.platform.onActiveChange = [&](bool on) { active.push_back(on); };
    std::vector<std::string> keys;
    d.engine.input.addKeyListener([&](const KeyEvent& e) {
        keys.push_back((e.down ? "+" : "-") + e.keyName);
        return true;
    });
    std::vector<TouchPhase> phases;
    auto b = newRect(&d.engine.sceneLayer(), 60, 200, 100, 100);
    b->onTouch = [&](const TouchEvent& e) {
        phases.push_back(e.phase);
        return true;
    };
    d.push(finger(SDL_FINGERDOWN, 4, 60, 200));
    d.push(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP));
    // Losing the focus does all the work: the touch is cancelled, the d-pad released and the
    // engine suspended. The minimise that follows finds it already turned away, and the two events
    // for coming back report one return.
    d.push(window(SDL_WINDOWEVENT_FOCUS_LOST));
    d.push(window(SDL_WINDOWEVENT_MINIMIZED));  // after the focus: the same turning away
    d.push(window(SDL_WINDOWEVENT_RESTORED));
    d.push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    d.push(finger(SDL_FINGERUP, 4, 60, 200));  // the lift of a finger already let go
    d.pump();
    EXPECT_EQ(suspended, 1);
    EXPECT_EQ(active, (std::vector<bool>{false, true}));
    // The finger ends as Cancelled, not Ended, so a button can tell being let go from a real lift.
    // The lift pushed later belongs to no live touch and adds nothing.
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Cancelled}));
    // No release was pushed for the d-pad; the "-pad:dpup" comes from turning away, so no key is
    // left held.
    EXPECT_EQ(keys, (std::vector<std::string>{"+pad:dpup", "-pad:dpup"}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    d.push(quit);
    // Called directly, since pump() would fail on the false that a quit event brings.
    EXPECT_FALSE(d.platform.pumpEvents(d.engine));
}

// The state of the one audio device the mixer opened (SDL numbers devices from 1, 16 at most).
SDL_AudioStatus mixerStatus() {
    // SDL reports an id with no open device as stopped, so the loop passes over those and returns
    // the first that is playing or paused.
    for (SDL_AudioDeviceID id = 1; id <= 16; ++id)
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return SDL_GetAudioDeviceStatus(id);
    return SDL_AUDIO_STOPPED;
}

TEST(DesktopInput, TheSoundStandsStillOnlyWhileTheWindowIsMinimised) {
    TempDir t;
    Options o;
    o.dataDir = t.file("docs");
    o.resourceDir = QH_SOURCE_DIR;
    Platform platform(o);  // a real window and the real mixer, on SDL's dummy drivers
    ASSERT_TRUE(platform.ok());
    // The cast gives null if the platform supplied some other kind of audio, and the device checks
    // below would then mean nothing.
    auto* mixer = dynamic_cast<SdlAudio*>(&platform.audio());
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(mixer->hasDevice());
    Engine engine(platform.audio(), platform.system(), 1);
    platform.attach(engine);
    // Fixes the starting point: the device already plays before any window event arrives.
    ASSERT_EQ(mixerStatus(), SDL_AUDIO_PLAYING);
    auto push = [](Uint8 what) {
        SDL_Event e = window(what);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // The steps run in order on one platform, and each starts from the state the last one left.
    // The second minimise is there so that the closing focus event finds the sound paused and has
    // to start it again.
    struct Step {
        Uint8 event;
        SDL_AudioStatus status;
    } steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_AUDIO_PLAYING},  // another window in front: still heard
        {SDL_WINDOWEVENT_MINIMIZED, SDL_AUDIO_PAUSED},
        {SDL_WINDOWEVENT_RESTORED, SDL_AUDIO_PLAYING},
        {SDL_WINDOWEVENT_MINIMIZED, SDL_AUDIO_PAUSED},
        {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_AUDIO_PLAYING},  // some window managers send only this
    };
    for (const Step& s : steps) {
        push(s.event);
        ASSERT_TRUE(platform.pumpEvents(engine));
        // The cast makes the event print as a number; a Uint8 would be streamed as a character.
        EXPECT_EQ(mixerStatus(), s.status) << "after window event " << int(s.event);
    }
}

}  // namespace
}  // namespace qh::test
