/*
 * Builds the ad client with the services it runs on and drives them once a frame. Picture bytes
 * are checked by signature and header size, written to a temporary file, loaded through the sheet
 * loader and the file deleted, all within one call. The constructor reads the settings, creates
 * the client, gives it a maker for its views and last registers the frame listener, which hands
 * out HTTP answers. The destructor takes that listener away before it drops the client.
 */
#include "ads/adstack.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Sheets.h"
#include "engine/sdl/SdlSheets.h"
#include "services/config/Config.h"

namespace qh::ads {

bool looksLikePicture(const std::string& b) {
    const auto starts = [&b](std::string_view magic) { return b.compare(0, magic.size(), magic) == 0; };
    return starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a");
}

// Reads only header bytes, so the cost does not grow with the size of the picture itself. The
// signature test comes first and also makes b[0] safe to read, since an empty string fails it.
std::optional<std::pair<int, int>> pictureSize(const std::string& b) {
    const auto byte = [&b](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
    if (!looksLikePicture(b)) return std::nullopt;
    if (b[0] == '\x89') {  // PNG: the IHDR chunk comes first, width and height big-endian
        if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
        const uint32_t w = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
        const uint32_t h = byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23);
        // The bound keeps both values well inside int, so the casts below cannot turn a huge width
        // negative.
        if (w > 1u << 20 || h > 1u << 20) return std::nullopt;
        return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
    }
    if (b[0] == 'G') {  // GIF: the logical screen, little-endian
        if (b.size() < 10) return std::nullopt;
        // The low byte comes first: bytes 0x40 0x01 make 64 + 256 = 320.
        return std::pair<int, int>(static_cast<int>(byte(6) | byte(7) << 8), static_cast<int>(byte(8) | byte(9) << 8));
    }
    // JPEG: walk the segments to the first start-of-frame.
    std::size_t i = 2;
    // Starts behind the two-byte start marker. The bound leaves room for byte i + 8, the last one
    // a frame header is read from.
    while (i + 9 < b.size()) {
        if (byte(i) != 0xFF) return std::nullopt;
        const uint32_t marker = byte(i + 1);
        // A marker may be padded with extra 0xFF bytes; they are stepped over one at a time.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const uint32_t length = byte(i + 2) << 8 | byte(i + 3);
        // C4, C8 and CC lie in the same range but do not start a frame.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) return std::pair<int, int>(static_cast<int>(byte(i + 7) << 8 | byte(i + 8)),
                                            static_cast<int>(byte(i + 5) << 8 | byte(i + 6)));
        if (length < 2) return std::nullopt;
        // The length counts its own two bytes but not the marker's two, so a segment at 2 with
        // length 16 is followed by one at 20. A length below 2 is refused above as malformed.
        i += 2 + length;
    }
    return std::nullopt;
}

webview::ImageDecoder imageDecoderFor(SheetLoader& sheets, std::string temporaryDir) {
    // The decoder is a copyable function object; behind a shared pointer, all its copies draw from
    // one counter and do not repeat a file name. The sheet loader is held by reference and has to
    // outlive them.
    auto counter = std::make_shared<std::atomic<uint64_t>>(0);
    return [&sheets, dir = std::move(temporaryDir), counter](const std::string& bytes) -> SheetPtr {
        // Decoding runs on the main thread: a small file that unpacks to a giant picture would
        // stall the frame (and the memory), so the size in its header is checked first.
        const auto size = pictureSize(bytes);
        if (!size || size->first <= 0 || size->second <= 0 || size->first > kMaxPictureSide ||
            size->second > kMaxPictureSide) {
            log("ads: a picture from the ad server is no PNG, JPEG or GIF of at most " +
                std::to_string(kMaxPictureSide) + " pixels a side; not shown");
            return nullptr;
        }
        namespace fs = std::filesystem;
        // A name of our own each time: the loader caches by path, and another run may share the folder.
        const fs::path file = fs::path(dir) / ("quillhaven-ad-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(counter->fetch_add(1)) + ".img");
        {
            // The inner block closes the stream, and so flushes it, before loadImage opens the
            // same path.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                log("ads: cannot write a picture to " + file.string());
                return nullptr;
            }
        }
        SheetPtr sheet = sheets.loadImage(file.string());
        std::error_code ec;
        // The error_code overload does not throw: a file that cannot be deleted does not cost the
        // ad its picture.
        fs::remove(file, ec);
        return sheet;
    };
}

namespace {
webview::WebViewsOptions webViewsOptions(const Config& config) {
    webview::WebViewsOptions o;
    if (!config.flag("ad_web_engine")) o.kind = webview::WebViewsOptions::Kind::PageView;
    return o;
}
}  // namespace

AdStack::AdStack(Engine& engine, SheetLoader& sheets, const Config& config)
    : engine_(engine),
      http_(client_),
      notifications_(engine),
      partner_(engine, config.text("ad_network_link")),
      video_(engine),
      webViews_(engine,
                [&sheets] {
                    // Looked up when the callback runs, not here; a loader of another kind gives a
                    // null renderer.
                    const auto* sdl = dynamic_cast<const SdlSheetLoader*>(&sheets);
                    return sdl ? sdl->renderer() : nullptr;
                },
                webViewsOptions(config)) {
    CloudsSettings settings = CloudsSettings::fromConfig(config);
    wait_ = config.flag("ad_wait_for_answers");
    waitMs_ = settings.timeoutMs;
    clouds_ = std::make_unique<Clouds>(
        CloudsPlatform{engine, http_, imageDecoderFor(sheets, engine.system().temporaryDir()), notifications_,
                       partner_, video_},
        settings);
    clouds_->setViewMaker([this](webview::PageViewServices svc, webview::Frame frame, webview::ShouldLoad shouldLoad) {
        return webViews_.make(std::move(svc), frame, std::move(shouldLoad));
    });
    frame_ = engine.enterFrame.add([this] {
        // An answer's callback, run by poll(), may raise pending() again, so the loop follows a
        // whole chain of requests. Each wait gets the full timeout anew, and the loop ends when
        // one yields no answer.
        if (wait_) {
            // Each answer may lead to the next request (decision, description, page, pictures).
            while (http_.pending() > 0 && http_.waitForAnswer(std::chrono::milliseconds(waitMs_))) http_.poll();
            webViews_.waitForPages(waitMs_);  // and for the pages of the ads on screen
        }
        http_.poll();
    });
}

AdStack::~AdStack() {
    // The listener captures this and has to go first. The client is then dropped while the
    // network, notification and view members it works with still exist.
    engine_.enterFrame.remove(frame_);
    clouds_.reset();
}

}  // namespace qh::ads
