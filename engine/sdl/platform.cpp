#include "engine/sdl/platform.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/nullAudio.h"
#include "engine/sdl/screenFit.h"
#include "engine/sdl/screenshot.h"

namespace qh {

namespace {
constexpr int64_t kMaxStepMs = 100;  // the most real time one pass of the loop hands the clock
constexpr int kMinWindowW = 240, kMinWindowH = 160;
}  // namespace

Platform::Platform(const Options& options) : options_(options) {
    system_.setHeadless(options_.headless);
    if (!options_.resourceDir.empty()) system_.setResourceDir(options_.resourceDir);
    system_.setDocumentsDir(options_.dataDir.empty() ? system_.documentsDir() : options_.dataDir);

    // A player who switches away from the fullscreen game finds it where they left it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Headless needs no video driver at all: the software renderer draws into plain memory.
    const Uint32 subsystems = options_.headless ? SDL_INIT_EVENTS : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    if (SDL_Init(subsystems) != 0) {
        log(std::string("cannot start SDL: ") + SDL_GetError());
        return;
    }
    sdl_ = true;
    image_ = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    // Pads are a comfort, never a requirement: without the subsystem the game plays on.
    if (!options_.headless) {
        controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!controllers_) log(std::string("gamepads are off: ") + SDL_GetError());
    }
    if (!image_) log(std::string("cannot start SDL_image for PNG: ") + IMG_GetError());

    // A headless run is silent and its sounds behave exactly as in the tests.
    if (options_.headless)
        audio_ = std::make_unique<NullAudio>();
    else {
        auto real = std::make_unique<SdlAudio>();
        sdlAudio_ = real.get();
        audio_ = std::move(real);
    }
    if (options_.mute) audio_->setMasterVolume(0);

    SDL_Renderer* r = nullptr;
    if (options_.headless) {
        target_.reset(SDL_CreateRGBSurfaceWithFormat(0, options_.windowW, options_.windowH, 32, SDL_PIXELFORMAT_RGBA32));
        if (target_) r = SDL_CreateSoftwareRenderer(target_.get());
    } else {
        window_ = SDL_CreateWindow("Quillhaven", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.windowW,
                                   options_.windowH,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                       (options_.fullscreen.value_or(false) ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
        if (!window_) {
            log(std::string("cannot open a window: ") + SDL_GetError());
            return;
        }
        SDL_SetWindowMinimumSize(window_, kMinWindowW, kMinWindowH);
        r = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!r) {
            log(std::string("no accelerated renderer (") + SDL_GetError() + "), drawing in software");
            r = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!r) {
        log(std::string("cannot make a renderer: ") + SDL_GetError());
        return;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) == 0 && !options_.headless) log(std::string("renderer: ") + info.name);
    sdlRenderer_ = makeRendererRef(r);

    const std::string res = system_.resourceDir();
    text_ = std::make_unique<SdlText>((std::filesystem::path(res) / "fonts").string());
    text_->setRenderer(sdlRenderer_);
    sheets_ = std::make_unique<SdlSheetLoader>(res, sdlRenderer_);
    drawer_ = std::make_unique<SdlRenderer>(sdlRenderer_, *text_);
}

Platform::~Platform() {
    // Textures before their renderer, the renderer before its window, SDL last.
    pads_.reset();
    drawer_.reset();
    sheets_.reset();
    text_.reset();
    sdlRenderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    target_.reset();
    sdlAudio_ = nullptr;
    audio_.reset();
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (image_) IMG_Quit();
    if (sdl_) SDL_Quit();
}

void Platform::attach(Engine& engine) {
    if (text_) engine.setMetrics(text_.get());
    if (options_.answerAlerts > 0) engine.alerts.setAutoAnswer(options_.answerAlerts, 500);
    pads_ = std::make_unique<Gamepads>([&engine](const KeyEvent& k) { return engine.key(k); },
                                       [&engine] { return engine.alerts.isOpen(); });
    if (controllers_) pads_->openAll();
    outputSize(outW_, outH_);
    engine.setWindowSize(outW_, outH_);
    pinnedView_.reset();
}

void Platform::outputSize(int& w, int& h) const {
    w = options_.windowW;
    h = options_.windowH;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_.get(), &w, &h);
}

void Platform::windowResized(Engine& engine) {
    int w = 0, h = 0;
    outputSize(w, h);
    if (w != outW_ || h != outH_) outputResized(engine, w, h);
}

void Platform::outputResized(Engine& engine, int w, int h) {
    if (w <= 0 || h <= 0) return;  // minimised: nothing to lay out for
    // The scene on show keeps the screen it was built for (the first resize since it was built
    // decides which one that was); scenes built from now on get the new one.
    const std::string& current = engine.scenes.current();
    Group* view = current.empty() ? nullptr : engine.scenes.view(current);
    if (view && pinnedView_.lock().get() != view) {
        pinnedView_ = view->shared_from_this();
        pinnedLayout_ = engine.letterbox();
    }
    outW_ = w;
    outH_ = h;
    engine.setWindowSize(w, h);
    dirty_ = true;
    if (onWindowResized) onWindowResized();
}

