// Classic with "Colour symbols", checked as a player with weak colour vision would see it: the
// drawn frame, turned to grey and put through a red-green deficiency simulation, must still
// show eight different buttons and slots that differ from one another. And with the option off
// Classic draws exactly what it drew before Classic had symbols at all.
//
// With QH_SHOTS set, the pictures are kept as QH_SHOTS + name + ".png" for a person to look at.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "state/settings.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "engine/sdl/platform.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/sdl_fixture.h"
#include "game/fox.h"
#include "game/scene.h"
#include "game/transit.h"

namespace qh {
namespace {

using test::TempDir;

struct ClassicGame {
    TempDir dir;
    Platform platform{[this] {
        Options o;
        o.headless = true;
        o.dataDir = dir.file("docs");
        o.resourceDir = QH_SOURCE_DIR;
        return o;
    }()};
    Engine engine{platform.audio(), platform.system(), 3};
    Save save{dir.file("docs")};
    GameState gs{GameServices{engine, platform.sheets(), save}};
    GameSceneOptions options;

    // symbolSheet false: the game as it was before Classic had a third sheet.
    ClassicGame(bool symbols, bool symbolSheet = true) {
        std::filesystem::create_directories(dir.file("docs"));
        platform.attach(engine);
        gs.gamestyle = 1;
        gs.muted = true;
        gs.colourSymbols = symbols;
        gs.wh = {engine.letterbox().whW, engine.letterbox().whH};
        gs.powers = defaultSettings().powers;
        gs.changeGameStyle();
        if (!symbolSheet) gs.sheet2 = gs.sI2 = nullptr;
        gs.emask = platform.sheets().loadImage("graph/terenmaska.png");
        gs.restart();
        options.keyHints = false;  // the hints name a key per button: they would tell them apart
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::scene, [this] { return makeGameScene(gs, options); });
        engine.scenes.gotoScene(scenes::scene);
        engine.advance(0);
        engine.timers.pause(gs.foxTimer);  // the test alone puts foxes on the field
        engine.timers.pause(gs.levelTimer);
    }
    ~ClassicGame() {
        engine.scenes.removeAll();
        gs.points.reset();
        gs.foxes.clear();
    }
    GameScene& scene() { return *dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene)); }

    // Three foxes standing apart on the field, whose three-slot rows carry all eight colours.
    std::vector<std::shared_ptr<Fox>> rows() {
        const std::array<std::array<const char*, 3>, 3> colours{
            {{"red", "green", "blue"}, {"magenta", "cyan", "yellow"}, {"white", "black", "red"}}};
        std::vector<std::shared_ptr<Fox>> out;
        for (size_t i = 0; i < colours.size(); ++i) {
            auto fox = Fox::create(gs, scene().foxContext(), 330 + 150 * static_cast<double>(i), 520, 2000);
            gs.foxes.push_back(fox);
            const auto& c = colours[i];
            fox->makeScarf({c[0], c[0], c[1], c[1], c[2], c[2]});
            fox->makeRect(3);
            fox->trans->cancelAll();
            out.push_back(fox);
        }
        return out;
    }

    SurfacePtr picture(const std::string& name) {
        for (int i = 0; i < 3; ++i) engine.advanceToNextFrame();
        const char* keep = std::getenv("QH_SHOTS");
        const std::string file = keep ? std::string(keep) + name + ".png" : dir.file(name + ".png");
        if (!platform.writeScreenshot(engine, file)) return nullptr;
        SurfacePtr loaded(IMG_Load(file.c_str()));
        return loaded ? SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0)) : nullptr;
    }
};

// --- how the picture is seen ------------------------------------------------------------------

using Rgb = std::array<double, 3>;  // 0..255, sRGB
using View = std::function<Rgb(Rgb)>;

double toLinear(double c) {
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double toSrgb(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return 255 * (c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
}

// Luminance as a grey picture shows it (Rec. 709 weights).
Rgb grey(Rgb c) {
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    return {y, y, y};
}

// The simulation of Machado, Oliveira and Fernandes (2009) at full severity, applied in linear
// light: the standard matrices for the two red-green deficiencies.
View deficiency(const std::array<std::array<double, 3>, 3>& m) {
    return [m](Rgb c) {
        const Rgb lin{toLinear(c[0]), toLinear(c[1]), toLinear(c[2])};
        Rgb out;
        for (size_t i = 0; i < 3; ++i) out[i] = toSrgb(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2]);
        return out;
    };
}
const View deuteranopia = deficiency({{{0.367322, 0.860646, -0.227968},
                                        {0.280085, 0.672501, 0.047413},
                                        {-0.011820, 0.042940, 0.968881}}});
const View protanopia = deficiency({{{0.152286, 1.052583, -0.204868},
                                      {0.114503, 0.786281, 0.128216},
                                      {-0.003882, -0.048116, 1.051998}}});

struct Patch {
    std::string name;
    std::vector<Rgb> pixels;  // side x side, row by row
};

Patch patch(const SDL_Surface& s, const std::string& name, double cx, double cy, int side, const View& view) {
    Patch p{name, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const SDL_Color c = pixelAt(s, static_cast<int>(cx) - side / 2 + x, static_cast<int>(cy) - side / 2 + y);
            p.pixels.push_back(view(Rgb{double(c.r), double(c.g), double(c.b)}));
        }
    return p;
}

// The share of pixels at which two patches of the same size differ clearly (by more than a
// fifth of the scale in some channel): two faces of one flat colour share none, two shapes that
// differ in outline share their outline's difference.
double differing(const Patch& a, const Patch& b) {
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        double d = 0;
        for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(a.pixels[i][k] - b.pixels[i][k]));
        if (d > 50) ++n;
    }
    return static_cast<double>(n) / static_cast<double>(a.pixels.size());
}

