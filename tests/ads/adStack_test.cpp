// Pictures from the ad server: only PNG, JPEG and GIF, and only when every frame is of a sane
// size, are decoded, off the main thread, from files nobody else can plant or read.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <sstream>

#include "ads_fixture.h"
#include "engine/sdl/sdlSystem.h"
#include "engine/core/log.h"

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

// A GIF whose logical screen is small and whose one image is `w` x `h`: 62 bytes or so that a
// decoder would unpack to w * h pixels.
std::string gifWithFrame(uint16_t screen, uint16_t w, uint16_t h) {
    std::string b = "GIF89a";
    auto le = [&b](uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    le(screen);
    le(screen);
    b += std::string("\x80\x00\x00", 3);        // a global table of two colours
    b += std::string("\x00\x00\x00\xff\xff\xff", 6);
    b += std::string("\x21\xf9\x04\x00\x00\x00\x00\x00", 8);  // graphic control extension
    b += '\x2c';
    le(0);
    le(0);
    le(w);
    le(h);
    b += '\x00';
    b += std::string("\x02\x02\x44\x01\x00", 5);  // LZW data for a few pixels, then the end
    b += '\x3b';
    return b;
}

TEST(AdPictures, SizeIsReadFromEveryFrameBeforeAnythingIsDecoded) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::pair<int, int>> size;
        bool fits;
    };
    const std::string jpeg("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x01\x2c\x02\x58\x03", 18);
    // A small first frame and a huge second one before the scan data.
    const std::string twoFrameJpeg = jpeg + std::string(9, '\0') + std::string("\xff\xc2\x00\x11\x08\xff\xff\xff\xff\x03", 10);
    const std::string gifScreenOnly("GIF89a\x40\x01\xf0\x00\x00\x00\x00", 13);
    const Case cases[] = {
        {"real png", closePng(), std::pair<int, int>{64, 64}, true},
        {"huge png", pngHeader(100000, 100000), std::pair<int, int>{100000, 100000}, false},
        {"absurd png", pngHeader(0xFFFFFFFF, 1), std::nullopt, false},
        {"many pixels within the side", pngHeader(2048, 2048), std::pair<int, int>{2048, 2048}, false},
        {"jpeg", jpeg, std::pair<int, int>{600, 300}, true},
        {"jpeg with a huge second frame", twoFrameJpeg, std::pair<int, int>{65535, 65535}, false},
        {"gif screen", gifScreenOnly, std::pair<int, int>{320, 240}, true},
        {"gif with a small frame", gifWithFrame(16, 8, 8), std::pair<int, int>{16, 16}, true},
        {"gif hiding a huge frame", gifWithFrame(1, 65535, 65535), std::pair<int, int>{65535, 65535}, false},
        {"cut png", std::string("\x89PNG\r\n\x1a\n", 8), std::nullopt, false},
        {"html", "<html>", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ads::pictureSize(c.bytes), c.size);
        EXPECT_EQ(ads::pictureFits(c.bytes), c.fits);
    }
    EXPECT_LE(gifWithFrame(1, 65535, 65535).size(), 64u);
}

struct Decoded {
    bool heard = false;
    SheetPtr sheet;
    std::function<void(SheetPtr)> done() {
        return [this](SheetPtr s) {
            heard = true;
            sheet = std::move(s);
        };
    }
};

// Decoding never runs on the calling (main) thread: the sheet comes from a later poll, once a
// worker has the pixels. What is refused is refused at once, and no file stays behind.
TEST(AdPictures, DecodedOffTheMainThreadAndHandedOverByPoll) {
    const fs::path dir = freshFolder("pictures");
    SdlSheetLoader sheets{""};
    ads::PictureDecoder decoder(sheets, dir.string());

    Decoded good;
    decoder.decode(closePng(), good.done());
    EXPECT_FALSE(good.heard) << "decoded while the caller waited";
    EXPECT_EQ(decoder.pending(), 1u);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (decoder.poll() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(good.heard);
    ASSERT_TRUE(good.sheet);
    EXPECT_EQ(good.sheet->pixelWidth, 64);

    LogCapture logged;
    for (const std::string& bad : {pngHeader(100000, 100000), gifWithFrame(1, 65535, 65535),
                                   std::string("<html>not a picture</html>")}) {
        Decoded refused;
        decoder.decode(bad, refused.done());
        EXPECT_TRUE(refused.heard);
        EXPECT_FALSE(refused.sheet);
    }
    EXPECT_EQ(decoder.pending(), 0u);
    EXPECT_TRUE(logged.contains("at most 2048 pixels a side"));
    EXPECT_TRUE(fs::is_empty(dir));  // the files it decoded from are gone again
    fs::remove_all(dir);
}

// Another account that plants the name a picture used to get (a symlink to a file of the
// player's) gets nothing written through it: every picture file is new, under a name nobody
// can know first.
TEST(AdPictures, APlantedNameIsNeverWrittenThrough) {
    const fs::path dir = freshFolder("planted");
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "the player's own file";
    for (int i = 0; i < 4; ++i)
        fs::create_symlink(victim, dir / ("quillhaven-ad-" + std::to_string(::getpid()) + "-" + std::to_string(i) + ".img"));
    SdlSheetLoader sheets{""};
    ads::PictureDecoder decoder(sheets, dir.string());
    Decoded d;
    decoder.decode(closePng(), d.done());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (decoder.poll() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(d.sheet);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's own file");
    fs::remove_all(dir);
}

// The desktop's temporary folder is this run's own: made 0700, not the shared folder itself,
// and gone when the run ends.
TEST(AdPictures, TheRunsTemporaryFolderIsPrivate) {
    std::string folder;
    {
        SdlSystem system;
        folder = system.temporaryDir();
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_NE(fs::path(folder), fs::temp_directory_path());
    }
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace qh::test
