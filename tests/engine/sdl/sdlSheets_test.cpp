#include "engine/sdl/sdlSheets.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "sdl_fixture.h"

namespace qh::test {
namespace {

const char* kGoodAtlas = R"({"name":"tiny","width":32,"height":16,"frames":[
    {"name":"left","x":0,"y":0,"width":16,"height":16},
    {"name":"right edge","x":17,"y":0,"width":16,"height":16}]})";

struct SheetFiles : TempDir {
    SheetFiles() {
        writePng(file("graph/tiny.png"), 32, 16, [](int x, int) { return SDL_Color{Uint8(x * 8), 0, 0, 255}; });
        write("graph/tiny.json", kGoodAtlas);
    }
};

TEST(SdlSheetLoader, BrokenInputGivesNothingAndSaysWhy) {
    SheetFiles files;
    files.write("graph/notjson.json", "{ this is not json");
    files.write("graph/noframes.json", R"({"name":"x","frames":[]})");
    // No sheet size in the atlas (like the store's): the picture's own size is the limit.
    files.write("graph/far.json", R"({"name":"far","frames":[{"name":"f","x":20,"y":0,"width":14,"height":16}]})");
    files.write("graph/corrupt.png", "\x89PNG\r\n\x1a\n but then nothing of the sort");
    struct Case {
        const char* image;
        const char* atlas;
        const char* logged;
    } cases[] = {
        {"graph/tiny.png", "graph/missing.json", "cannot open atlas"},
        {"graph/missing.png", "graph/tiny.json", "cannot read sheet picture"},
        {"graph/corrupt.png", "graph/tiny.json", "cannot read sheet picture"},
        {"graph/tiny.png", "graph/notjson.json", "bad atlas"},
        {"graph/tiny.png", "graph/noframes.json", "no frames"},
        {"graph/tiny.png", "graph/far.json", "lies outside"},
    };
    for (const Case& c : cases) {
        SdlSheetLoader loader(files.path.string());
        LogCapture logged;
        EXPECT_EQ(loader.loadSheet(c.image, c.atlas), nullptr) << c.image << " " << c.atlas;
        EXPECT_TRUE(logged.contains(c.logged)) << c.logged;
    }
    SdlSheetLoader loader(files.path.string());
    LogCapture logged;
    EXPECT_EQ(loader.loadImage("graph/missing.png"), nullptr);
    EXPECT_TRUE(logged.contains("cannot read picture"));
}

// What the renderer learns of each large frame when its sheet loads: wholly opaque (it may hide
// what lies under it) or, if not, the box of texels that show (only that box is drawn).
TEST(SdlSheetLoader, LargeFramesAreSolidOrKnowTheBoxThatShows) {
    TempDir files;
    // Three 64 x 64 frames side by side: opaque; clear but for a half-transparent box at
    // (10, 20), 20 x 30 texels, and one faint texel at (40, 5); clear throughout.
    writePng(files.file("graph/big.png"), 192, 64, [](int x, int y) {
        if (x < 64) return SDL_Color{10, 20, 30, 255};
        const int fx = x - 64;
        if (x < 128 && ((fx >= 10 && fx < 30 && y >= 20 && y < 50) || (fx == 40 && y == 5)))
            return SDL_Color{200, 100, 50, static_cast<Uint8>(fx == 40 ? 1 : 128)};
        return SDL_Color{0, 0, 0, 0};
    });
    files.write("graph/big.json", R"({"name":"big","width":192,"height":64,"frames":[
        {"name":"solid","x":0,"y":0,"width":64,"height":64},
        {"name":"blob","x":64,"y":0,"width":64,"height":64},
        {"name":"clear","x":128,"y":0,"width":64,"height":64}]})");
    SdlSheetLoader loader(files.path.string());
    SheetPtr s = loader.loadSheet("graph/big.png", "graph/big.json");
    ASSERT_TRUE(s);
    const size_t solid = static_cast<size_t>(*s->frameOf("solid")), blob = static_cast<size_t>(*s->frameOf("blob")),
                 clear = static_cast<size_t>(*s->frameOf("clear"));
    ASSERT_GT(s->shows.size(), std::max({solid, blob, clear}));
    EXPECT_TRUE(s->solid[solid]);
    EXPECT_FALSE(s->solid[blob]);
    EXPECT_FALSE(s->solid[clear]);
    const FrameRect& b = s->shows[blob];
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(b.y, 5);
    EXPECT_EQ(b.width, 31);   // to the faint texel at 40
    EXPECT_EQ(b.height, 45);  // from it at 5 down to the box's last row, 49
    EXPECT_EQ(s->shows[clear].width, 0) << "nothing shows";
}

TEST(SdlSheetLoader, WithoutARendererFramesWorkAndThereIsNoTexture) {
    SheetFiles files;
    SdlSheetLoader loader(files.path.string());
    SheetPtr s = loader.loadSheet("graph/tiny.png", "graph/tiny.json");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->texture, nullptr);
    EXPECT_EQ(s->pixelWidth, 32);
    EXPECT_EQ(s->pixelHeight, 16);
    // The frame that reaches one pixel past the edge is accepted.
    ASSERT_EQ(s->frameOf("right edge"), 2);
    EXPECT_EQ(s->atlas.frame(2).x + s->atlas.frame(2).width, 33);
    EXPECT_EQ(s->frameOf("nothing"), std::nullopt);
}

