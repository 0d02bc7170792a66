// What one frame of a crowded game costs. The field is the worst the game can show at once and
// more: 60 foxes with three-slot rows, 8 skunks with their clouds and skulls, a bear with six
// slots lunging, two goose squadrons sweeping, the HUD, the colour buttons, the wave banner and
// a Time Stop clock, all in the real game scene with the real art of the Classic world. It runs
// for 3000 frames (100 s of play) twice: once updating only (timers, tweens, sprites, the
// per-frame handler), once updating and drawing the 960 x 640 frame through the accelerated
// renderer and presenting it. Each frame's time is kept, and p50, p99 and the worst frame are
// printed.
//
// The field is kept full between frames, outside the timed part: foxes that ran off or were
// caught are replaced, a formation that left is sent again, the clock is thrown again when its
// spin ends, and the lives never run out. So every measured frame carries the whole load.
//
// A typical frame (--typical WORLD) is the field as the bot meets it in that world: the game
// scene played by the bot from its start, timed from the third wave on (lives topped up, so it
// lasts).
//
// --still times the main menu standing still, as a player leaves it: nothing on it moves, so no
// frame after the first should be drawn or presented (the frames are presented only when the
// renderer says their picture changed, as the game's window does).
//
// --old draws the way the renderer drew before it batched across the tree, drew shapes from
// textures and left out what an opaque picture covers; --check draws frames of the stress field
// and of a typical frame of each world both ways and compares them pixel by pixel (see
// compareWays()), and checks the kept picture against a whole redraw in every frame (see
// compareKept()). --without kept draws every frame whole, straight into the window.
//
//   xvfb-run -s "-screen 0 1280x800x24" ./frame_bench          (both runs)
//   ./frame_bench --update-only                                 (no window needed)
//   ./frame_bench --frames 600                                  (shorter)
//   ./frame_bench --typical 3 --old                             (Winter as the bot meets it, drawn the old way)
//   ./frame_bench --typical 1 --changed 32                      (how much of each frame changes)
//   ./frame_bench --still --frames 300                          (the menu left alone)

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "engine/core/nullAudio.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/sdlRenderer.h"
#include "engine/sdl/sdlSheets.h"
#include "engine/sdl/sdlSystem.h"
#include "engine/sdl/sdlText.h"
#include "game/autoplay.h"
#include "game/bear.h"
#include "game/goose.h"
#include "game/power.h"
#include "game/scene.h"
#include "game/skunk.h"
#include "game/transit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFoxes = 60, kSkunks = 8, kBearSlots = 6, kFormations = 2;
constexpr int kLives = 1'000'000;
constexpr int kStill = -1;  // the "world" of the menu standing still
int warmUpFrames = 90;  // the field fills and the skunks start stinking
std::string shotFile;   // where the drawing run leaves a picture of its last frame

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of every thread of the process: the rasteriser's threads included. Less at the mercy
// of a busy machine than the wall clock, since waiting for a core is not counted.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Percentiles {
    double p50 = 0, p99 = 0, worst = 0, mean = 0;
};

