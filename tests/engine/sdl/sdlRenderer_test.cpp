#include "engine/sdl/sdlRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "sdl_fixture.h"

namespace qh::test {
namespace {

const SDL_Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255}, kGreen{0, 255, 0, 255};

// --- letter-box ----------------------------------------------------------------------------

struct BoxCase {
    int w, h;
    // Where the content area's left/top edge and right/bottom edge land in window pixels.
    int left, top, right, bottom;
};

class LetterboxDraw : public ::testing::TestWithParam<BoxCase> {};

TEST_P(LetterboxDraw, ContentFillsItsBoxAndTheBandsShowTheirOwnColour) {
    const BoxCase c = GetParam();
    Canvas canvas(c.w, c.h);
    auto content = newRect(canvas.stage.get(), 480, 320, 960, 640);
    content->setFillColor(0, 0, 255);
    auto centre = newRect(canvas.stage.get(), 480, 320, 100, 100);
    centre->setFillColor(255, 0, 0);
    SurfacePtr px = canvas.draw();

    EXPECT_TRUE(near(pixelAt(*px, c.w / 2, c.h / 2), kRed)) << str(pixelAt(*px, c.w / 2, c.h / 2));
    // Just inside the content area on each side, and just outside it.
    const int midX = c.w / 2, midY = c.h / 2;
    EXPECT_TRUE(near(pixelAt(*px, c.left, midY), kBlue));
    EXPECT_TRUE(near(pixelAt(*px, c.right - 1, midY), kBlue));
    EXPECT_TRUE(near(pixelAt(*px, midX, c.top), kBlue));
    EXPECT_TRUE(near(pixelAt(*px, midX, c.bottom - 1), kBlue));
    // Outside it: the bands' slate, nothing blue.
    if (c.left > 0) {
        EXPECT_LT(pixelAt(*px, c.left - 1, midY).b, 100) << str(pixelAt(*px, c.left - 1, midY));
        EXPECT_LT(pixelAt(*px, c.right, midY).b, 100) << str(pixelAt(*px, c.right, midY));
        EXPECT_TRUE(near(pixelAt(*px, 0, 0), SdlRenderer::kBandTop)) << str(pixelAt(*px, 0, 0));
        EXPECT_TRUE(near(pixelAt(*px, c.w - 1, c.h - 1), SdlRenderer::kBandBottom)) << str(pixelAt(*px, c.w - 1, c.h - 1));
    }
    if (c.top > 0) {
        EXPECT_LT(pixelAt(*px, midX, c.top - 1).b, 100) << str(pixelAt(*px, midX, c.top - 1));
        EXPECT_LT(pixelAt(*px, midX, c.bottom).b, 100) << str(pixelAt(*px, midX, c.bottom));
        EXPECT_TRUE(near(pixelAt(*px, 0, 0), SdlRenderer::kBandTop)) << str(pixelAt(*px, 0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxDraw,
                         ::testing::Values(BoxCase{1280, 640, 160, 0, 1120, 640},   // wide: side bands
                                           BoxCase{960, 800, 0, 80, 960, 720},      // tall: top and bottom
                                           BoxCase{480, 400, 0, 40, 480, 360},      // half scale, tall
                                           BoxCase{960, 640, 0, 0, 960, 640}),      // exact fit
                         [](const ::testing::TestParamInfo<BoxCase>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

TEST(SdlRenderer, ObjectsInTheBandsAreDrawnToo) {
    // The game stretches its backgrounds over the whole window; the bands must not hide them.
    Canvas canvas(1280, 640);
    auto wide = newRect(canvas.stage.get(), 480, 320, 1280, 640);
    wide->setFillColor(0, 255, 0);
    SurfacePtr px = canvas.draw();
    EXPECT_TRUE(near(pixelAt(*px, 2, 2), kGreen));
    EXPECT_TRUE(near(pixelAt(*px, 1277, 637), kGreen));
}

// --- transforms, alpha, tint ---------------------------------------------------------------

TEST(SdlRenderer, RotatedScaledChildOfAScaledGroupLandsWhereTheAffineMathSays) {
    Canvas canvas(960, 640);
    // Group: moved to (300, 200) and stretched twice as wide. Child: a 20 x 10 rect at (50, 30)
    // in the group, 1.5 times as wide, turned by 90 degrees. Its long side (30) now runs down the
    // screen, unstretched (the group's y scale is 1); its short side (10) runs across and is
    // doubled by the group: it covers x 390..410, y 215..245 in content units.
    auto g = newGroup(canvas.stage.get());
    g->x = 300;
    g->y = 200;
    g->xScale = 2;
    auto r = newRect(g.get(), 50, 30, 20, 10);
    r->rotation = 90;
    r->xScale = 1.5;
    r->setFillColor(255, 0, 0);
    SurfacePtr px = canvas.draw();

    struct Probe {
        int x, y;
        bool red;
    } probes[] = {{400, 230, true}, {392, 217, true}, {408, 243, true},  {400, 250, false},
                  {400, 210, false}, {414, 230, false}, {386, 230, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(near(pixelAt(*px, p.x, p.y), kRed), p.red) << p.x << "," << p.y << " " << str(pixelAt(*px, p.x, p.y));
}

TEST(SdlRenderer, AlphaMultipliesDownTheTreeAndTintColoursImages) {
    Canvas canvas(960, 640);
    writePng(canvas.dir.file("white.png"), 16, 16, [](int, int) { return SDL_Color{255, 255, 255, 255}; });
    SheetPtr white = canvas.sheets.loadImage("white.png");
    ASSERT_TRUE(white && white->texture);

    auto backdrop = newRect(canvas.stage.get(), 480, 320, 960, 640);
    backdrop->setFillColor(255, 255, 255);
    // Black at alpha .5 over white: mid grey. In a group at .5 as well: a quarter of black.
    auto half = newRect(canvas.stage.get(), 100, 100, 40, 40);
    half->setFillColor(0, 0, 0);
    half->alpha = 0.5;
    auto g = newGroup(canvas.stage.get());
    g->alpha = 0.5;
    auto inner = newGroup(g.get());  // a group at full alpha passes its parent's alpha on
    auto quarter = newRect(inner.get(), 200, 100, 40, 40);
    quarter->setFillColor(0, 0, 0);
    quarter->alpha = 0.5;
    // A fill colour's own alpha counts as well.
    auto fillAlpha = newRect(canvas.stage.get(), 300, 100, 40, 40);
    fillAlpha->setFillColor(0, 0, 0, 128);
    // A white image tinted red, and a tinted image at half alpha over white: pink.
    auto tinted = newImage(canvas.stage.get(), white, 1);
    tinted->x = 100;
    tinted->y = 300;
    tinted->width = tinted->height = 40;
    tinted->setFillColor(255, 0, 0);
    auto pink = newImage(canvas.stage.get(), white, 1);
    pink->x = 200;
    pink->y = 300;
    pink->width = pink->height = 40;
    pink->setFillColor(255, 0, 0);
    pink->alpha = 0.5;
    auto hidden = newRect(canvas.stage.get(), 300, 300, 40, 40);
    hidden->setFillColor(0, 0, 0);
    hidden->visible = false;
    SurfacePtr px = canvas.draw();

    EXPECT_TRUE(near(pixelAt(*px, 100, 100), SDL_Color{128, 128, 128, 255})) << str(pixelAt(*px, 100, 100));
    EXPECT_TRUE(near(pixelAt(*px, 200, 100), SDL_Color{191, 191, 191, 255})) << str(pixelAt(*px, 200, 100));
    EXPECT_TRUE(near(pixelAt(*px, 300, 100), SDL_Color{127, 127, 127, 255})) << str(pixelAt(*px, 300, 100));
    EXPECT_TRUE(near(pixelAt(*px, 100, 300), kRed)) << str(pixelAt(*px, 100, 300));
    EXPECT_TRUE(near(pixelAt(*px, 200, 300), SDL_Color{255, 128, 128, 255})) << str(pixelAt(*px, 200, 300));
    EXPECT_TRUE(near(pixelAt(*px, 300, 300), kWhite));
}

TEST(SdlRenderer, StretchedImageShowsItsFrameOverTheStretchedSize) {
    Canvas canvas(960, 640);
    // A sheet with two frames side by side: red on the left half, blue on the right.
    writePng(canvas.dir.file("g/two.png"), 32, 16, [](int x, int) { return x < 16 ? kRed : kBlue; });
    canvas.dir.write("g/two.json", R"({"name":"two","width":32,"height":16,"frames":[
        {"name":"red","x":0,"y":0,"width":16,"height":16},{"name":"blue","x":16,"y":0,"width":16,"height":16}]})");
    SheetPtr sheet = canvas.sheets.loadSheet("g/two.png", "g/two.json");
    ASSERT_TRUE(sheet);
    auto img = newImage(canvas.stage.get(), sheet, "blue");
    ASSERT_TRUE(img);
    img->x = 480;
    img->y = 320;
    img->width = 200;
    img->height = 100;
    SurfacePtr px = canvas.draw();
    // Blue all over its 200 x 100, and never a trace of the red neighbour frame.
    for (int x : {385, 480, 575})
        for (int y : {275, 320, 365}) EXPECT_TRUE(near(pixelAt(*px, x, y), kBlue, 8)) << x << "," << y;
    EXPECT_FALSE(near(pixelAt(*px, 370, 320), kBlue, 60));
    EXPECT_FALSE(near(pixelAt(*px, 480, 380), kBlue, 60));
}

TEST(SdlRenderer, FrameOnePixelPastTheSheetEdgeDrawsClamped) {
    Canvas canvas(960, 640);
    // The packer's off-by-one: a 16-wide frame starting at x 17 of a 32-wide sheet.
    writePng(canvas.dir.file("g/edge.png"), 32, 16, [](int x, int) { return x < 16 ? kRed : kGreen; });
    canvas.dir.write("g/edge.json", R"({"name":"edge","width":32,"height":16,"frames":[
        {"name":"b","x":17,"y":0,"width":16,"height":16}]})");
    SheetPtr sheet = canvas.sheets.loadSheet("g/edge.png", "g/edge.json");
    ASSERT_TRUE(sheet);
    auto img = newImage(canvas.stage.get(), sheet, "b");
    img->x = 480;
    img->y = 320;
    SurfacePtr px = canvas.draw();
    EXPECT_TRUE(near(pixelAt(*px, 480, 320), kGreen, 8));
    EXPECT_TRUE(near(pixelAt(*px, 487, 320), kGreen, 8));
}

// --- shapes ----------------------------------------------------------------------------------

TEST(SdlRenderer, CirclesRoundedCornersAndStrokesCoverTheirOutlines) {
    Canvas canvas(960, 640);
    auto circle = newCircle(canvas.stage.get(), 200, 200, 50);
    circle->setFillColor(255, 0, 0);
    circle->setStrokeColor(0, 0, 255);
    circle->strokeWidth = 10;  // a ring from radius 45 to 55
    auto rounded = newRoundedRect(canvas.stage.get(), 600, 200, 200, 100, 40);
    rounded->setFillColor(0, 255, 0);
    auto frame = newRect(canvas.stage.get(), 480, 480, 100, 60);
    frame->setFillColor(0, 0, 0, 0);
    frame->setStrokeColor(255, 0, 0);
    frame->strokeWidth = 8;
    SurfacePtr px = canvas.draw();

    struct Probe {
        int x, y;
        SDL_Color c;
        bool match;
    } probes[] = {
        {200, 200, kRed, true},   {200 + 40, 200, kRed, true},  {200 + 50, 200, kBlue, true},
        {200, 200 - 50, kBlue, true}, {200 + 60, 200, kBlue, false}, {236 + 8, 236 + 8, kBlue, false},
        {600, 200, kGreen, true}, {505, 200, kGreen, true},     {600, 155, kGreen, true},
        // The rounded rect's corner is cut: its bounding box corner stays empty.
        {503, 153, kGreen, false}, {510, 160, kGreen, false}, {514, 164, kGreen, true},
        // The stroke of a frame without fill: the edge is red, the middle is empty.
        {430, 480, kRed, true},   {480, 450, kRed, true},       {480, 480, kRed, false},
    };
    for (const Probe& p : probes) {
        const SDL_Color got = pixelAt(*px, p.x, p.y);
        EXPECT_EQ(near(got, p.c, 10), p.match) << p.x << "," << p.y << " " << str(got);
    }
}

TEST(SdlRenderer, FrameStrokesHaveNoGapsAtAnyScale) {
    // A framed panel at the scales of common windows: the stroke along its top is unbroken from
    // one rounded corner to the other (the software renderer once left a notch where they met).
    for (auto [w, h] : {std::pair{960, 640}, std::pair{1280, 720}, std::pair{1920, 1100}}) {
        Canvas canvas(w, h);
        auto bg = newRect(canvas.stage.get(), 480, 320, 960, 640);
        bg->setFillColor(0, 128, 0);
        auto panel = newRoundedRect(canvas.stage.get(), 480, 470, 470, 124, 22);
        panel->setFillColor(255, 250, 235, 215);
        panel->setStrokeColor(120, 78, 40);
        panel->strokeWidth = 3;
        SurfacePtr px = canvas.draw();
        const Letterbox lb = Letterbox::compute(w, h);
        const int y = static_cast<int>((470 - 62) * lb.scale + lb.offsetY);
        int gaps = 0;
        for (int x = static_cast<int>(260 * lb.scale + lb.offsetX); x < 700 * lb.scale + lb.offsetX; ++x)
            gaps += !near(pixelAt(*px, x, y), SDL_Color{120, 78, 40, 255}, 12);
        EXPECT_EQ(gaps, 0) << w << "x" << h;
    }
}

TEST(SdlRenderer, GroupClipHidesWhatLiesOutsideIt) {
    Canvas canvas(960, 640);
    auto g = newGroup(canvas.stage.get());
    g->x = 100;
    g->y = 100;
    g->xScale = 2;
    g->clip = ClipRect{0, 0, 50, 50};  // 100 x 50 pixels on screen, from (100, 100)
    auto big = newRect(g.get(), 50, 50, 200, 200);
    big->setFillColor(255, 0, 0);
    auto after = newRect(canvas.stage.get(), 400, 400, 20, 20);  // the clip ends with its group
    after->setFillColor(0, 0, 255);
    SurfacePtr px = canvas.draw();
    EXPECT_TRUE(near(pixelAt(*px, 105, 105), kRed));
    EXPECT_TRUE(near(pixelAt(*px, 195, 145), kRed));
    EXPECT_FALSE(near(pixelAt(*px, 205, 145), kRed, 60));
    EXPECT_FALSE(near(pixelAt(*px, 105, 155), kRed, 60));
    EXPECT_FALSE(near(pixelAt(*px, 95, 105), kRed, 60));
    EXPECT_TRUE(near(pixelAt(*px, 400, 400), kBlue));
}

// --- masks -----------------------------------------------------------------------------------

TEST(SdlRenderer, MaskedImageIsTransparentWhereTheMaskIsBlackAndIsCutOnce) {
    Canvas canvas(960, 640);
    writePng(canvas.dir.file("g/field.png"), 64, 64, [](int, int) { return kGreen; });
    // White on the left half lets the field through; black on the right hides it.
    writePng(canvas.dir.file("g/mask.png"), 64, 64, [](int x, int) { return x < 32 ? kWhite : SDL_Color{0, 0, 0, 255}; });
    SheetPtr field = canvas.sheets.loadImage("g/field.png");
    SheetPtr mask = canvas.sheets.loadImage("g/mask.png");
    ASSERT_TRUE(field && mask);
    auto backdrop = newRect(canvas.stage.get(), 480, 320, 960, 640);
    backdrop->setFillColor(0, 0, 255);
    auto img = newImage(canvas.stage.get(), field, 1);
    img->x = 480;
    img->y = 320;
    img->width = 256;  // stretched four times: the mask is in the image's own units, so scale it too
    img->height = 256;
    auto cut = std::make_shared<MaskSpec>();
    cut->image = mask;
    cut->xScale = 4;
    cut->yScale = 4;
    img->mask = cut;

    SurfacePtr px = canvas.draw();
    EXPECT_TRUE(near(pixelAt(*px, 400, 320), kGreen, 8)) << str(pixelAt(*px, 400, 320));
    EXPECT_TRUE(near(pixelAt(*px, 560, 320), kBlue, 8)) << str(pixelAt(*px, 560, 320));
    EXPECT_EQ(canvas.drawer->stats().masksBuilt, 1);

    // The next frames reuse the cut texture: one quad, no new composition.
    img->x = 300;
    canvas.draw();
    px = canvas.draw();
    EXPECT_EQ(canvas.drawer->stats().masksBuilt, 0);
    EXPECT_TRUE(near(pixelAt(*px, 220, 320), kGreen, 8));
    EXPECT_TRUE(near(pixelAt(*px, 380, 320), kBlue, 8));

    // A smaller mask leaves the image hidden wherever the mask does not reach.
    cut->xScale = 1;
    cut->yScale = 1;  // a 64 x 64 mask in the middle of a 256 x 256 image
    px = canvas.draw();
    EXPECT_EQ(canvas.drawer->stats().masksBuilt, 1);
    EXPECT_TRUE(near(pixelAt(*px, 290, 320), kGreen, 8));   // inside the mask's white half
    EXPECT_TRUE(near(pixelAt(*px, 200, 320), kBlue, 8));    // left of the mask
    EXPECT_TRUE(near(pixelAt(*px, 300, 380), kBlue, 8));    // below it

    // Once the image is gone its texture goes too.
    img->removeSelf();
    img.reset();
    canvas.draw();
    EXPECT_EQ(canvas.drawer->maskedTextures(), 0u);
}

TEST(SdlRenderer, MaskThatCannotBeReadHidesItsImageWithALogLine) {
    Canvas canvas(960, 640);
    writePng(canvas.dir.file("g/field.png"), 64, 64, [](int, int) { return kGreen; });
    writePng(canvas.dir.file("g/mask.png"), 64, 64, [](int, int) { return kWhite; });
    SheetPtr field = canvas.sheets.loadImage("g/field.png");
    SheetPtr mask = canvas.sheets.loadImage("g/mask.png");
    std::filesystem::remove(canvas.dir.file("g/mask.png"));  // vanished after loading
    auto img = newImage(canvas.stage.get(), field, 1);
    img->x = img->y = 100;
    img->mask = std::make_shared<MaskSpec>(MaskSpec{mask});
    LogCapture logged;
    SurfacePtr px = canvas.draw();
    canvas.draw();
    EXPECT_FALSE(near(pixelAt(*px, 100, 100), kGreen, 60));
    EXPECT_TRUE(logged.contains("cannot cut the mask"));
    EXPECT_EQ(std::count_if(logged.lines().begin(), logged.lines().end(),
                            [](const std::string& l) { return l.find("cannot cut the mask") != std::string::npos; }),
              1);
}

// --- batching --------------------------------------------------------------------------------

TEST(SdlRenderer, ObjectsThatDoNotOverlapBatchByTextureWhateverLiesBetweenThemInTheTree) {
    Canvas canvas(960, 640);
    writePng(canvas.dir.file("a.png"), 8, 8, [](int, int) { return kRed; });
    writePng(canvas.dir.file("b.png"), 8, 8, [](int, int) { return kBlue; });
    SheetPtr a = canvas.sheets.loadImage("a.png"), b = canvas.sheets.loadImage("b.png");
    struct Case {
        const char* name;
        std::function<SheetPtr(int)> sheetOf;
        bool shapeBetween;
        bool reorder;
        int calls;
    } cases[] = {
        {"one sheet", [&](int) { return a; }, false, true, 1},
        {"alternating sheets", [&](int i) { return i % 2 ? b : a; }, false, true, 2},
        // The software renderer draws shapes untextured: one call for them all.
        {"one sheet, shapes between", [&](int) { return a; }, true, true, 2},
        // The old way: only neighbours in the tree batch.
        {"alternating sheets, neighbours only", [&](int i) { return i % 2 ? b : a; }, false, false, 100},
        {"one sheet, shapes between, neighbours only", [&](int) { return a; }, true, false, 100},
    };
    for (const Case& c : cases) {
        canvas.stage->removeAll();
        // 6 x 6, turned: more than a grid cell (8 pixels) from the next of the same sheet.
        for (int i = 0; i < 50; ++i) {
            auto img = newImage(canvas.stage.get(), c.sheetOf(i), 1);
            img->width = img->height = 6;
            img->x = 10 + i * 19;
            img->y = 100;
            img->rotation = i * 7;
            if (c.shapeBetween) newRect(canvas.stage.get(), 10 + i * 19, 200, 6, 6);
        }
        if (!c.shapeBetween)
            for (int i = 0; i < 50; ++i) {
                auto img = newImage(canvas.stage.get(), c.sheetOf(i + 50), 1);
                img->width = img->height = 6;
                img->x = 10 + i * 19;
                img->y = 300;
            }
        SdlRenderer::Ways ways;
        ways.reorder = c.reorder;
        canvas.drawer->setWays(ways);
        canvas.draw();
        EXPECT_EQ(canvas.drawer->stats().drawCalls, c.calls) << c.name;
        EXPECT_EQ(canvas.drawer->stats().objects, 100) << c.name;
    }
}

TEST(SdlRenderer, ObjectsThatOverlapKeepTheirTreeOrderAcrossTextures) {
    // A chain of half-transparent squares of two sheets, each lying over the one before it: every
    // overlap must show the later square over the earlier, as the tree says, and the picture must
    // be the one the old way gives, pixel for pixel.
    Canvas canvas(960, 640);
    writePng(canvas.dir.file("a.png"), 8, 8, [](int, int) { return SDL_Color{255, 0, 0, 160}; });
    writePng(canvas.dir.file("b.png"), 8, 8, [](int, int) { return SDL_Color{0, 0, 255, 160}; });
    SheetPtr a = canvas.sheets.loadImage("a.png"), b = canvas.sheets.loadImage("b.png");
    auto backdrop = newRect(canvas.stage.get(), 480, 320, 960, 640);
    backdrop->setFillColor(255, 255, 255);
    for (int i = 0; i < 40; ++i) {
        auto img = newImage(canvas.stage.get(), i % 2 ? b : a, 1);
        img->width = img->height = 40;
        img->x = 40 + i * 20;  // each covers the right half of the one before
        img->y = 100 + (i % 3) * 10;
        if (i % 5 == 0) newRect(canvas.stage.get(), img->x + 10, img->y, 12, 12)->setFillColor(0, 160, 0, 200);
    }
    // Apart from the chain, alternating too: these may regroup.
    for (int i = 0; i < 20; ++i) {
        auto img = newImage(canvas.stage.get(), i % 2 ? b : a, 1);
        img->width = img->height = 20;
        img->x = 40 + i * 45;
        img->y = 500;
    }
    SdlRenderer::Ways old;
    old.reorder = false;
    canvas.drawer->setWays(old);
    SurfacePtr before = canvas.draw();
    const int oldCalls = canvas.drawer->stats().drawCalls;
    canvas.drawer->setWays({});
    SurfacePtr after = canvas.draw();
    const int newCalls = canvas.drawer->stats().drawCalls;

    int differ = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x) {
            const SDL_Color p = pixelAt(*before, x, y), q = pixelAt(*after, x, y);
            differ += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_LT(newCalls, oldCalls);
    // Where square 2 (red) lies over square 1 (blue): more red than blue.
    const SDL_Color overlap = pixelAt(*after, 40 + 20 + 12, 100 + 10);
    EXPECT_GT(overlap.r, overlap.b) << str(overlap);
    // The squares apart from the chain went into one call per sheet.
    canvas.stage->removeAll();
    for (int i = 0; i < 20; ++i) {
        auto img = newImage(canvas.stage.get(), i % 2 ? b : a, 1);
        img->x = 40 + i * 45;
        img->y = 500;
    }
    canvas.draw();
    EXPECT_EQ(canvas.drawer->stats().drawCalls, 2);
}

TEST(SdlRenderer, AnOpaquePictureOverTheWholeOutputHidesWhatWasDrawnBeforeIt) {
    // A fifth of the content scale: the 960 x 640 stage is 192 x 128 pixels.
    Canvas canvas(192, 128);
    auto gradient = [](int x, int y) { return SDL_Color{Uint8(x), Uint8(y * 2), 90, 255}; };
    writePng(canvas.dir.file("field.png"), 192, 128, gradient);
    writePng(canvas.dir.file("big.png"), 384, 256, gradient);
    writePng(canvas.dir.file("small.png"), 96, 64, gradient);
    writePng(canvas.dir.file("glass.png"), 192, 128, [](int x, int) { return SDL_Color{0, 200, 0, Uint8(x < 96 ? 255 : 254)}; });
    SheetPtr field = canvas.sheets.loadImage("field.png"), big = canvas.sheets.loadImage("big.png"),
             small = canvas.sheets.loadImage("small.png"), glass = canvas.sheets.loadImage("glass.png");
    ASSERT_TRUE(field && big && small && glass);
    struct Case {
        const char* name;
        SheetPtr sheet;
        double width, height, alpha;
        int covered;  // leaves left out
    } cases[] = {
        {"opaque, texel for pixel", field, 960, 640, 1.0, 3},
        {"opaque, shrunk", big, 960, 640, 1.0, 3},
        {"opaque, stretched past the edges", field, 1200, 800, 1.0, 3},
        // Smooth scaling would read past the frame's edge at the outer pixels: not sure to cover.
        {"opaque, stretched to the edges", small, 960, 640, 1.0, 0},
        {"opaque, a pixel short of the edge", field, 955, 640, 1.0, 0},
        {"opaque picture at half alpha", field, 960, 640, 0.5, 0},
        {"one texel not quite opaque", glass, 960, 640, 1.0, 0},
    };
    for (const Case& c : cases) {
        canvas.stage->removeAll();
        newRect(canvas.stage.get(), 480, 320, 960, 640)->setFillColor(0, 0, 0, 128);
        newRect(canvas.stage.get(), 200, 200, 50, 50)->setFillColor(255, 0, 0);
        newCircle(canvas.stage.get(), 600, 300, 40)->setFillColor(0, 0, 255);
        auto picture = newImage(canvas.stage.get(), c.sheet, 1);
        picture->x = 480;
        picture->y = 320;
        picture->width = c.width;
        picture->height = c.height;
        picture->alpha = c.alpha;
        newRect(canvas.stage.get(), 700, 500, 30, 30)->setFillColor(255, 255, 0);  // on top: always drawn

        SdlRenderer::Ways old;
        old.cover = false;
        canvas.drawer->setWays(old);
        SurfacePtr before = canvas.draw();
        canvas.drawer->setWays({});
        SurfacePtr after = canvas.draw();
        EXPECT_EQ(canvas.drawer->stats().covered, c.covered) << c.name;
        int differ = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 192; ++x) {
                const SDL_Color p = pixelAt(*before, x, y), q = pixelAt(*after, x, y);
                differ += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        EXPECT_EQ(differ, 0) << c.name;
        EXPECT_TRUE(near(pixelAt(*after, 140, 100), SDL_Color{255, 255, 0, 255})) << c.name;
    }
}

TEST(SdlRenderer, ClippedObjectsBatchApartAndStayInsideTheirClip) {
    Canvas canvas(960, 640);
    writePng(canvas.dir.file("a.png"), 8, 8, [](int, int) { return kRed; });
    SheetPtr a = canvas.sheets.loadImage("a.png");
    auto panel = newGroup(canvas.stage.get());
    panel->clip = ClipRect{100, 100, 200, 100};
    for (int i = 0; i < 10; ++i) {
        auto inside = newImage(panel.get(), a, 1);
        inside->x = 90 + i * 30;  // the first and the last stick out of the clip
        inside->y = 150;
        inside->width = inside->height = 20;
        auto outside = newImage(canvas.stage.get(), a, 1);
        outside->x = 90 + i * 30;
        outside->y = 400;
        outside->width = outside->height = 20;
    }
    SurfacePtr px = canvas.draw();
    EXPECT_EQ(canvas.drawer->stats().drawCalls, 2);
    EXPECT_TRUE(near(pixelAt(*px, 120, 150), kRed));
    EXPECT_FALSE(near(pixelAt(*px, 85, 150), kRed)) << "drawn outside its clip";
    EXPECT_TRUE(near(pixelAt(*px, 85, 400), kRed)) << "clipped though outside the panel";
}

TEST(SdlRenderer, ObjectsOffScreenAreNotDrawn) {
    Canvas canvas(960, 640);
    for (int i = 0; i < 10; ++i) newRect(canvas.stage.get(), -500 - i * 50, 100, 20, 20);
    newRect(canvas.stage.get(), 480, 320, 20, 20);
    canvas.draw();
    EXPECT_EQ(canvas.drawer->stats().objects, 1);
}

}  // namespace
}  // namespace qh::test

namespace qh::test {

// The kept picture redraws the changed tiles within a few rectangles: every changed tile must lie
// inside one of them (a tile left out would show what it showed a frame before), there are never
// more than asked for, none reaches outside the output, and lined-up tiles make one rectangle.
TEST(SdlRenderer, RedrawRectanglesHoldEveryChangedTileAndNoMoreThanAskedFor) {
    constexpr int kTile = 32, kW = 950, kH = 630;  // the last column and row of tiles are partial
    constexpr int kCols = (kW + kTile - 1) / kTile, kRows = (kH + kTile - 1) / kTile;
    auto grid = [] { return std::vector<char>(static_cast<size_t>(kCols) * kRows, 0); };
    auto at = [](std::vector<char>& g, int c, int r) -> char& { return g[static_cast<size_t>(r) * kCols + static_cast<size_t>(c)]; };

    EXPECT_TRUE(SdlRenderer::rectsOfTiles(grid(), kCols, kRows, kTile, kW, kH, 8).empty());

    std::vector<char> block = grid();  // a 3 x 2 block in the bottom-right corner: one rectangle, cut at the edge
    for (int r = kRows - 2; r < kRows; ++r)
        for (int c = kCols - 3; c < kCols; ++c) at(block, c, r) = 1;
    const auto one = SdlRenderer::rectsOfTiles(block, kCols, kRows, kTile, kW, kH, 8);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].x, (kCols - 3) * kTile);
    EXPECT_EQ(one[0].y, (kRows - 2) * kTile);
    EXPECT_EQ(one[0].x + one[0].w, kW);
    EXPECT_EQ(one[0].y + one[0].h, kH);

    struct Case {
        unsigned seed;
        int percent;  // of the tiles changed
        size_t maxRects;
    };
    for (const Case& k : {Case{1, 2, 8}, Case{2, 10, 8}, Case{3, 30, 8}, Case{4, 45, 8}, Case{5, 10, 1}, Case{6, 5, 3}}) {
        SCOPED_TRACE(k.seed);
        std::vector<char> g = grid();
        unsigned x = k.seed * 2654435761u;
        for (char& t : g) {
            x = x * 1103515245u + 12345u;
            t = static_cast<int>((x >> 16) % 100) < k.percent;
        }
        const auto rects = SdlRenderer::rectsOfTiles(g, kCols, kRows, kTile, kW, kH, k.maxRects);
        EXPECT_LE(rects.size(), k.maxRects);
        for (const SDL_Rect& q : rects) {
            EXPECT_GE(q.x, 0);
            EXPECT_GE(q.y, 0);
            EXPECT_LE(q.x + q.w, kW);
            EXPECT_LE(q.y + q.h, kH);
        }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                if (!at(g, c, r)) continue;
                const SDL_Rect tile{c * kTile, r * kTile, std::min(kTile, kW - c * kTile), std::min(kTile, kH - r * kTile)};
                const bool held = std::any_of(rects.begin(), rects.end(), [&](const SDL_Rect& q) {
                    return q.x <= tile.x && q.y <= tile.y && q.x + q.w >= tile.x + tile.w && q.y + q.h >= tile.y + tile.h;
                });
                EXPECT_TRUE(held) << "tile " << c << "," << r;
            }
    }
}

}  // namespace qh::test
