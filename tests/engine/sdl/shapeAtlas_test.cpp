#include "engine/sdl/shapeAtlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/sdl/sdlSheets.h"

namespace qh::test {
namespace {

struct RoundedCase {
    double w, h, r;
};

class PaintRounded : public ::testing::TestWithParam<RoundedCase> {};

// The picture a rounded rectangle is drawn from in one quad: white everywhere (so the clear edge
// never darkens when smoothed), opaque inside, clear outside, its area that of the shape.
TEST_P(PaintRounded, OpaqueInsideClearOutsideWithTheShapesArea) {
    const RoundedCase c = GetParam();
    constexpr int pad = 2;
    const int tw = static_cast<int>(std::ceil(c.w)) + 2 * pad, th = static_cast<int>(std::ceil(c.h)) + 2 * pad;
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_TRUE(s);
    shapes::paintRounded(*s, c.w, c.h, c.r, pad);
    auto at = [&](int x, int y) { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4; };
    double area = 0;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const Uint8* p = at(x, y);
            ASSERT_EQ(p[0], 255);
            ASSERT_EQ(p[1], 255);
            ASSERT_EQ(p[2], 255);
            area += p[3] / 255.0;
            const double cx = x + 0.5, cy = y + 0.5;
            const bool outside = x + 1 <= pad || y + 1 <= pad || x >= pad + c.w || y >= pad + c.h;
            // Wholly inside the straight part: a texel from the outline and outside the corners' squares.
            const bool inside = x >= pad && y >= pad && x + 1 <= pad + c.w && y + 1 <= pad + c.h &&
                                ((cx > pad + c.r && cx < pad + c.w - c.r) || (cy > pad + c.r && cy < pad + c.h - c.r));
            if (outside) {
                EXPECT_EQ(p[3], 0) << x << "," << y;
            }
            if (inside) {
                EXPECT_EQ(p[3], 255) << x << "," << y;
            }
        }
    const double want = c.w * c.h - (4 - std::numbers::pi) * c.r * c.r;
    EXPECT_NEAR(area, want, 0.01 * want + 1) << "painted coverage against the shape's area";
    // The corner of the box is cut off; the middle of a side with a straight part is not.
    EXPECT_LT(at(pad, pad)[3], 128);
    EXPECT_LT(at(tw - pad - 1, th - pad - 1)[3], 128);
    if (c.w - 2 * c.r >= 2) {
        EXPECT_EQ(at(tw / 2, pad)[3], 255);
    }
    if (c.h - 2 * c.r >= 2) {
        EXPECT_EQ(at(pad, th / 2)[3], 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaintRounded,
                         ::testing::Values(RoundedCase{22, 22, 4}, RoundedCase{106, 106, 12}, RoundedCase{40, 24, 6},
                                           RoundedCase{20.5, 13.25, 3.5}, RoundedCase{16, 16, 8}),
                         [](const ::testing::TestParamInfo<RoundedCase>& i) {
                             auto n = [](double v) { return std::to_string(static_cast<int>(std::lround(v * 100))); };
                             return n(i.param.w) + "x" + n(i.param.h) + "r" + n(i.param.r);
                         });

// Whole sizes come out the same from either side: no corner is drawn rounder than another.
TEST(PaintRounded, WholeSizesAreSymmetric) {
    constexpr int pad = 2;
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 30 + 2 * pad, 20 + 2 * pad, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_TRUE(s);
    shapes::paintRounded(*s, 30, 20, 5, pad);
    auto alpha = [&](int x, int y) { return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3]; };
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            ASSERT_EQ(alpha(x, y), alpha(s->w - 1 - x, y)) << x << "," << y;
            ASSERT_EQ(alpha(x, y), alpha(x, s->h - 1 - y)) << x << "," << y;
        }
}

}  // namespace
}  // namespace qh::test