Percentiles percentiles(std::vector<double> v) {
    Percentiles p;
    if (v.empty()) return p;
    std::sort(v.begin(), v.end());
    auto at = [&v](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    p.worst = v.back();
    double sum = 0;
    for (double x : v) sum += x;
    p.mean = sum / static_cast<double>(v.size());
    return p;
}

// The SDL side, shared by both runs: window, renderer, text and sheets.
struct Screen {
    SDL_Window* window = nullptr;
    qh::RendererRef renderer;
    std::unique_ptr<qh::SdlText> text;
    std::unique_ptr<qh::SdlSheetLoader> sheets;
    std::unique_ptr<qh::SdlRenderer> drawer;
    std::string rendererName = "none";

    bool open(const std::string& res, bool withWindow, const std::string& driver) {
        if (SDL_Init(withWindow ? SDL_INIT_VIDEO | SDL_INIT_EVENTS : SDL_INIT_EVENTS) != 0) return fail("SDL_Init");
        IMG_Init(IMG_INIT_PNG);
        if (withWindow) {
            // The accelerated renderer, as the windowed game asks for it, but without vsync: the
            // point is the raw cost of a frame. Naming a driver turns SDL's command batching off
            // unless it is asked for again; the game names none, so it batches, and so do we.
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
            SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
            window = SDL_CreateWindow("frame_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640, 0);
            if (!window) return fail("SDL_CreateWindow");
            SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
            if (!r) return fail("SDL_CreateRenderer");
            renderer = qh::makeRendererRef(r);
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(r, &info);
            rendererName = info.name;
        }
        text = std::make_unique<qh::SdlText>((std::filesystem::path(res) / "fonts").string());
        if (renderer) text->setRenderer(renderer);
        sheets = std::make_unique<qh::SdlSheetLoader>(res, renderer);
        if (renderer) drawer = std::make_unique<qh::SdlRenderer>(renderer, *text);
        return true;
    }
    bool fail(const char* what) {
        std::fprintf(stderr, "frame_bench: %s failed: %s\n", what, SDL_GetError());
        return false;
    }
    ~Screen() {
        drawer.reset();
        sheets.reset();
        text.reset();
        renderer.reset();
        if (window) SDL_DestroyWindow(window);
        IMG_Quit();
        SDL_Quit();
    }
    // Waits for the GPU: a pixel cannot be read back before the frame is drawn.
    void sync() const {
        Uint32 px = 0;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer.get(), &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
    }
};

// One game in the game scene, crowded.
struct Field {
    qh::NullAudio audio;
    qh::SdlSystem system;
    qh::Engine engine{audio, system, 11};
    std::filesystem::path docs;
    Save save;
    qh::GameState gs;
    qh::GameScene* scene = nullptr;
    std::weak_ptr<qh::Image> clock;

    bool stress = true;
    std::unique_ptr<qh::Autoplay> bot;

    bool still = false;

    // world 0: the stress field (in Classic); 1..4: that world as the bot plays it; kStill: the menu.
    Field(Screen& screen, const std::string& res, const std::filesystem::path& dir, int world = 0)
        : docs(dir), save(dir), gs(qh::GameServices{engine, *screen.sheets, save}), stress(world == 0),
          still(world == kStill) {
        system.setHeadless(true);
        system.setResourceDir(res);
        system.setDocumentsDir(dir.string());
        engine.setMetrics(screen.text.get());
        engine.setWindowSize(960, 640);
        gs.gamestyle = stress || still ? 1 : world;
        gs.muted = true;
        gs.wh = {engine.letterbox().whW, engine.letterbox().whH};
        gs.changeGameStyle();
        gs.emask = screen.sheets->loadImage("graph/terenmaska.png");
        gs.restart();

        qh::registerScenes(gs);
        if (still) {
            // The menu as it stands once its first moments are over (the welcome comes and goes).
            engine.scenes.gotoScene(qh::scenes::menu);
            for (int i = 0; i < 30 * 10; ++i) engine.advanceToNextFrame();
            return;
        }
        engine.scenes.replaceScene(qh::scenes::scene, [this] { return qh::makeGameScene(gs, {}); });
        engine.scenes.gotoScene(qh::scenes::scene);
        engine.advance(0);
        scene = dynamic_cast<qh::GameScene*>(engine.scenes.scene(qh::scenes::scene));
        if (!stress) {
            // The bot from the first frame; the measured frames start at the third wave.
            bot = std::make_unique<qh::Autoplay>(gs);
            for (int i = 0; i < 30 * 600 && gs.waveCount < 3; ++i) {
                gs.lifes = std::max(gs.lifes, 3);
                engine.advanceToNextFrame();
            }
            return;
        }

        const auto& l = scene->layers();
        for (int i = 0; i < kSkunks; ++i) {
            auto s = qh::Skunk::create(gs, l.skunks, l.clouds);
            gs.skunks.push_back(s);
            s->id = static_cast<int>(gs.skunks.size());
        }
        gs.bears.push_back(qh::Bear::create(gs, scene->bearContext(), 0, 320, 2000, scene->pickColours(6).names, kBearSlots));
        // The wave banner where it lands, for the whole run.
        if (auto b = qh::newImage(l.banner.get(), gs.shopSheet, "level")) {
            b->x = 480;
            b->y = qh::GameScene::kBannerY;
        }
    }
    ~Field() {
        bot.reset();
        engine.scenes.removeAll();
        gs.points.reset();
        gs.foxes.clear();
        gs.skunks.clear();
        gs.bears.clear();
        gs.gooses.clear();
    }

    // Between frames, untimed: everything the field should hold is there again.
    void keepFull() {
        if (still) return;
        if (!stress) {
            gs.lifes = std::max(gs.lifes, 3);
            return;
        }
        gs.lifes = kLives;
        int onField = 0;
        for (const auto& f : gs.foxes)
            if (f && f->hasDisplay() && !f->dead) ++onField;
        // Foxes that left stay in the list without a display, as in a game; a long run would
        // grow it without end, so the empty ones are let go here.
        std::erase_if(gs.foxes, [](const auto& f) { return !f || !f->hasDisplay(); });
        if (gs.toKill > static_cast<int>(gs.foxes.size())) gs.toKill = 0;
        for (; onField < kFoxes; ++onField) scene->spawnFox(3, gs.lspeed);

        std::erase_if(gs.gooses, [](const auto& g) { return !g || g->removed(); });
        while (static_cast<int>(gs.gooses.size()) < kFormations) {
            const int side = gs.gooses.empty() ? 1 : 2;
            const qh::SpawnPoint at = scene->spawnPoint(true, side);
            gs.gooses.push_back(qh::Goose::create(gs, scene->layers().geese.get(), at.x, at.y,
                                                  qh::Goose::kSquadSize, qh::Goose::flightTimeAt(5)));
        }

        auto c = clock.lock();
        if (!c || c->removed()) {
            // The Time Stop clock as the power-up throws it: spun, blown up eight times and faded
            // out in the scene tween group. Drawn here rather than by firing Time Stop, which
            // would also hold the whole field still and so lighten the very load measured.
            auto img = qh::newImage(scene->layers().banner.get(), gs.sheet1, "clock");
            if (img) {
                img->x = 480;
                img->y = 320;
                qh::TweenParams spin;
                spin.time = qh::PowerUps::kClockMs;
                spin.rotation = qh::PowerUps::kClockTurns + engine.cosmetic.random(1, 360);
                spin.transition = qh::Easing::OutExpo;
                qh::TweenParams grow;
                grow.time = qh::PowerUps::kClockMs;
                grow.xScale = grow.yScale = qh::PowerUps::kClockScale;
                grow.alpha = 0;
                std::weak_ptr<qh::Image> w = img;
                grow.onComplete = [w] {
                    if (auto i = w.lock()) i->removeSelf();
                };
                scene->tweens().add(img, std::move(spin));
                scene->tweens().add(img, std::move(grow));
                clock = img;
            }
        }
    }

    // A layer of the scene by name, made invisible (analysis only: what it costs to draw).
    void hide(const std::string& name) {
        if (!scene) return;
        const auto& l = scene->layers();
        const std::pair<const char*, qh::NodePtr> all[] = {
            {"dim", l.dim},       {"background", l.background}, {"foxes", l.foxes},     {"rows", l.rows},
            {"skunks", l.skunks}, {"bears", l.bears}, {"bearRows", l.bearRows},           {"terrain", l.terrain}, {"kurnik", l.kurnik},
            {"effects", l.effects}, {"geese", l.geese},         {"buttons", l.buttons}, {"hud", l.hud},
            {"clouds", l.clouds}, {"power", l.power},           {"banner", l.banner}};
        for (const auto& [n, node] : all)
            if (name == n && node) node->visible = false;
        if (name == "clock")
            if (auto c = clock.lock()) c->visible = false;
        // The parts of every fox's slots: the rounded squares, the "rect" frames, the plates under them.
        if (name == "squares" || name == "slotframes" || name == "plates")
            for (const auto& f : gs.foxes)
                for (const auto& slot : f->slots()) {
                    qh::NodePtr n = name == "squares"      ? qh::NodePtr(slot.square.lock())
                                    : name == "slotframes" ? qh::NodePtr(slot.frame.lock())
                                                           : qh::NodePtr(slot.plate.lock());
                    if (n) n->visible = false;
                }
    }

    int live(const std::vector<std::shared_ptr<qh::Fox>>& foxes) const {
        int n = 0;
        for (const auto& f : foxes) n += f && f->hasDisplay();
        return n;
    }
};

// One frame drawn and waited for; a function of its own so a profiler can count just this.
// False when the renderer drew nothing: the picture is the one on show.
__attribute__((noinline)) bool drawAndWait(Screen& screen, Field& field, Clock::time_point& ts, Clock::time_point& tf) {
    const bool shown = screen.drawer->drawFrame(field.engine.stage(), field.engine.letterbox());
    ts = Clock::now();
    if (shown) screen.sync();
    tf = Clock::now();
    return shown;
}

std::vector<Uint32> readAll(Screen& screen);

// With --changed N, how much of the picture changes from one frame to the next: the share of the
// N x N tiles with a pixel that differs from the frame before, and the share of the pixels. Drawing
// only those tiles over a kept picture (dirty rectangles) could save at most the rest; the full read
// of each frame makes the timings of such a run meaningless, so it is for this figure alone.
int changedTile = 0;
bool frameLog = false;  // --frame-log: each drawn frame's CPU time and what the kept picture redrew, on stderr
struct Changed {
    std::vector<double> tiles, pixels;  // shares 0..1, one per measured frame
    std::vector<Uint32> previous;
};

void countChanged(Changed& c, const std::vector<Uint32>& now, int w, int h) {
    if (c.previous.size() == now.size()) {
        const int t = changedTile, cols = (w + t - 1) / t, rows = (h + t - 1) / t;
        std::vector<char> dirty(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
        long px = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                if (now[k] == c.previous[k]) continue;
                ++px;
                dirty[static_cast<size_t>(y / t) * static_cast<size_t>(cols) + static_cast<size_t>(x / t)] = 1;
            }
        long tiles = 0;
        for (char d : dirty) tiles += d;
        c.tiles.push_back(static_cast<double>(tiles) / static_cast<double>(dirty.size()));
        c.pixels.push_back(static_cast<double>(px) / (static_cast<double>(w) * h));
    }
    c.previous = now;
}

struct RunResult {
    Percentiles update, total;
    Percentiles submit, finish, present, cpu;  // the parts of drawing: the tree walk and SDL's
                                          // queue, waiting for the rasteriser, the swap
    int foxes = 0, skunks = 0, geese = 0, objects = 0, drawCalls = 0;
    double pixels = 0, nearestPixels = 0;
    int covered = 0, wave = 0;
    size_t nodes = 0, tweens = 0, timers = 0, sprites = 0;  // means over the measured frames
    Percentiles changedTiles, changedPixels;               // with --changed
    double redrawn = 0;  // mean share of the kept picture's tiles drawn again (0 without one)
    int presented = 0;   // measured frames presented (the others were the picture on show)
};

size_t countNodes(const qh::Node& n) {
    size_t c = 1;
    if (const auto* g = dynamic_cast<const qh::Group*>(&n))
        for (const auto& child : g->children()) c += countNodes(*child);
    return c;
}

RunResult run(Screen& screen, const std::string& res, int frames, bool draw, const std::vector<std::string>& hidden,
              int world) {
    const auto dir = std::filesystem::temp_directory_path() / ("qh_frame_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    RunResult out;
    {
        Field field(screen, res, dir, world);
        std::vector<double> update, total, submit, finish, present, cpu;
        Changed changed;
        out.wave = field.gs.waveCount;
        update.reserve(static_cast<size_t>(frames));
        total.reserve(static_cast<size_t>(frames));
        size_t samples = 0;
        for (int i = -warmUpFrames; i < frames; ++i) {
            field.keepFull();
            for (const std::string& name : hidden) field.hide(name);
            const double c0 = cpuMs();
            const auto t0 = Clock::now();
            field.engine.advanceToNextFrame();
            const auto t1 = Clock::now();
            auto ts = t1, tf = t1;
            if (draw) {
                const bool shown = drawAndWait(screen, field, ts, tf);
                if (i >= 0 && screen.drawer->stats().tiles > 0)
                    out.redrawn += static_cast<double>(screen.drawer->stats().redrawnTiles) / screen.drawer->stats().tiles;
                if (changedTile > 0 && i >= 0) {
                    int w = 0, h = 0;
                    SDL_GetRendererOutputSize(screen.renderer.get(), &w, &h);
                    countChanged(changed, readAll(screen), w, h);
                }
                if (shown) SDL_RenderPresent(screen.renderer.get());
                if (shown && i >= 0) ++out.presented;
                SDL_Event ev;
                while (SDL_PollEvent(&ev)) {
                }
            }
            const auto t2 = Clock::now();
            const double c1 = cpuMs();
            if (i >= 0) cpu.push_back(c1 - c0);
            if (draw && i >= 0 && frameLog)
                std::fprintf(stderr, "frame %d cpu %.2f redrawn %d/%d tiles, %d rects of %.0f kpx, calls %d\n", i, c1 - c0,
                             screen.drawer->stats().redrawnTiles, screen.drawer->stats().tiles,
                             screen.drawer->stats().redrawRects, screen.drawer->stats().redrawPixels / 1000,
                             screen.drawer->stats().drawCalls);
            if (draw && i >= 0) {
                submit.push_back(ms(ts - t1));
                finish.push_back(ms(tf - ts));
                present.push_back(ms(t2 - tf));
            }
            if (i < 0) continue;
            // Sampled every 100th frame: walking the tree is not part of what is measured.
            if (i % 100 == 0) {
                out.nodes += countNodes(field.engine.stage());
                out.tweens += field.engine.tweens.count();
                out.timers += field.engine.timers.count();
                out.sprites += field.engine.sprites.tracked();
                ++samples;
            }
            update.push_back(ms(t1 - t0));
            total.push_back(ms(t2 - t0));
        }
        if (draw && !shotFile.empty()) {
            screen.drawer->drawFrame(field.engine.stage(), field.engine.letterbox());
            qh::savePng(screen.renderer.get(), shotFile);
        }
        if (samples) {
            out.nodes /= samples;
            out.tweens /= samples;
            out.timers /= samples;
            out.sprites /= samples;
        }
        out.update = percentiles(update);
        out.total = percentiles(total);
        out.submit = percentiles(submit);
        out.finish = percentiles(finish);
        out.present = percentiles(present);
        out.cpu = percentiles(cpu);
        if (frames > 0) out.redrawn /= frames;
        out.changedTiles = percentiles(changed.tiles);
        out.changedPixels = percentiles(changed.pixels);
        out.foxes = field.live(field.gs.foxes);
        out.skunks = static_cast<int>(field.gs.skunks.size());
        out.geese = static_cast<int>(field.gs.gooses.size());
        if (draw) {
            out.objects = screen.drawer->stats().objects;
            out.drawCalls = screen.drawer->stats().drawCalls;
            out.pixels = screen.drawer->stats().pixels;
            out.nearestPixels = screen.drawer->stats().nearestPixels;
            out.covered = screen.drawer->stats().covered;
        }
    }
    std::filesystem::remove_all(dir);
    return out;
}

std::vector<Uint32> readAll(Screen& screen) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(screen.renderer.get(), &w, &h);
    std::vector<Uint32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    SDL_RenderReadPixels(screen.renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4);
    return px;
}

struct Check {
    std::string field;
    long exactDiffer = 0;  // pixels where a way that must not change the picture changed it
    long cornerDiffer = 0;  // pixels that differ on the antialiased outlines of rounded rectangles
    long outside = 0;       // pixels that differ anywhere else
    long rounding = 0;      // pixels a trimmed picture moved by one level in a channel, no more
    int maxDelta = 0;       // the largest difference of one channel on an outline
    int frames = 0;
};

int largestDelta(Uint32 a, Uint32 b) {
    int d = 0;
    for (int sh = 0; sh < 32; sh += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> sh) & 255) - static_cast<int>((b >> sh) & 255)));
    return d;
}