// The pairs whose patches differ at fewer than `share` of their pixels.
std::vector<std::string> alike(const std::vector<Patch>& ps, double share) {
    std::vector<std::string> out;
    for (size_t i = 0; i < ps.size(); ++i)
        for (size_t j = i + 1; j < ps.size(); ++j)
            if (const double d = differing(ps[i], ps[j]); d < share)
                out.push_back(ps[i].name + "/" + ps[j].name + " " + std::to_string(d));
    return out;
}

constexpr int kButtonPatch = 80;  // inside the 105 x 107 face
constexpr int kSlotPatch = 26;    // inside the slot's square
constexpr double kDistinct = 0.05;

std::vector<Patch> buttons(ClassicGame& g, const SDL_Surface& s, const View& view) {
    std::vector<Patch> out;
    for (const auto& b : g.scene().buttons())
        out.push_back(patch(s, Button::colourName(b.g->nr), b.g->xx, b.g->yy, kButtonPatch, view));
    return out;
}

std::vector<Patch> slots(const std::vector<std::shared_ptr<Fox>>& foxes, const SDL_Surface& s, const View& view) {
    std::vector<Patch> out;
    for (const auto& fox : foxes)
        for (size_t i = 0; i < fox->slots().size(); ++i) {
            auto sq = fox->slots()[i].square.lock();
            if (!sq) continue;
            double cx = 0, cy = 0;
            sq->localToContent(0, 0, cx, cy);
            out.push_back(patch(s, fox->scarfC[i == 0 ? 0 : i == 1 ? 2 : 4], cx, cy, kSlotPatch, view));
        }
    return out;
}

struct Seen {
    const char* how;
    View view;
};
const Seen kViews[] = {{"grey", grey}, {"deuteranopia", deuteranopia}, {"protanopia", protanopia}};

TEST(ColourSymbols, ClassicButtonsAndSlotsStayApartInGreyAndWithoutRedGreen) {
    ClassicGame g(true);
    auto foxes = g.rows();
    auto shot = g.picture("classic-symbols-on");
    ASSERT_TRUE(shot);
    for (const auto& b : g.scene().buttons()) EXPECT_FALSE(b.symb.expired()) << b.g->nr;
    for (const Seen& v : kViews) {
        SCOPED_TRACE(v.how);
        EXPECT_EQ(alike(buttons(g, *shot, v.view), kDistinct), std::vector<std::string>{});
        const auto rows = slots(foxes, *shot, v.view);
        ASSERT_EQ(rows.size(), 9u);
        // Every slot against every other of another colour: the rows hold all eight.
        std::vector<std::string> bad;
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t j = i + 1; j < rows.size(); ++j)
                if (rows[i].name != rows[j].name && differing(rows[i], rows[j]) < kDistinct)
                    bad.push_back(rows[i].name + "/" + rows[j].name);
        EXPECT_EQ(bad, std::vector<std::string>{});
    }
}

TEST(ColourSymbols, WithoutThemClassicIsTellableByColourOnlyAndDrawsAsBefore) {
    ClassicGame off(false);
    auto foxes = off.rows();
    auto shot = off.picture("classic-symbols-off");
    ASSERT_TRUE(shot);
    for (const auto& b : off.scene().buttons()) EXPECT_TRUE(b.symb.expired()) << b.g->nr;
    // What the option is for: without symbols, a red-green deficiency leaves pairs of Classic's
    // buttons that only colour told apart. (So the check above is one that can fail.)
    EXPECT_NE(alike(buttons(off, *shot, deuteranopia), kDistinct), std::vector<std::string>{});

    // The same game in a Classic that has no symbol sheet at all, as before: the same pixels.
    ClassicGame before(false, false);
    before.rows();
    auto old = before.picture("classic-before-symbols");
    ASSERT_TRUE(old);
    ASSERT_EQ(shot->w, old->w);
    ASSERT_EQ(shot->h, old->h);
    int differ = 0;
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x)
            if (!test::near(pixelAt(*shot, x, y), pixelAt(*old, x, y), 0)) ++differ;
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace qh