Letterbox Platform::screen(Engine& engine) {
    if (auto pinned = pinnedView_.lock()) {
        const std::string& current = engine.scenes.current();
        if (!current.empty() && engine.scenes.view(current) == pinned.get() && !pinned->removed())
            return fitScreen(pinnedLayout_, outW_, outH_);
        pinnedView_.reset();  // another scene is on show: it was built for the window as it is
    }
    return engine.letterbox();
}

const Image* Platform::backdrop(Engine& engine, const Letterbox& lb) const {
    const std::string& current = engine.scenes.current();
    const Group* view = current.empty() ? nullptr : engine.scenes.view(current);
    return view ? backdropOf(*view, lb) : nullptr;
}

void Platform::draw(Engine& engine) {
    if (!drawer_) return;
    const Letterbox lb = screen(engine);
    drawer_->drawFrame(engine.stage(), lb, backdrop(engine, lb));
}

bool Platform::show(Engine& engine) {
    if (!drawer_) return false;
    const Letterbox lb = screen(engine);
    if (!drawer_->drawFrame(engine.stage(), lb, backdrop(engine, lb))) return false;
    SDL_RenderPresent(sdlRenderer_.get());
    ++presented_;
    return true;
}

bool Platform::writeScreenshot(Engine& engine, const std::string& file) {
    if (!drawer_) return false;
    // A window's back buffer holds nothing once presented: the picture goes there again.
    if (window_) drawer_->outputLost();
    draw(engine);
    return savePng(sdlRenderer_.get(), file);
}

void Platform::pinScene(Engine& engine, const Letterbox& builtFor) {
    const std::string& current = engine.scenes.current();
    Group* view = current.empty() ? nullptr : engine.scenes.view(current);
    if (!view) return;
    pinnedView_ = view->shared_from_this();
    pinnedLayout_ = builtFor;
    dirty_ = true;
}

bool Platform::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!sdlRenderer_) return false;
    outputSize(w, h);
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return SDL_RenderReadPixels(sdlRenderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) == 0;
}

bool Platform::writeFrame(VideoEncoder& video) {
    if (!sdlRenderer_) return false;
    if (target_ && target_->pitch == target_->w * 4) {
        // What is queued is drawn first; then the rows go from the picture itself.
        SDL_RenderFlush(sdlRenderer_.get());
        return video.write(static_cast<const uint8_t*>(target_->pixels));
    }
    int w = 0, h = 0;
    return readPixels(readBack_, w, h) && video.write(readBack_);
}

void Platform::toggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log(std::string("cannot switch fullscreen: ") + SDL_GetError());
}

int Platform::run(Engine& engine) {
    if (!ok()) return 1;
    engine.advance(0);  // carries out the first scene change, so even a frame at 0 ms shows it
    return options_.headless ? runHeadless(engine) : runWindowed(engine);
}

int Platform::finishAt(Engine& engine) {
    if (options_.screenshot.empty()) return 0;
    if (!writeScreenshot(engine, options_.screenshot)) return 1;
    log("wrote " + options_.screenshot + " at " + std::to_string(engine.now()) + " ms");
    return 0;
}

int Platform::runHeadless(Engine& engine) {
    if (!options_.atMs) {
        if (!options_.screenshot.empty()) return finishAt(engine);
        log("headless: running until the game ends (--at MS stops at a game time)");
        while (!system_.exitRequested()) {
            const int64_t step = Engine::frameTime(engine.frameCount() + 1) - engine.now();
            if (driveClock)
                driveClock(step);
            else
                engine.advance(step);
        }
        return 0;
    }
    // Frame by frame, so a game that ends itself on the way stops the run there.
    const int64_t at = *options_.atMs;
    while (engine.now() < at && !system_.exitRequested()) {
        const int64_t next = std::min(Engine::frameTime(engine.frameCount() + 1), at);
        engine.advance(next - engine.now());
    }
    return finishAt(engine);
}

