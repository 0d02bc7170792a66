// Pictures from the ad server: only PNG, JPEG and GIF, and only of a sane size, are decoded.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ads_fixture.h"
#include "engine/core/Log.h"

namespace qh::test {
namespace {

std::string closePng() {
    std::ifstream in(fs::path(QH_SOURCE_DIR) / "assets/ads/pages/banner1/close.png", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A PNG whose header claims a size: nothing after it, so it never decodes.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    return b + std::string(8, '\0');
}

TEST(AdPictures, SizeIsReadFromTheHeaderBeforeAnythingIsDecoded) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::pair<int, int>> size;
    };
    const std::string jpeg("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x01\x2c\x02\x58\x03", 18);
    const std::string gif("GIF89a\x40\x01\xf0\x00", 10);
    const Case cases[] = {
        {"real png", closePng(), std::pair<int, int>{64, 64}},
        {"huge png", pngHeader(100000, 100000), std::pair<int, int>{100000, 100000}},
        {"absurd png", pngHeader(0xFFFFFFFF, 1), std::nullopt},
        {"jpeg", jpeg, std::pair<int, int>{600, 300}},
        {"gif", gif, std::pair<int, int>{320, 240}},
        {"cut png", std::string("\x89PNG\r\n\x1a\n", 8), std::nullopt},
        {"html", "<html>", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ads::pictureSize(c.bytes), c.size) << c.name;

    const fs::path dir = freshFolder("pictures");
    SdlSheetLoader sheets{""};
    const auto decode = ads::imageDecoderFor(sheets, dir.string());
    const SheetPtr shown = decode(closePng());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth, 64);
    LogCapture logged;
    EXPECT_FALSE(decode(pngHeader(100000, 100000)));
    EXPECT_TRUE(logged.contains("at most 2048 pixels a side"));
    EXPECT_FALSE(decode("<html>not a picture</html>"));
    EXPECT_TRUE(fs::is_empty(dir));  // the files it decoded from are gone again
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qh::test
