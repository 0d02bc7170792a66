// Drawing N sprites of one sheet, each turned, stretched, tinted and half transparent: through our
// display-tree renderer, and through a plain SDL loop of SDL_RenderCopyEx calls on the same
// renderer in the same run. The plain loop is the reference: the ratio says what the tree walk,
// the affine math and the batching cost (or save) against the simplest way SDL offers.
//
// Each frame ends with a one-pixel read-back, so the time includes the GPU finishing its work.
// Runs on whatever renderer SDL picks; SDL_RENDER_DRIVER=software selects the software one.
// Naming a driver that way also turns SDL's command batching off unless SDL_RENDER_BATCHING=1 is
// set with it; the game names no driver, so it batches (tools/bench.sh sets both).
// Under Xvfb: xvfb-run -a ./render_bench

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/letterbox.h"
#include "engine/core/random.h"
#include "engine/sdl/sdlRenderer.h"
#include "engine/sdl/sdlSheets.h"
#include "engine/sdl/sdlText.h"

namespace {

constexpr int kW = 960, kH = 640;
constexpr int kFramesPerRow = 8, kFrameSize = 48;

struct Sprite {
    double x, y, rotation, xScale, yScale, alpha;
    int frame;
    SDL_Color tint;
};

// The window, the renderer and one sheet of 16 frames drawn here, so the figures do not depend on
// the game's art.
struct Bench {
    SDL_Window* window = nullptr;
    qh::RendererRef renderer;
    qh::SheetPtr sheet;
    std::unique_ptr<qh::SdlText> text;
    std::unique_ptr<qh::SdlRenderer> drawer;
    std::string rendererName;

    bool open() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");
        window = SDL_CreateWindow("render_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH, 0);
        if (!window) return fail("SDL_CreateWindow");
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);  // no vsync: we want the raw cost
        if (!r) return fail("SDL_CreateRenderer");
        renderer = qh::makeRendererRef(r);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(r, &info);
        rendererName = info.name;

        const int side = kFramesPerRow * kFrameSize;
        qh::SurfacePtr pic(SDL_CreateRGBSurfaceWithFormat(0, side, side / 4, 32, SDL_PIXELFORMAT_RGBA32));
        std::string json = R"({"name":"bench","frames":[)";
        for (int f = 0; f < 2 * kFramesPerRow; ++f) {
            const int fx = (f % kFramesPerRow) * kFrameSize, fy = (f / kFramesPerRow) * kFrameSize;
            // A soft disc with a notch, so rotation shows.
            for (int y = 0; y < kFrameSize; ++y)
                for (int x = 0; x < kFrameSize; ++x) {
                    const double dx = x - kFrameSize / 2.0 + 0.5, dy = y - kFrameSize / 2.0 + 0.5;
                    const double d = std::hypot(dx, dy) / (kFrameSize / 2.0);
                    auto* p = static_cast<Uint8*>(pic->pixels) + (fy + y) * pic->pitch + (fx + x) * 4;
                    p[0] = static_cast<Uint8>(255 - f * 8);
                    p[1] = static_cast<Uint8>(128 + f * 7);
                    p[2] = static_cast<Uint8>(40 + f * 12);
                    p[3] = d < 1 && !(dx > 0 && std::abs(dy) < 4) ? 255 : 0;
                }
            json += (f ? "," : "") + std::string("{\"name\":\"f") + std::to_string(f) + "\",\"x\":" +
                    std::to_string(fx) + ",\"y\":" + std::to_string(fy) + ",\"width\":48,\"height\":48}";
        }
        json += "]}";
        std::string error;
        auto atlas = qh::Atlas::parse(json, error);
        if (!atlas) return fail(("atlas: " + error).c_str());
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, pic.get());
        if (!t) return fail("SDL_CreateTextureFromSurface");
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        auto s = std::make_shared<qh::Sheet>();
        s->path = "bench";
        s->atlas = *atlas;
        s->texture = qh::shareTexture(t, renderer);
        s->pixelWidth = pic->w;
        s->pixelHeight = pic->h;
        sheet = s;
        text = std::make_unique<qh::SdlText>("");
        drawer = std::make_unique<qh::SdlRenderer>(renderer, *text);
        return true;
    }
    bool fail(const char* what) {
        std::fprintf(stderr, "render_bench: %s failed: %s\n", what, SDL_GetError());
        return false;
    }
    ~Bench() {
        drawer.reset();
        text.reset();
        sheet.reset();
        renderer.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // Waits for the GPU: reading a pixel back cannot finish before the frame is drawn.
    void sync() const {
        Uint32 px = 0;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer.get(), &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
    }
};

