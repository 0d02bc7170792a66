#pragma once
// The desktop around the engine: SDL start-up, the window (or, headless, a picture in memory), the
// renderer, text, sheets, audio and system facts, and the main loop that feeds real time into the
// engine's virtual clock.
//
// Windowed, the loop polls events, moves the clock by the real time that passed (at most 100 ms
// at once, so a stall in the debugger does not fast-forward a game), draws when a display frame
// has happened and sleeps in SDL_WaitEventTimeout until the next one is due, 30 times a second
// (every frame runs the frame handlers). A frame whose picture is the one on show is neither
// drawn nor presented (SdlRenderer::drawFrame), so a still screen costs the frame handlers and
// the tree's hashes alone. The window system may lose the window's pixels (X11 without a
// compositor, when the window is uncovered or mapped again); it says so with an expose, and only
// then is the picture put back without a change.
//
// Headless, there is no window and no pacing: the clock runs as fast as it can, and a frame is
// drawn only when it must be written. SDL's software renderer needs tens of milliseconds for a
// busy frame, so drawing every frame would make a headless minute last a minute.
//
// Input: the mouse and touch screens arrive as touches (each finger its own, so two thumbs on
// two colour buttons both count), keys by name, gamepads as the same key names (Gamepad.h).
// When the player turns away (focus lost, window minimised) every finger and pad button is let
// go and the engine's `suspended` handlers run, so a game pauses itself; only the player resumes
// it. While the window is minimised the audio device stands still as well.

#include <SDL.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "engine/sdl/gamepad.h"
#include "engine/sdl/options.h"
#include "engine/sdl/sdlAudio.h"
#include "engine/sdl/sdlEvents.h"
#include "engine/sdl/sdlRenderer.h"
#include "engine/sdl/sdlSheets.h"
#include "engine/sdl/sdlSystem.h"
#include "engine/sdl/sdlText.h"
#include "engine/sdl/videoEncoder.h"

namespace qh {

class Platform {
public:
    explicit Platform(const Options& options);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // False when SDL, the window or the renderer could not be had (the reason is in the log).
    bool ok() const { return static_cast<bool>(drawer_); }

    SdlSystem& system() { return system_; }
    Audio& audio() { return *audio_; }
    SdlText& text() { return *text_; }
    SdlSheetLoader& sheets() { return *sheets_; }
    SdlRenderer& renderer() { return *drawer_; }
    const Options& options() const { return options_; }
    SDL_Window* window() const { return window_; }  // none when headless

    // Hooks an engine to this desktop: real text metrics, the window's letter-box, and the
    // automatic answer of alerts when the command line asks for it.
    void attach(Engine& engine);
    // Runs until the game ends; the process's exit code.
    int run(Engine& engine);

    // Handles every event that is waiting (the windowed loop's, and the tests' after
    // SDL_PushEvent). False once the player closed the window.
    bool pumpEvents(Engine& engine);
    // The letter-box the scene on show is drawn and touched through: the engine's own, or, after
    // a resize, the scene's old screen fitted to the window (ScreenFit.h) until the next scene.
    Letterbox screen(Engine& engine);
    // The output changed to w x h pixels (a resize, fullscreen, another monitor's pixel density).
    void outputResized(Engine& engine, int w, int h);

    // Draws the engine's stage as it stands now (into the back buffer: a screenshot or a video frame).
    void draw(Engine& engine);
    // Draws the stage as it stands now and presents it, unless nothing of it changed since the
    // picture the window shows (and the window system did not lose that): then nothing is drawn
    // or presented. True when a frame was presented.
    bool show(Engine& engine);
    int64_t framesPresented() const { return presented_; }
    bool writeScreenshot(Engine& engine, const std::string& file);

    // The window went to the background (false) or came back (true): where the game will pause
    // its music and its play. Touches that were down are cancelled before it is called.
    std::function<void(bool active)> onActiveChange;
    // The window changed size (the engine's letter-box is already recomputed): where the game
    // takes the new screen size for the scenes it builds from now on.
    std::function<void()> onWindowResized;

    void toggleFullscreen();

    // Where the loop hands the real time that passed: the engine's advance, unless a replay
    // drives the clock itself (state/replays.h).
    std::function<void(int64_t ms)> driveClock;
    // The scene on show was laid out for `builtFor` (a replay's recorded screen): the window
    // shows that screen fitted into itself, as after a resize.
    void pinScene(Engine& engine, const Letterbox& builtFor);
    // The next pass of the loop draws, even if no frame happened (a replay paused).
    void markDirty() { dirty_ = true; }
    // The picture last drawn, as RGBA rows (headless: the frame in memory).
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h);
    // The picture last drawn, into the video: headless, straight from the frame in memory.
    bool writeFrame(VideoEncoder& video);

private:
    int runWindowed(Engine& engine);
    int runHeadless(Engine& engine);
    void handle(const SDL_Event& ev, Engine& engine, bool& quit, bool& dirty);
    void windowResized(Engine& engine);
    // The backdrop of the scene on show on this screen, carried into the bands (screenFit.h).
    const Image* backdrop(Engine& engine, const Letterbox& lb) const;
    void setActive(Engine& engine, bool active);
    void setMinimised(bool minimised);
    void outputSize(int& w, int& h) const;
    // The --at hand-over: the screenshot (if any) and the exit code.
    int finishAt(Engine& engine);

    Options options_;
    SdlSystem system_;
    bool sdl_ = false, image_ = false;
    std::unique_ptr<Audio> audio_;
    SdlAudio* sdlAudio_ = nullptr;  // the same backend, when it is the real one
    bool controllers_ = false;      // SDL's game-controller subsystem is up
    SDL_Window* window_ = nullptr;
    SurfacePtr target_;  // headless: what the software renderer draws into
    std::vector<uint8_t> readBack_;  // windowed: the frame read back for the video
    RendererRef sdlRenderer_;
    std::unique_ptr<SdlText> text_;
    std::unique_ptr<SdlSheetLoader> sheets_;
    std::unique_ptr<SdlRenderer> drawer_;
    Pointers pointers_;
    std::unique_ptr<Gamepads> pads_;
    bool active_ = true, minimised_ = false;
    bool quit_ = false, dirty_ = true;
    int64_t presented_ = 0;
    int outW_ = 0, outH_ = 0;  // the output size the letter-box was last computed for
    // The scene on show when the window last changed size, and the letter-box it was built for.
    std::weak_ptr<Node> pinnedView_;
    Letterbox pinnedLayout_;
};

}  // namespace qh
