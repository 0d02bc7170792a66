/*
 * Checks text layout, drawing, texture caching and font lookup, partly by querying SdlText
 * directly and partly by drawing a frame in memory and reading its pixels back. The pixel tests
 * put black text on a white stage, draw it, and reduce the result to the bounding box of the dark
 * pixels, which is then held against measured sizes or box edges. Tolerances of a few pixels leave
 * room for the gap between a glyph and its advance. Each test builds its own SdlText or canvas, so
 * no cached layout or texture carries over between tests.
 */
#include "engine/sdl/sdlText.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/log.h"
#include "sdl_fixture.h"

namespace qh::test {
namespace {

// Columns of the dark (text) pixels in rows y0..y1 of a white canvas.
struct Ink {
    // The bounds start inverted, so the first dark pixel sets both ends of each axis and any()
    // stays false when none was found. Both ends are inclusive, which is why callers add 1 to maxX
    // to get a right edge.
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    bool any() const { return minX <= maxX; }
};
// The rectangle is clipped to the surface, and x1 and y1 are exclusive. Only the red channel is
// tested, so faint smoothed edge pixels at 128 or above do not count as ink.
Ink inkIn(const SDL_Surface& s, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = std::max(0, y0); y < std::min(s.h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(s.w, x1); ++x)
            if (pixelAt(s, x, y).r < 128) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

struct TextCanvas : Canvas {
    // The backdrop is positioned by its centre and covers the canvas. Tests compare stage
    // coordinates directly with pixel positions, so this size has to keep one stage unit equal to
    // one pixel.
    TextCanvas() : Canvas(960, 640) {
        auto white = newRect(stage.get(), 480, 320, 960, 640);
        white->setFillColor(255, 255, 255);
    }
    // Zero anchors make x and y the top-left corner of the text, and a box of 0 means no wrapping.
    // The stage keeps the text alive, so a caller may drop the returned pointer.
    std::shared_ptr<Text> put(const std::string& s, double x, double y, const std::string& font, double size,
                              double box = 0, TextAlign align = TextAlign::Left) {
        auto t = newText(stage.get(), s, x, y, font, size, box, 0, align);
        t->anchorX = 0;
        t->anchorY = 0;
        t->setFillColor(0, 0, 0);
        return t;
    }
};

TEST(SdlText, DrawnWidthMatchesTheMeasuredWidth) {
    for (const char* font : {"system", "Lavanderia-Sturdy", "Cambria Italic"}) {
        TextCanvas c;
        auto t = c.put("Quillhaven hens", 100, 100, font, 40);
        double w = 0, h = 0;
        c.text.measure(font, 40, t->text, 0, w, h);
        SurfacePtr px = c.draw();
        Ink ink = inkIn(*px, 0, 0, 960, 640);
        ASSERT_TRUE(ink.any()) << font;
        // Glyphs sit inside their advances: the ink starts at most a couple of pixels in and ends
        // at most a couple before the measured edge.
        EXPECT_NEAR(ink.minX, 100, 4) << font;
        EXPECT_NEAR(ink.maxX + 1, 100 + w, 4) << font;
        EXPECT_GE(ink.minY, 100) << font;
        EXPECT_LE(ink.maxY, 100 + h) << font;
    }
}

TEST(SdlText, WrapsAtTheBoxWidthAndBreaksAtNewlines) {
    SdlText text(fontDir());
    const double box = 220;
    const std::string s = "The foxes come from the left, the top and the bottom.\nThen they circle.";
    // The layout belongs to the SdlText object and is read again after the measure calls below, so
    // those calls must leave it valid.
    const SdlText::Layout* lay = text.layout("system", 24, s, box, TextAlign::Left);
    ASSERT_NE(lay, nullptr);
    ASSERT_GE(lay->lines.size(), 4u);
    for (const auto& l : lay->lines) EXPECT_LE(l.width, box) << l.text;
    // Every word survives the wrap, in order, and the forced break starts a line of its own.
    std::string joined;
    // Line texts carry neither the space nor the newline they were broken at, so joining with
    // single spaces turns the newline into a space in the expected string.
    for (const auto& l : lay->lines) joined += (joined.empty() ? "" : " ") + l.text;
    EXPECT_EQ(joined, "The foxes come from the left, the top and the bottom. Then they circle.");
    EXPECT_EQ(lay->lines.back().text, "Then they circle.");
    // A line is as full as it can be: its next word would not have fitted.
    for (size_t i = 0; i + 2 < lay->lines.size(); ++i) {
        // If the next line is a single word, find gives npos and substr takes the whole line.
        const std::string next = lay->lines[i + 1].text.substr(0, lay->lines[i + 1].text.find(' '));
        double w = 0, h = 0;
        text.measure("system", 24, lay->lines[i].text + " " + next, 0, w, h);
        EXPECT_GT(w, box) << lay->lines[i].text;
    }
    double w = 0, h = 0;
    text.measure("system", 24, s, box, w, h);
    // With a box given, the measured width is the box itself, not that of the widest line.
    EXPECT_EQ(w, box);
    EXPECT_DOUBLE_EQ(h, static_cast<double>(lay->lines.size()) * lay->lineSkip);
}

TEST(SdlText, AWordWiderThanTheBoxIsBrokenBetweenLetters) {
    SdlText text(fontDir());
    const SdlText::Layout* lay = text.layout("system", 24, "Supercalifragilistic", 80, TextAlign::Left);
    ASSERT_NE(lay, nullptr);
    ASSERT_GE(lay->lines.size(), 3u);
    std::string joined;
    for (const auto& l : lay->lines) {
        EXPECT_LE(l.width, 80);
        // Joined without a separator: a break inside a word must neither lose a letter nor add a
        // hyphen.
        joined += l.text;
    }
    EXPECT_EQ(joined, "Supercalifragilistic");
}

TEST(SdlText, AlignmentPlacesEachLineInsideTheBox) {
    struct Case {
        TextAlign align;
        const char* name;
    } cases[] = {{TextAlign::Left, "left"}, {TextAlign::Center, "center"}, {TextAlign::Right, "right"}};
    for (const Case& k : cases) {
        TextCanvas c;
        const double x0 = 200, box = 400;
        c.put("short line", x0, 100, "system", 30, box, k.align);
        SurfacePtr px = c.draw();
        Ink ink = inkIn(*px, 0, 0, 960, 640);
        ASSERT_TRUE(ink.any());
        // The centre of an inclusive pixel range: ink from 200 to 299 gives (200 + 299 + 1) / 2 =
        // 250.
        const double mid = (ink.minX + ink.maxX + 1) / 2.0;
        switch (k.align) {
            case TextAlign::Left: EXPECT_NEAR(ink.minX, x0, 4) << k.name; break;
            case TextAlign::Center: EXPECT_NEAR(mid, x0 + box / 2, 3) << k.name; break;
            case TextAlign::Right: EXPECT_NEAR(ink.maxX + 1, x0 + box, 4) << k.name; break;
        }
    }
}

TEST(SdlText, ColourChangesReuseTheRenderedTexture) {
    TextCanvas c;
    auto t = c.put("Score 120", 100, 100, "system-bold", 32);
    c.draw();
    // The first draw has already filled the cache, so any growth after this comes from the colour
    // change alone.
    const size_t before = c.text.textureCount();
    t->setFillColor(255, 0, 0);
    SurfacePtr px = c.draw();
    EXPECT_EQ(c.text.textureCount(), before);
    Ink none = inkIn(*px, 0, 0, 960, 640);  // red is not dark by the red channel
    EXPECT_FALSE(none.any());
    bool sawRed = false;
    for (int y = 100; y < 140 && !sawRed; ++y)
        for (int x = 100; x < 300 && !sawRed; ++x) {
            SDL_Color p = pixelAt(*px, x, y);
            sawRed = p.r > 200 && p.g < 60 && p.b < 60;
        }
    EXPECT_TRUE(sawRed);
}

TEST(SdlText, TextureCacheStaysWithinItsBudget) {
    TextCanvas c;
    c.text.setTextureBudget(60000);
    // A score that changes every frame: each value is a texture of its own.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(c.text.render("system", 28, "Score " + std::to_string(i * 37), 0, TextAlign::Left, 1));
        c.text.endFrame();
        // The budget is checked once endFrame has run, not straight after render.
        EXPECT_LE(c.text.texturePixels(), 60000u);
    }
    // A cache that simply emptied itself every frame would meet the budget but fail here.
    EXPECT_GT(c.text.textureCount(), 1u);
    // The oldest were let go and come back when asked for; the newest is drawn as ever.
    auto t = c.put("Score 0", 100, 100, "system", 28);
    SurfacePtr px = c.draw();
    EXPECT_TRUE(inkIn(*px, 0, 0, 960, 640).any());
    EXPECT_LE(c.text.texturePixels(), 60000u);
}

TEST(SdlText, MissingFontFilesFallBackWithALogLine) {
    TempDir empty;
    struct Case {
        std::string fontDir, systemDir;
        bool drawable;
        const char* logged;
    } cases[] = {
        // Bundled files missing: the system's DejaVu stands in.
        {empty.path.string(), "/usr/share/fonts/truetype/dejavu", true, "is missing, using"},
        // Nothing anywhere: rough metrics, nothing drawn, no crash.
        {empty.path.string(), empty.file("nowhere"), false, "cannot be drawn"},
    };
    for (const Case& k : cases) {
        LogCapture logged;
        // Built after the log capture, so messages from construction are caught as well as those
        // from later calls.
        SdlText text(k.fontDir, k.systemDir);
        double w = 0, h = 0;
        text.measure("Lavanderia-Sturdy", 20, "Hello", 0, w, h);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        // A null layout marks text that cannot be drawn, while measure above must still give
        // positive sizes.
        EXPECT_EQ(text.layout("Lavanderia-Sturdy", 20, "Hello", 0, TextAlign::Left) != nullptr, k.drawable);
        EXPECT_TRUE(logged.contains(k.logged)) << k.logged;
    }
    LogCapture logged;
    SdlText text(fontDir());
    // An unknown name still resolves to some font file, and the log line quotes the name that was
    // asked for.
    EXPECT_FALSE(text.fontFile("Comic Neue").empty());
    EXPECT_TRUE(logged.contains("unknown font \"Comic Neue\""));
}

TEST(SdlText, GameFontNamesMapToTheBundledFaces) {
    SdlText text(fontDir());
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"LavanderiaSturdy", "LeckerliOne-Regular.ttf"}, {"Lavanderia-Sturdy", "LeckerliOne-Regular.ttf"},
                 {"Cambria", "GentiumPlus-Regular.ttf"},        {"Cambria Italic", "GentiumPlus-Italic.ttf"},
                 {"system-bold", "DejaVuSans-Bold.ttf"},        {"system", "DejaVuSans.ttf"}};
    // Only the file name is compared, so the test does not depend on where the font folder lies.
    for (const Case& c : cases) EXPECT_EQ(fs::path(text.fontFile(c.name)).filename(), c.file) << c.name;
}

}  // namespace
}  // namespace qh::test