std::vector<Sprite> makeSprites(int n) {
    qh::Random rnd(42);
    std::vector<Sprite> v;
    v.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v.push_back(Sprite{static_cast<double>(rnd.random(0, kW)), static_cast<double>(rnd.random(0, kH)),
                           static_cast<double>(rnd.random(0, 359)), 0.5 + rnd.uniform(), 0.5 + rnd.uniform(),
                           0.4 + 0.6 * rnd.uniform(), rnd.random(1, 2 * kFramesPerRow),
                           SDL_Color{static_cast<Uint8>(rnd.random(128, 255)), static_cast<Uint8>(rnd.random(128, 255)),
                                     static_cast<Uint8>(rnd.random(128, 255)), 255}});
    return v;
}

// Every frame every sprite turns a little, as the game's do, so neither side can cache a frame.
void turn(Sprite& s) { s.rotation = std::fmod(s.rotation + 3, 360); }

void engineDraw(benchmark::State& state, Bench& b) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Sprite> sprites = makeSprites(n);
    auto stage = qh::newGroup(nullptr);
    auto layer = qh::newGroup(stage.get());
    std::vector<std::shared_ptr<qh::Image>> images;
    for (const Sprite& s : sprites) {
        auto img = qh::newImage(layer.get(), b.sheet, s.frame);
        img->x = s.x;
        img->y = s.y;
        img->xScale = s.xScale;
        img->yScale = s.yScale;
        img->alpha = s.alpha;
        img->setFillColor(s.tint.r, s.tint.g, s.tint.b);
        images.push_back(img);
    }
    const qh::Letterbox lb = qh::Letterbox::compute(kW, kH);
    for (auto _ : state) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            turn(sprites[i]);
            images[i]->rotation = sprites[i].rotation;
        }
        b.drawer->drawFrame(*stage, lb);
        b.sync();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["drawCalls"] = b.drawer->stats().drawCalls;
}

void plainSdl(benchmark::State& state, Bench& b) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Sprite> sprites = makeSprites(n);
    SDL_Renderer* r = b.renderer.get();
    SDL_Texture* t = qh::textureOf(*b.sheet);
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 22, 25, 30, 255);
        SDL_RenderClear(r);
        for (Sprite& s : sprites) {
            turn(s);
            const qh::FrameRect& f = b.sheet->atlas.frame(s.frame);
            const SDL_Rect src{f.x, f.y, f.width, f.height};
            const float w = static_cast<float>(f.width * s.xScale), h = static_cast<float>(f.height * s.yScale);
            const SDL_FRect dst{static_cast<float>(s.x) - w / 2, static_cast<float>(s.y) - h / 2, w, h};
            SDL_SetTextureColorMod(t, s.tint.r, s.tint.g, s.tint.b);
            SDL_SetTextureAlphaMod(t, static_cast<Uint8>(std::lround(s.alpha * 255)));
            SDL_RenderCopyExF(r, t, &src, &dst, s.rotation, nullptr, SDL_FLIP_NONE);
        }
        b.sync();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Keeps the time per iteration of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    Bench bench;
    if (!bench.open()) return 1;
    const std::vector<int64_t> counts = {100, 1000, 5000, 20000};
    for (int64_t n : counts) {
        benchmark::RegisterBenchmark(("engine/" + std::to_string(n)).c_str(),
                                     [&bench](benchmark::State& s) { engineDraw(s, bench); })
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("plainSdl/" + std::to_string(n)).c_str(),
                                     [&bench](benchmark::State& s) { plainSdl(s, bench); })
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nrenderer: %s, %dx%d\n%8s %12s %12s %8s\n", bench.rendererName.c_str(), kW, kH, "sprites",
                "engine ms", "plain ms", "ratio");
    std::vector<std::string> results;
    for (int64_t n : counts) {
        // Registered names carry the argument once more: "engine/100/100".
        const std::string suffix = std::to_string(n) + "/" + std::to_string(n);
        auto e = reporter.seconds.find("engine/" + suffix), p = reporter.seconds.find("plainSdl/" + suffix);
        if (e == reporter.seconds.end() || p == reporter.seconds.end()) continue;
        std::printf("%8lld %12.3f %12.3f %8.2f\n", static_cast<long long>(n), e->second * 1e3, p->second * 1e3,
                    e->second / p->second);
        results.push_back("RESULT render n=" + std::to_string(n) + " engine=" + std::to_string(e->second * 1e3) +
                          " plain=" + std::to_string(p->second * 1e3) + " ratio=" + std::to_string(e->second / p->second) +
                          " renderer=" + bench.rendererName);
    }
    // One line each for tools/bench.sh, after the table a reader looks at.
    for (const std::string& line : results) std::printf("%s\n", line.c_str());
    return 0;
}
