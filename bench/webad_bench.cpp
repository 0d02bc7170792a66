// What a frame costs with a house ad on screen in the real web engine (WebKitGTK), against the
// same game frame without one. The game scene of the Classic world runs at the game's own pace
// (a frame every 16.7 ms: the page's CSS animations run on the wall clock, so a frame loop that
// did not wait would see them stand still), with each of the shipped house ads over it in turn:
// the animated banner, the whole-screen page, the turning cube. Each frame's update (timers,
// tweens, GLib's main context, the page's picture into its texture when it changed) and update
// plus drawing the 1136 x 640 frame through the accelerated renderer are timed; p50, p99 and the
// worst frame are printed, beside how many of the frames carried a new picture of the page.
// As in the game's window, the web engine runs in the time between frames (after the frame is
// shown, until a millisecond before the next is due, or for its own budget when a late frame left
// no time); how long that took is printed too ("between").
// With --in-frame no time between frames is given, so the engine runs inside each frame's
// update within its budget (as headless runs do).
// Also printed: what the first ad costs once (opening the module and starting the engine, then
// the first page shown).
//
//   xvfb-run -s "-screen 0 1280x800x24" ./webad_bench            (a display is needed)
//   ./webad_bench --frames 300                                     (shorter)

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "state/gameState.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "engine/core/nullAudio.h"
#include "engine/sdl/sdlRenderer.h"
#include "engine/sdl/sdlSheets.h"
#include "engine/sdl/sdlSystem.h"
#include "engine/sdl/sdlText.h"
#include "game/scene.h"
#include "services/http/asyncHttp.h"
#include "services/http/loopbackServer.h"
#include "services/webview/engineView.h"

namespace http = qh::http;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kW = 1136, kH = 640;
constexpr double kFrameMs = 1000.0 / 60;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Percentiles {
    double p50 = 0, p99 = 0, worst = 0;
};