TEST(SdlSheetLoader, WithARendererTheSheetHasATextureThatMayOutliveTheRenderer) {
    SheetFiles files;
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32));
    RendererRef r = makeRendererRef(SDL_CreateSoftwareRenderer(target.get()));
    SdlSheetLoader loader(files.path.string(), r);
    SheetPtr s = loader.loadSheet("graph/tiny.png", "graph/tiny.json");
    ASSERT_TRUE(s && s->texture);
    int w = 0, h = 0;
    ASSERT_EQ(SDL_QueryTexture(textureOf(*s), nullptr, nullptr, &w, &h), 0);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    // The renderer goes first (it frees its textures); the sheet letting go later must not free
    // the texture again. The sanitizer build catches a double free here.
    r.reset();
    s.reset();
}

TEST(SdlSheetLoader, SheetsAreSharedWhileHeldAndReloadedAfterwards) {
    SheetFiles files;
    SdlSheetLoader loader(files.path.string());
    SheetPtr a = loader.loadSheet("graph/tiny.png", "graph/tiny.json");
    SheetPtr b = loader.loadSheet("graph/tiny.png", "graph/tiny.json");
    EXPECT_EQ(a, b);
    std::weak_ptr<const Sheet> old = a;
    a.reset();
    b.reset();
    EXPECT_TRUE(old.expired());  // the cache does not keep a sheet alive
    // A changed file is read afresh once nobody holds the old sheet.
    files.write("graph/tiny.json", R"({"name":"tiny","frames":[{"name":"only","x":0,"y":0,"width":4,"height":4}]})");
    SheetPtr c = loader.loadSheet("graph/tiny.png", "graph/tiny.json");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->atlas.frameCount(), 1);
}

TEST(SdlSheetLoader, SinglePictureIsAOneFrameSheetNamedAfterTheFile) {
    SheetFiles files;
    writePng(files.file("graph/terenmaska.png"), 24, 12, [](int, int) { return SDL_Color{0, 0, 0, 255}; });
    SdlSheetLoader loader(files.path.string());
    SheetPtr s = loader.loadImage("graph/terenmaska.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frameOf("terenmaska"), 1);
    EXPECT_EQ(s->atlas.frame(1).width, 24);
    EXPECT_EQ(s->atlas.frame(1).height, 12);
}

// A world's pictures decode side by side before they are loaded; what the loads hand out must
// be exactly what a plain load gives, failures included, and a picture changed on disk after a
// load is decoded afresh rather than served from an old prefetch.
TEST(SdlSheetLoader, PrefetchedLoadsMatchPlainOnes) {
    SheetFiles files;
    files.write("graph/corrupt.png", "\x89PNG\r\n\x1a\n but then nothing of the sort");
    writePng(files.file("graph/mask.png"), 24, 12, [](int x, int) { return SDL_Color{0, 0, 0, Uint8(x * 10)}; });
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32));
    RendererRef r = makeRendererRef(SDL_CreateSoftwareRenderer(target.get()));
    SdlSheetLoader loader(files.path.string(), r);
    loader.prefetch({"graph/tiny.png", "graph/mask.png", "graph/corrupt.png", "graph/missing.png"});

    SheetPtr sheet = loader.loadSheet("graph/tiny.png", "graph/tiny.json");
    ASSERT_TRUE(sheet && sheet->texture);
    EXPECT_EQ(sheet->pixelWidth, 32);
    EXPECT_EQ(sheet->atlas.frameCount(), 2);
    SheetPtr mask = loader.loadImage("graph/mask.png");
    ASSERT_TRUE(mask && mask->texture);
    EXPECT_EQ(mask->pixelWidth, 24);
    EXPECT_EQ(mask->pixelHeight, 12);
    {
        LogCapture logged;
        EXPECT_EQ(loader.loadSheet("graph/corrupt.png", "graph/tiny.json"), nullptr);
        EXPECT_EQ(loader.loadImage("graph/missing.png"), nullptr);
        EXPECT_TRUE(logged.contains("cannot read sheet picture"));
        EXPECT_TRUE(logged.contains("cannot read picture"));
    }
    // The prefetches were used up: a new picture under the old name is the one that loads.
    sheet.reset();
    writePng(files.file("graph/tiny.png"), 64, 16, [](int, int) { return SDL_Color{0, 0, 255, 255}; });
    loader.prefetch({"graph/tiny.png"});
    SheetPtr again = loader.loadSheet("graph/tiny.png", "graph/tiny.json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixelWidth, 64);
    // A prefetch nobody loads is let go with the loader, its thread finished (the sanitizer
    // build sees a leak or a use after free here).
    again.reset();
    mask.reset();
    loader.prefetch({"graph/mask.png", "graph/tiny.png"});
}

}  // namespace
}  // namespace qh::test