// The same field twice, in step (same seed, same frames): one drawn the old way from sheets of
// the picture alone, the other drawn the new way from sheets with the shape strip. Every 20th
// frame is drawn by each way and compared:
//   - the old way against the new ways that must change nothing (batches across the tree,
//     nothing under an opaque cover, the terrain in runs, nearest sampling where it reads what
//     smooth sampling reads, and the taller sheet textures): not one pixel may differ;
//   - the old way against those and large pictures trimmed to the box of texels that show: the
//     same texels map to the same pixels, but the rasteriser derives its interpolation from other
//     corner points, so a texture coordinate may round the other way in its last bit: a channel
//     may move by one level, no more;
//   - the old way against everything new: pixels may differ only on the outlines of rounded
//     rectangles, where the atlas antialiases the arc the fans cut hard, and where a rounded fill
//     drawn as one quad of its picture is smoothed along its sides when it does not sit on whole
//     pixels (the grid of quads cuts them hard at pixel centres).
Check compareWays(Screen& screen, const std::string& res, int world) {
    const auto dir = std::filesystem::temp_directory_path() / ("qh_frame_check_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    Check out;
    out.field = world == 0 ? "stress field" : "typical frame, world " + std::to_string(world);
    {
        // The field drawn the old way loads its sheets through a loader of its own, without strips.
        auto oldSheets = std::make_unique<qh::SdlSheetLoader>(res, screen.renderer);
        oldSheets->setShapeStrips(false);
        std::swap(screen.sheets, oldSheets);
        Field before(screen, res, dir / "a", world);
        std::swap(screen.sheets, oldSheets);
        Field after(screen, res, dir / "b", world);
        using Ways = qh::SdlRenderer::Ways;
        const Ways old{false, false, false, true, false, false, false, false},
            exact{true, false, true, true, true, false, false, false};
        Ways trimmed = exact;
        trimmed.trim = true;
        Ways all{};
        all.kept = false;  // into the window, as the old way: the kept picture has a check of its own
        std::vector<SDL_Rect> corners;
        for (int i = 0; i < 120; ++i) {
            before.keepFull();
            after.keepFull();
            before.engine.advanceToNextFrame();
            after.engine.advanceToNextFrame();
            if (i % 20 != 19) continue;
            ++out.frames;
            screen.drawer->setWays(old);
            screen.drawer->drawFrame(before.engine.stage(), before.engine.letterbox());
            const std::vector<Uint32> a = readAll(screen);
            screen.drawer->setWays(exact);
            screen.drawer->drawFrame(after.engine.stage(), after.engine.letterbox());
            const std::vector<Uint32> b = readAll(screen);
            screen.drawer->setWays(trimmed);
            screen.drawer->drawFrame(after.engine.stage(), after.engine.letterbox());
            const std::vector<Uint32> t = readAll(screen);
            corners.clear();
            screen.drawer->setWays(all);
            screen.drawer->setCornerLog(&corners);
            screen.drawer->drawFrame(after.engine.stage(), after.engine.letterbox());
            screen.drawer->setCornerLog(nullptr);
            const std::vector<Uint32> c = readAll(screen);
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(screen.renderer.get(), &w, &h);
            std::vector<char> onCorner(a.size(), 0);
            for (const SDL_Rect& r : corners)  // a pixel of slack round each corner's box
                for (int y = std::max(0, r.y - 1); y < std::min(h, r.y + r.h + 1); ++y)
                    for (int x = std::max(0, r.x - 1); x < std::min(w, r.x + r.w + 1); ++x)
                        onCorner[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 1;
            for (size_t k = 0; k < a.size(); ++k) {
                out.exactDiffer += a[k] != b[k];
                if (a[k] != t[k]) {
                    if (largestDelta(a[k], t[k]) > 1) ++out.exactDiffer;
                    else ++out.rounding;
                }
                if (a[k] == c[k]) continue;
                if (!onCorner[k]) {
                    // Off the outlines only the trim's rounding may show.
                    if (largestDelta(a[k], c[k]) > 1) ++out.outside;
                    continue;
                }
                ++out.cornerDiffer;
                out.maxDelta = std::max(out.maxDelta, largestDelta(a[k], c[k]));
            }
        }
        screen.drawer->setWays({});
    }
    std::filesystem::remove_all(dir);
    return out;
}

// The kept picture, every frame of 120: drawn with only its changed tiles redrawn, and drawn
// whole into a picture of its own, the two must not differ by a pixel. Every 20th frame the whole
// picture is also compared with the frame drawn straight into the window: a target texture is
// drawn upside down and turned back, and mirroring the points in floats may round an interpolated
// coordinate the other way in its last bit, so a channel may move by a level or two, no more.
struct KeptCheck {
    long differ = 0;        // changed tiles redrawn vs the whole picture: must be 0
    long windowDiffer = 0;  // the whole picture vs the window
    long unexplained = 0;   // of them, by more than two levels in a channel
    int windowMaxDelta = 0;
    double redrawn = 0;     // mean share of the tiles redrawn
    int frames = 0;
};

KeptCheck compareKept(Screen& screen, const std::string& res, int world) {
    const auto dir = std::filesystem::temp_directory_path() / ("qh_frame_kept_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    KeptCheck out;
    {
        Field field(screen, res, dir, world);
        qh::SdlRenderer changed(screen.renderer, *screen.text), whole(screen.renderer, *screen.text);
        qh::SdlRenderer::Ways straight;
        straight.kept = false;
        double redrawn = 0;
        for (int i = 0; i < 120; ++i) {
            field.keepFull();
            field.engine.advanceToNextFrame();
            ++out.frames;
            // The other renderers drew into the window since: its picture is not this one's.
            changed.outputLost();
            changed.drawFrame(field.engine.stage(), field.engine.letterbox());
            const std::vector<Uint32> a = readAll(screen);
            if (changed.stats().tiles) redrawn += static_cast<double>(changed.stats().redrawnTiles) / changed.stats().tiles;
            whole.redrawAll();
            whole.drawFrame(field.engine.stage(), field.engine.letterbox());
            const std::vector<Uint32> b = readAll(screen);
            for (size_t k = 0; k < a.size(); ++k) out.differ += a[k] != b[k];
            if (i % 20 != 19) continue;
            screen.drawer->setWays(straight);
            screen.drawer->drawFrame(field.engine.stage(), field.engine.letterbox());
            screen.drawer->setWays({});
            const std::vector<Uint32> c = readAll(screen);
            for (size_t k = 0; k < b.size(); ++k) {
                if (b[k] == c[k]) continue;
                ++out.windowDiffer;
                out.windowMaxDelta = std::max(out.windowMaxDelta, largestDelta(b[k], c[k]));
                // Explained by rounding: the points are mirrored on the way in (y becomes the height
                // minus y, in floats), so an interpolated coordinate may round the other way in its
                // last bit, by one level in a channel for each layer that does so.
                if (largestDelta(b[k], c[k]) > 2) ++out.unexplained;
            }
        }
        out.redrawn = redrawn / std::max(1, out.frames);
    }
    std::filesystem::remove_all(dir);
    return out;
}

void print(const char* what, const Percentiles& p, double target) {
    std::printf("%-14s %9.3f %9.3f %9.3f %9.3f %9.1f  %s\n", what, p.p50, p.p99, p.worst, p.mean, target,
                p.p99 <= target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 3000;
    bool updateOnly = false;
    std::vector<std::string> hidden;  // layers left out, to see what each costs to draw
    std::string driver = "opengl";
    bool check = false;  // compare the old and the new ways of drawing, pixel by pixel
    bool old = false;    // draw the old way
    int world = 0;       // 0: the stress field; 1..4: a typical frame of that world
    std::vector<std::string> without;  // new ways left out, to see what each brings

    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--update-only")) updateOnly = true;
        else if (!std::strcmp(argv[i], "--hide") && i + 1 < argc) hidden.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--warmup") && i + 1 < argc) warmUpFrames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--driver") && i + 1 < argc) driver = argv[++i];
        else if (!std::strcmp(argv[i], "--check")) check = true;
        else if (!std::strcmp(argv[i], "--old")) old = true;
        else if (!std::strcmp(argv[i], "--without") && i + 1 < argc) without.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--typical") && i + 1 < argc) world = std::clamp(std::atoi(argv[++i]), 1, 4);
        else if (!std::strcmp(argv[i], "--still")) world = kStill;
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) shotFile = argv[++i];
        else if (!std::strcmp(argv[i], "--changed") && i + 1 < argc) changedTile = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--frame-log")) frameLog = true;
        else {
            std::fprintf(stderr, "usage: %s [--update-only] [--frames N] [--hide LAYER]... [--warmup N] [--driver opengl|opengles2|software] [--check] [--old] [--without reorder|shapes|cover|runs|nearest|rounded|trim|kept]... [--typical 1..4] [--still] [--shot FILE] [--changed TILE] [--frame-log]\n", argv[0]);
            return 2;
        }
    }
    const std::string res = QH_SOURCE_DIR;
    Screen screen;
    if (!screen.open(res, !updateOnly, driver)) return 1;
    if (!without.empty() && screen.drawer) {
        qh::SdlRenderer::Ways w;
        for (const std::string& n : without) {
            if (n == "reorder") w.reorder = false;
            if (n == "shapes") w.shapeAtlas = false;
            if (n == "cover") w.cover = false;
            if (n == "runs") w.maskedRuns = false;
            if (n == "nearest") w.nearest = false;
            if (n == "rounded") w.roundedPictures = false;
            if (n == "trim") w.trim = false;
            if (n == "kept") w.kept = false;
        }
        screen.drawer->setWays(w);
    }
    if (old && screen.drawer) {
        // The old way draws from sheets of the picture alone, as it did.
        screen.sheets->setShapeStrips(false);
        screen.drawer->setWays({false, false, false, true, false, false, false, false});
    }

    const RunResult u = run(screen, res, frames, false, hidden, world);
    std::printf("%s: %d frames after %d of warm-up; on the field at the end: %d foxes, %d skunks, %d formations\n",
                world == 0        ? "stress field"
                : world == kStill ? "the menu standing still"
                                  : ("typical frame of world " + std::to_string(world) + ", from wave " +
                                     std::to_string(u.wave)).c_str(),
                frames, warmUpFrames, u.foxes, u.skunks, u.geese);
    std::printf("load, mean over the run: %zu display objects, %zu tweens, %zu timers, %zu animated sprites\n",
                u.nodes, u.tweens, u.timers, u.sprites);
    std::printf("%-14s %9s %9s %9s %9s %9s\n", "ms per frame", "p50", "p99", "worst", "mean", "target");
    print("update", u.update, 0.5);
    std::printf("RESULT frame.update p50=%.4f p99=%.4f worst=%.4f\n", u.update.p50, u.update.p99, u.update.worst);
    if (updateOnly) return 0;

    const RunResult d = run(screen, res, frames, true, hidden, world);
    if (check) {
        bool pass = true;
        for (int w = 0; w <= 4; ++w) {
            const Check c = compareWays(screen, res, w);
            const bool ok = c.exactDiffer == 0 && c.outside == 0;
            pass = pass && ok;
            std::printf("check %s, %d frames: %ld pixels differ where nothing may, %ld by one level where trimmed "
                        "pictures may round so, %ld elsewhere than on rounded rectangles' outlines, %ld on them "
                        "(largest channel difference %d): %s\n",
                        c.field.c_str(), c.frames, c.exactDiffer, c.rounding, c.outside, c.cornerDiffer, c.maxDelta,
                        ok ? "ok" : "FAILED");
            std::printf("RESULT check field=%d exact=%ld rounding=%ld outside=%ld corners=%ld maxDelta=%d frames=%d\n", w,
                        c.exactDiffer, c.rounding, c.outside, c.cornerDiffer, c.maxDelta, c.frames);
        }
        for (int w = 0; w <= 4; ++w) {
            const KeptCheck k = compareKept(screen, res, w);
            const bool ok = k.differ == 0 && k.unexplained == 0;
            pass = pass && ok;
            std::printf("check kept picture, %s, %d frames: %ld pixels differ between redrawing the changed tiles "
                        "and redrawing all (%.1f %% of the tiles redrawn on average); %ld differ between the whole "
                        "picture and the window in %d frames (largest channel difference %d), %ld of them by more than two "
                        "levels: %s\n",
                        w == 0 ? "stress field" : ("typical frame, world " + std::to_string(w)).c_str(), k.frames,
                        k.differ, 100 * k.redrawn, k.windowDiffer, k.frames / 20, k.windowMaxDelta, k.unexplained,
                        ok ? "ok" : "FAILED");
            std::printf("RESULT keptcheck field=%d differ=%ld redrawn=%.4f window=%ld windowMaxDelta=%d unexplained=%ld frames=%d\n",
                        w, k.differ, k.redrawn, k.windowDiffer, k.windowMaxDelta, k.unexplained, k.frames);
        }
        if (!pass) return 1;
    }
    print("update+draw", d.total, 8.0);
    print("  of it update", d.update, 0.5);
    print("  draw: submit", d.submit, 8.0);
    print("  draw: finish", d.finish, 8.0);
    print("  present", d.present, 8.0);
    print("cpu, all threads", d.cpu, 8.0);
    std::printf("renderer: %s, %d objects in %d draw calls in the last frame (%d left out under an opaque "
                "cover), %.0f thousand pixels of triangles (%.0f thousand sampled unsmoothed)\n",
                screen.rendererName.c_str(), d.objects, d.drawCalls, d.covered, d.pixels / 1000, d.nearestPixels / 1000);
    std::printf("kept picture: %.1f %% of its tiles drawn again per frame on average\n", 100 * d.redrawn);
    std::printf("frames presented: %d of %d (the others were the picture on show: nothing drawn)\n", d.presented, frames);
    if (changedTile > 0) {
        std::printf("changed from the frame before, %d-pixel tiles: p50 %.1f %%, p99 %.1f %%, mean %.1f %% of the tiles; "
                    "p50 %.1f %%, mean %.1f %% of the pixels (timings of this run include reading every frame)\n",
                    changedTile, 100 * d.changedTiles.p50, 100 * d.changedTiles.p99, 100 * d.changedTiles.mean,
                    100 * d.changedPixels.p50, 100 * d.changedPixels.mean);
        std::printf("RESULT frame.changed tile=%d tiles50=%.4f tiles99=%.4f tilesMean=%.4f pixels50=%.4f pixelsMean=%.4f\n",
                    changedTile, d.changedTiles.p50, d.changedTiles.p99, d.changedTiles.mean, d.changedPixels.p50,
                    d.changedPixels.mean);
    }
    std::printf("RESULT frame.draw p50=%.4f p99=%.4f worst=%.4f cpu50=%.4f cpu99=%.4f calls=%d kpx=%.0f kpxNearest=%.0f redrawn=%.3f "
                "presented=%d frames=%d renderer=%s field=%s way=%s threads=%s\n",
                d.total.p50, d.total.p99, d.total.worst, d.cpu.p50, d.cpu.p99, d.drawCalls, d.pixels / 1000,
                d.nearestPixels / 1000, d.redrawn, d.presented, frames, screen.rendererName.c_str(),
                world == 0 ? "stress" : world == kStill ? "still" : ("typical" + std::to_string(world)).c_str(),
                old ? "old" : "new", std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "all");
    return 0;
}