Percentiles percentiles(std::vector<double> v) {
    Percentiles p;
    if (v.empty()) return p;
    std::sort(v.begin(), v.end());
    auto at = [&v](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    p.worst = v.back();
    return p;
}

// The house ads' pages and pictures, as our ad server lays them out under /ads/<id>/.
http::ServerResponse servePage(const http::ServerRequest& r) {
    http::ServerResponse out;
    std::string rel = r.path.rfind("/ads/", 0) == 0 ? r.path.substr(5) : "";
    if (rel.empty() || rel.find("..") != std::string::npos) {
        out.status = 404;
        return out;
    }
    if (rel.back() == '/') rel += "index.html";
    std::ifstream in(fs::path(QH_SOURCE_DIR) / "assets/ads/pages" / rel, std::ios::binary);
    if (!in) {
        out.status = 404;
        return out;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out.body = s.str();
    const std::string ext = fs::path(rel).extension().string();
    out.headers.push_back({"Content-Type", ext == ".html" ? "text/html"
                                           : ext == ".css" ? "text/css"
                                           : ext == ".png" ? "image/png"
                                                           : "application/octet-stream"});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 1200;
    bool inFrame = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--in-frame")) {
            inFrame = true;
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--in-frame]\n", argv[0]);
            return 2;
        }
    }
    const std::string res = QH_SOURCE_DIR;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "webad_bench: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Window* window = SDL_CreateWindow("webad_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH, 0);
    SDL_Renderer* raw = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!raw) {
        std::fprintf(stderr, "webad_bench: no accelerated renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(raw, &info);
    int result = 0;
    {
        qh::RendererRef renderer = qh::makeRendererRef(raw);
        qh::SdlText text((fs::path(res) / "fonts").string());
        text.setRenderer(renderer);
        qh::SdlSheetLoader sheets(res, renderer);
        qh::SdlRenderer drawer(renderer, text);

        const fs::path dir = fs::temp_directory_path() / ("qh_webad_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        {
            qh::NullAudio audio;
            qh::SdlSystem system;
            system.setHeadless(true);
            system.setResourceDir(res);
            system.setDocumentsDir(dir.string());
            qh::Engine engine(audio, system, 11);
            engine.setMetrics(&text);
            engine.setWindowSize(kW, kH);
            Save save(dir);
            qh::GameState gs(qh::GameServices{engine, sheets, save});
            gs.gamestyle = 1;
            gs.muted = true;
            gs.wh = {engine.letterbox().whW, engine.letterbox().whH};
            gs.changeGameStyle();
            gs.emask = sheets.loadImage("graph/terenmaska.png");
            gs.restart();
            qh::registerScenes(gs);
            engine.scenes.replaceScene(qh::scenes::scene, [&gs] { return qh::makeGameScene(gs, {}); });
            engine.scenes.gotoScene(qh::scenes::scene);
            engine.advance(0);

            http::LoopbackServer server(servePage);
            server.start();
            http::HttpClient client;
            http::AsyncHttp asyncHttp(client);
            qh::webview::WebViews views(engine, [&renderer] { return renderer; });

            std::printf("renderer: %s; window %d x %d; %d frames a run at 60 frames a second; web engine %s\n",
                        info.name, kW, kH, frames, inFrame ? "in the frame's update" : "between frames");
            std::printf("%-30s %26s %29s %17s %9s\n", "ms per frame", "update p50 / p99 / worst",
                        "update+draw p50 / p99 / worst", "between p50 / p99", "pictures");
            struct Case {
                const char* name;
                const char* id;  // nullptr: the game without an ad
                qh::webview::Frame frame;
            };
            const double bannerH = kW * 0.171875;
            const Case cases[] = {{"game, no ad", nullptr, {}},
                                  {"game + banner (banner1)", "banner1", {0, kH - bannerH, kW, bannerH}},
                                  {"game + whole-screen (html1)", "html1", {0, 0, kW, kH}},
                                  {"game + 3d cube (cube1)", "cube1", {0, 0, kW, kH}}};
            for (const Case& c : cases) {
                std::shared_ptr<qh::webview::WebView> view;
                if (c.id) {
                    qh::webview::PageViewServices svc{engine, asyncHttp, nullptr};
                    const auto t0 = Clock::now();
                    view = views.make(svc, c.frame, nullptr);
                    const auto t1 = Clock::now();
                    if (!views.usingEngine()) {
                        std::fprintf(stderr, "webad_bench: %s\n", views.choice().c_str());
                        result = 1;
                        break;
                    }
                    view->request(server.baseUrl() + "/ads/" + c.id + "/");
                    auto* e = dynamic_cast<qh::webview::EngineView*>(view.get());
                    while (!(e->settled() && e->framesCopied() > 0) && Clock::now() - t1 < std::chrono::seconds(20)) {
                        engine.advance(16);
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                    const auto t2 = Clock::now();
                    if (view->removed() || e->framesCopied() == 0) {
                        std::fprintf(stderr, "webad_bench: %s did not show\n", c.id);
                        result = 1;
                        break;
                    }
                    std::printf("first use: %s: engine %s, page shown after %.0f ms\n", c.id,
                                t1 - t0 > std::chrono::milliseconds(1) ? ("started in " + std::to_string(static_cast<int>(ms(t1 - t0))) + " ms").c_str()
                                                                       : "already running",
                                ms(t2 - t1));
                }
                auto* e = dynamic_cast<qh::webview::EngineView*>(view.get());
                const int copiesBefore = e ? e->framesCopied() : 0;
                std::vector<double> update, total, between;
                auto next = Clock::now();
                for (int i = 0; i < frames; ++i) {
                    const auto t0 = Clock::now();
                    engine.advanceToNextFrame();
                    const auto t1 = Clock::now();
                    drawer.drawFrame(engine.stage(), engine.letterbox());
                    Uint32 px = 0;
                    SDL_Rect one{0, 0, 1, 1};
                    SDL_RenderReadPixels(renderer.get(), &one, SDL_PIXELFORMAT_RGBA32, &px, 4);  // wait for the GPU
                    SDL_RenderPresent(renderer.get());
                    SDL_Event ev;
                    while (SDL_PollEvent(&ev)) {
                    }
                    const auto t2 = Clock::now();
                    update.push_back(ms(t1 - t0));
                    total.push_back(ms(t2 - t0));
                    next += std::chrono::microseconds(static_cast<int64_t>(kFrameMs * 1000));
                    if (!inFrame) {
                        engine.runBetweenFrames(next - std::chrono::milliseconds(1));
                        between.push_back(ms(Clock::now() - t2));
                    }
                    std::this_thread::sleep_until(next);
                }
                const Percentiles u = percentiles(update), t = percentiles(total), b = percentiles(between);
                const int pictures = e ? e->framesCopied() - copiesBefore : 0;
                std::printf("%-30s %8.3f %8.3f %8.3f %9.3f %9.3f %9.3f %8.3f %8.3f %9d\n", c.name, u.p50, u.p99, u.worst,
                            t.p50, t.p99, t.worst, b.p50, b.p99, pictures);
                std::printf("RESULT webad.%s update_p50=%.4f update_p99=%.4f update_worst=%.4f draw_p50=%.4f "
                            "draw_p99=%.4f draw_worst=%.4f between_p50=%.4f between_p99=%.4f pictures=%d frames=%d\n",
                            c.id ? c.id : "none", u.p50, u.p99, u.worst, t.p50, t.p99, t.worst, b.p50, b.p99, pictures,
                            frames);
                if (view) view->removeSelf();
                for (int i = 0; i < 10; ++i) engine.advanceToNextFrame();  // the removed page goes
            }
            engine.scenes.removeAll();
        }
        fs::remove_all(dir);
    }
    SDL_DestroyWindow(window);
    IMG_Quit();
    SDL_Quit();
    return result;
}