int Platform::runWindowed(Engine& engine) {
    const double ticksPerMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    Uint64 last = SDL_GetPerformanceCounter();
    double carry = 0;  // the part of a millisecond not yet handed to the clock
    int64_t drawnFrame = -1;
    // A picture without a time is the first frame, as it is headless.
    const bool stops = options_.atMs.has_value() || !options_.screenshot.empty();
    const int64_t stopAt = options_.atMs.value_or(0);
    while (!quit_ && !system_.exitRequested()) {
        SDL_Event ev;
        if (!pumpEvents(engine) || system_.exitRequested()) break;

        const Uint64 now = SDL_GetPerformanceCounter();
        double ms = static_cast<double>(now - last) / ticksPerMs + carry;
        last = now;
        if (ms > kMaxStepMs) ms = kMaxStepMs;  // after a hitch the game goes on, it does not jump
        const auto whole = static_cast<int64_t>(std::floor(ms));
        carry = ms - static_cast<double>(whole);
        if (driveClock)
            driveClock(whole);
        else
            engine.advance(whole);

        if (stops && engine.now() >= stopAt) return finishAt(engine);
        if (engine.frameCount() != drawnFrame || dirty_) {
            show(engine);
            drawnFrame = engine.frameCount();
            dirty_ = false;
        }
        // Sleep until the next frame is due, waking for input on the way; the work that may wait
        // for the time between frames comes first, given until a millisecond before the next frame
        // (a frame that ran late leaves none: that work then takes what it must), and the time it
        // took comes out of the sleep. Minimised, nothing is seen: the game waits for events (the
        // restore) a frame at a time.
        double wait = static_cast<double>(Engine::frameTime(engine.frameCount() + 1) - engine.now()) - carry;
        if (engine.betweenFrames.count()) {
            const Uint64 idleFrom = SDL_GetPerformanceCounter();
            const double left = wait - static_cast<double>(idleFrom - now) / ticksPerMs - 1;
            engine.runBetweenFrames(std::chrono::steady_clock::now() +
                                    std::chrono::microseconds(static_cast<int64_t>(std::max(0.0, left) * 1000)));
            wait -= static_cast<double>(SDL_GetPerformanceCounter() - idleFrom) / ticksPerMs;
        }
        // Rounded up: a wait cut short would wake early and spin through the rest.
        if (wait > 0 && SDL_WaitEventTimeout(&ev, static_cast<int>(std::ceil(wait)))) handle(ev, engine, quit_, dirty_);
    }
    return 0;
}

bool Platform::pumpEvents(Engine& engine) {
    SDL_Event ev;
    while (!quit_ && SDL_PollEvent(&ev)) handle(ev, engine, quit_, dirty_);
    // Fullscreen, or a move to a screen of another pixel density, can change the output size
    // without a size event of the window's own.
    if (!quit_) windowResized(engine);
    return !quit_;
}

void Platform::setActive(Engine& engine, bool active) {
    if (active == active_) return;
    active_ = active;
    if (!active) {
        const Letterbox lb = screen(engine);
        for (const PointerEvent& p : pointers_.cancelAll()) {
            double cx, cy;
            lb.toContent(p.x, p.y, cx, cy);
            engine.touch(p.phase, p.id, cx, cy);
        }
        if (pads_) pads_->releaseAll();
        engine.suspend();
        dirty_ = true;
    }
    if (onActiveChange) onActiveChange(active);
}

void Platform::setMinimised(bool minimised) {
    if (minimised == minimised_) return;
    minimised_ = minimised;
    // The device itself stands still: every channel keeps its own paused or playing state, so
    // the restore brings back exactly what was heard (a paused game stays silent).
    if (sdlAudio_) sdlAudio_->suspendOutput(minimised);
}

void Platform::handle(const SDL_Event& ev, Engine& engine, bool& quit, bool& dirty) {
    switch (ev.type) {
        case SDL_QUIT:
            quit = true;
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The picture the renderer keeps between frames may be gone: the next one is drawn whole.
            if (drawer_) drawer_->redrawAll();
            dirty = true;
            return;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    windowResized(engine);
                    if (drawer_) drawer_->outputLost();
                    dirty = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // The window system may have lost the window's pixels: they are put back.
                    if (drawer_) drawer_->outputLost();
                    dirty = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    setActive(engine, false);
                    setMinimised(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setActive(engine, false);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    setMinimised(false);
                    if (drawer_) drawer_->outputLost();
                    dirty = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    setMinimised(false);
                    setActive(engine, true);
                    break;
                default:
                    break;
            }
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            auto k = translateKey(ev.key);
            if (!k) return;
            if (isFullscreenToggle(*k)) {
                if (k->down) toggleFullscreen();
                return;
            }
            engine.key(*k);
            return;
        }
        default:
            if (pads_ && pads_->handle(ev)) return;
            break;
    }
    int outW = 1, outH = 1;
    outputSize(outW, outH);
    int winW = outW, winH = outH;  // headless: window units are pixels
    if (window_) SDL_GetWindowSize(window_, &winW, &winH);
    const double sx = winW > 0 ? static_cast<double>(outW) / winW : 1, sy = winH > 0 ? static_cast<double>(outH) / winH : 1;
    if (ev.type == SDL_MOUSEWHEEL) {
        // The wheel has no place of its own: it turns where the mouse is.
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        WheelEvent w;
        screen(engine).toContent(mx * sx, my * sy, w.x, w.y);
        const double flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        w.dx = ev.wheel.x * flip;
        w.dy = ev.wheel.y * flip;
        engine.input.wheel(w);
        return;
    }
    if (auto p = pointers_.translate(ev, sx, sy, outW, outH)) {
        double cx, cy;
        screen(engine).toContent(p->x, p->y, cx, cy);
        engine.touch(p->phase, p->id, cx, cy);
    }
}

}  // namespace qh
