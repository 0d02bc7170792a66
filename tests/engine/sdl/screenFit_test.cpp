/*
 * Checks how a screen laid out for one window size is shown in a window of another size, and how
 * such a change reaches the running engine. The geometry comes first: fitScreen() takes the
 * letter-box a scene was built with and scales it into the new window. Two tests then drive
 * Platform and Engine together, one by calling outputResized(), the other through SDL events and
 * pumpEvents(). In both, engine.letterbox() follows the window at once, while platform.screen()
 * stays tied to the scene on show. The last two cover the fullscreen option and the search for a
 * backdrop picture.
 */
#include "engine/sdl/screenFit.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/engine.h"
#include "engine/sdl/platform.h"
#include "sdl_fixture.h"

namespace qh::test {
namespace {

TEST(ScreenFit, TheOldScreenFillsTheNewWindowAsFarAsItsShapeAllows) {
    struct Case {
        double builtW, builtH, newW, newH;
        double scale;
        const char* what;
    } cases[] = {
        {960, 640, 960, 640, 1, "unchanged"},
        {960, 640, 1920, 1280, 2, "same shape, larger (fullscreen on a high-DPI screen)"},
        {1280, 640, 960, 640, 0.75, "narrower: the wide screen shrinks, its edges stay in view"},
        {960, 640, 1280, 640, 1, "wider: bands beside the old screen"},
        {960, 960, 960, 640, 640.0 / 960, "shorter"},
    };
    for (const Case& c : cases) {
        const Letterbox built = Letterbox::compute(c.builtW, c.builtH);
        // The scale is the smaller of the two ratios of new window to built screen. For 1280 x 640
        // shown in 960 x 640 they are 960 / 1280 = 0.75 and 640 / 640 = 1, so 0.75 wins; the
        // height then takes 480 pixels and leaves 80 free above and 80 below.
        const Letterbox lb = fitScreen(built, c.newW, c.newH);
        EXPECT_NEAR(lb.scale, c.scale, 1e-9) << c.what;
        // The old screen's corners land inside the window, and it is centred there.
        double left, top, right, bottom;
        lb.toWindow(built.ox, built.oy, left, top);
        lb.toWindow(built.ox + built.whW, built.oy + built.whH, right, bottom);
        EXPECT_GE(left, -1e-9) << c.what;
        EXPECT_GE(top, -1e-9) << c.what;
        EXPECT_LE(right, c.newW + 1e-9) << c.what;
        EXPECT_LE(bottom, c.newH + 1e-9) << c.what;
        EXPECT_NEAR(left, c.newW - right, 1e-9) << c.what;
        EXPECT_NEAR(top, c.newH - bottom, 1e-9) << c.what;
        // A touch goes back to the same content point.
        double cx, cy;
        lb.toContent(right, bottom, cx, cy);
        EXPECT_NEAR(cx, built.ox + built.whW, 1e-9) << c.what;
    }
    // Minimised (no pixels): the letter-box stays as it was.
    EXPECT_DOUBLE_EQ(fitScreen(Letterbox::compute(960, 640), 0, 0).scale, 1);
}

// Adds nothing to Scene: the tests need a scene only because building one fixes the screen that
// platform.screen() goes on fitting.
class Named : public Scene {};

TEST(ScreenFit, TheSceneOnShowKeepsItsScreenUntilTheNextSceneIsBuiltForTheNewOne) {
    TempDir t;
    Options o;
    o.headless = true;
    o.dataDir = t.file("docs");
    o.resourceDir = QH_SOURCE_DIR;
    o.windowW = 1280;
    o.windowH = 640;
    Platform platform(o);
    ASSERT_TRUE(platform.ok());
    // Declared after the platform, so it is destroyed before the platform whose audio and system
    // it was given; the temporary directory goes last.
    Engine engine(platform.audio(), platform.system(), 1);
    platform.attach(engine);
    int resized = 0;
    platform.onWindowResized = [&] { ++resized; };
    engine.scenes.registerScene("a", [] { return std::make_unique<Named>(); });
    engine.scenes.registerScene("b", [] { return std::make_unique<Named>(); });
    engine.scenes.gotoScene("a");
    engine.advance(0);
    const Letterbox wide = engine.letterbox();
    // The content area is 960 wide, so a 1280 wide screen reaches (1280 - 960) / 2 = 160 units
    // past it on either side.
    ASSERT_DOUBLE_EQ(wide.ox, -160);

    // To 960 x 640: the new scenes' screen is the content area, the scene on show shrinks.
    platform.outputResized(engine, 960, 640);
    EXPECT_EQ(resized, 1);
    EXPECT_DOUBLE_EQ(engine.letterbox().ox, 0);
    EXPECT_DOUBLE_EQ(platform.screen(engine).scale, 0.75);
    // A second resize still fits the screen the scene was built for, not the one in between.
    platform.outputResized(engine, 640, 640);
    // 640 / 1280 = 0.5, from the width scene "a" was built for. Fitting the 960 wide screen in
    // between would give about 0.667.
    EXPECT_DOUBLE_EQ(platform.screen(engine).scale, 0.5);

    engine.scenes.gotoScene("b");
    engine.advance(0);
    const Letterbox now = platform.screen(engine);
    // Scene "b" was built after the last resize, so nothing is left to refit: the scale is the
    // plain one for 960 units of width in 640 pixels, and the offset equals the engine's own.
    EXPECT_DOUBLE_EQ(now.scale, 640.0 / 960);
    EXPECT_DOUBLE_EQ(now.offsetY, engine.letterbox().offsetY);
}

// A real window (SDL's dummy video driver has windows too): SDL's own size and fullscreen
// events reach the letter-box.
TEST(ScreenFit, ARealWindowsResizeAndFullscreenReachTheLetterbox) {
    TempDir t;
    Options o;
    o.dataDir = t.file("docs");
    o.resourceDir = QH_SOURCE_DIR;
    o.windowW = 1280;
    o.windowH = 640;
    Platform platform(o);
    ASSERT_TRUE(platform.ok());
    ASSERT_NE(platform.window(), nullptr);
    Engine engine(platform.audio(), platform.system(), 1);
    platform.attach(engine);
    engine.scenes.registerScene("a", [] { return std::make_unique<Named>(); });
    engine.scenes.gotoScene("a");
    engine.advance(0);
    ASSERT_DOUBLE_EQ(engine.letterbox().ox, -160);

    SDL_SetWindowSize(platform.window(), 960, 640);
    ASSERT_TRUE(platform.pumpEvents(engine));
    EXPECT_DOUBLE_EQ(engine.letterbox().ox, 0);
    EXPECT_DOUBLE_EQ(platform.screen(engine).scale, 0.75);

    // F11: fullscreen on the desktop's own size, whatever that is here.
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    ASSERT_EQ(SDL_PushEvent(&f11), 1);
    ASSERT_TRUE(platform.pumpEvents(engine));
    EXPECT_NE(SDL_GetWindowFlags(platform.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(platform.renderer().sdl(), &w, &h);
    EXPECT_EQ(w, desktop.w);
    // Computed from the renderer's actual output size, which keeps the expectation independent of
    // the desktop the test runs on.
    const Letterbox expected = Letterbox::compute(w, h);
    EXPECT_DOUBLE_EQ(engine.letterbox().whW, expected.whW);
    EXPECT_DOUBLE_EQ(engine.letterbox().whH, expected.whH);
}

TEST(ScreenFit, TheCommandLineChoosesFullscreenOrAWindow) {
    struct Case {
        // Three states: an empty option means the command line said nothing, and the first case
        // shows that this gives a window.
        std::optional<bool> fullscreen;
        bool expected;
    } cases[] = {{std::nullopt, false}, {true, true}, {false, false}};
    for (const Case& c : cases) {
        TempDir t;
        Options o;
        o.dataDir = t.file("docs");
        o.resourceDir = QH_SOURCE_DIR;
        o.fullscreen = c.fullscreen;
        Platform platform(o);
        ASSERT_TRUE(platform.ok());
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so a nonzero
        // overlap means fullscreen of either kind.
        const bool full = (SDL_GetWindowFlags(platform.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        EXPECT_EQ(full, c.expected);
        EXPECT_NE(SDL_GetWindowFlags(platform.window()) & SDL_WINDOW_RESIZABLE, 0u);
    }
}

TEST(ScreenFit, TheBackdropIsTheFirstShownPictureThatCoversTheScreenInDrawingOrder) {
    Canvas canvas(960, 640);
    writePng(canvas.dir.file("white.png"), 16, 16, [](int, int) { return SDL_Color{255, 255, 255, 255}; });
    SheetPtr white = canvas.sheets.loadImage("white.png");
    ASSERT_TRUE(white);
    const Letterbox lb = Letterbox::compute(960, 640);
    // Puts a w x h picture on the middle of the screen, (480, 320) here. A picture of exactly whW
    // x whH then just reaches the edges, so the checks below also show that an exact fit counts as
    // covering.
    auto cover = [&](Group* parent, double w, double h) {
        auto img = newImage(parent, white, 1);
        img->x = lb.ox + lb.whW / 2;
        img->y = lb.oy + lb.whH / 2;
        img->width = w;
        img->height = h;
        return img;
    };
    auto view = newGroup(nullptr);
    EXPECT_EQ(backdropOf(*view, lb), nullptr) << "an empty view";
    cover(view.get(), 300, 200);  // a board, not the backdrop
    EXPECT_EQ(backdropOf(*view, lb), nullptr) << "a picture smaller than the screen";
    auto hidden = newGroup(view.get());
    hidden->visible = false;
    cover(hidden.get(), lb.whW, lb.whH);
    EXPECT_EQ(backdropOf(*view, lb), nullptr) << "a cover in a hidden group";
    auto carousel = newGroup(view.get());
    auto inGroup = cover(carousel.get(), lb.whW, lb.whH);
    // Larger than the one in the carousel, so the next check tells "first drawn" apart from
    // "biggest".
    auto later = cover(view.get(), lb.whW + 10, lb.whH + 10);
    EXPECT_EQ(backdropOf(*view, lb), inGroup.get()) << "a cover inside a group, drawn before a later one";
    inGroup->visible = false;
    EXPECT_EQ(backdropOf(*view, lb), later.get()) << "the next cover once the first is hidden";
}

}  // namespace
}  // namespace qh::test
