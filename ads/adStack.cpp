#include "ads/adStack.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/sheets.h"
#include "engine/sdl/sdlSheets.h"
#include "services/config/config.h"

namespace qh::ads {

bool looksLikePicture(const std::string& b) {
    const auto starts = [&b](std::string_view magic) { return b.compare(0, magic.size(), magic) == 0; };
    return starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a");
}

namespace {

uint32_t at(const std::string& b, std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); }

// GIF: the logical screen, and then every image in the file. The decoder sizes its picture by
// the frames as well, so a 62-byte file with a small screen and one 65535 x 65535 frame would
// still unpack to gigabytes.
std::optional<std::pair<int, int>> gifExtent(const std::string& b) {
    if (b.size() < 13) return std::nullopt;
    uint32_t w = at(b, 6) | at(b, 7) << 8, h = at(b, 8) | at(b, 9) << 8;
    std::size_t i = 13;
    if (at(b, 10) & 0x80) i += 3u * (2u << (at(b, 10) & 7));  // the global colour table
    // Skips data sub-blocks from i; false when the file ends inside them.
    const auto skipBlocks = [&b](std::size_t& i) {
        while (i < b.size()) {
            const uint32_t n = at(b, i);
            i += 1 + n;
            if (n == 0) return i <= b.size();
        }
        return false;
    };
    while (i < b.size()) {
        const uint32_t kind = at(b, i);
        if (kind == 0x3B) break;  // the end
        if (kind == 0x21) {       // an extension: its label, then sub-blocks
            i += 2;
            if (!skipBlocks(i)) break;
        } else if (kind == 0x2C) {  // an image: where it sits and how big it is
            if (i + 10 > b.size()) break;
            const uint32_t left = at(b, i + 1) | at(b, i + 2) << 8, top = at(b, i + 3) | at(b, i + 4) << 8;
            const uint32_t fw = at(b, i + 5) | at(b, i + 6) << 8, fh = at(b, i + 7) | at(b, i + 8) << 8;
            w = std::max(w, left + fw);
            h = std::max(h, top + fh);
            const uint32_t flags = at(b, i + 9);
            i += 10;
            if (flags & 0x80) i += 3u * (2u << (flags & 7));  // a local colour table
            i += 1;                                             // the LZW code size
            if (!skipBlocks(i)) break;
        } else {
            return std::nullopt;  // no block a GIF may hold: the decoder would refuse it too
        }
    }
    return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
}

// JPEG: every start-of-frame before the scan data (a file may carry more than one).
std::optional<std::pair<int, int>> jpegExtent(const std::string& b) {
    std::optional<std::pair<int, int>> out;
    std::size_t i = 2;
    while (i + 3 < b.size()) {
        if (at(b, i) != 0xFF) return out;
        const uint32_t marker = at(b, i + 1);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;  // the end, or the scan data
        const uint32_t length = at(b, i + 2) << 8 | at(b, i + 3);
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (i + 9 > b.size()) break;
            const int fw = static_cast<int>(at(b, i + 7) << 8 | at(b, i + 8));
            const int fh = static_cast<int>(at(b, i + 5) << 8 | at(b, i + 6));
            out = out ? std::pair<int, int>(std::max(out->first, fw), std::max(out->second, fh))
                      : std::pair<int, int>(fw, fh);
        }
        if (length < 2) return out ? out : std::nullopt;
        i += 2 + length;
    }
    return out;
}

}  // namespace

std::optional<std::pair<int, int>> pictureSize(const std::string& b) {
    if (!looksLikePicture(b)) return std::nullopt;
    if (b[0] == '\x89') {  // PNG: the IHDR chunk comes first, width and height big-endian
        if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
        const uint32_t w = at(b, 16) << 24 | at(b, 17) << 16 | at(b, 18) << 8 | at(b, 19);
        const uint32_t h = at(b, 20) << 24 | at(b, 21) << 16 | at(b, 22) << 8 | at(b, 23);
        if (w > 1u << 20 || h > 1u << 20) return std::nullopt;
        return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
    }
    if (b[0] == 'G') return gifExtent(b);
    return jpegExtent(b);
}

bool pictureFits(const std::string& bytes) {
    const auto size = pictureSize(bytes);
    return size && size->first > 0 && size->second > 0 && size->first <= kMaxPictureSide &&
           size->second <= kMaxPictureSide &&
           static_cast<int64_t>(size->first) * size->second <= kMaxPicturePixels;
}

PictureDecoder::PictureDecoder(SheetLoader& sheets, std::string temporaryDir)
    : sheets_(sheets), dir_(std::move(temporaryDir)) {}

PictureDecoder::~PictureDecoder() {
    for (const Pending& p : pending_) ::unlink(p.file.c_str());
}

void PictureDecoder::decode(const std::string& bytes, std::function<void(SheetPtr)> done) {
    // A small file may unpack to a giant picture: every frame's size is checked against a bound
    // on pixels before anything decodes it.
    if (!pictureFits(bytes)) {
        log("ads: a picture from the ad server is no PNG, JPEG or GIF of at most " + std::to_string(kMaxPictureSide) +
            " pixels a side and " + std::to_string(kMaxPicturePixels) + " pixels in all; not shown");
        done(nullptr);
        return;
    }
    namespace fs = std::filesystem;
    // A new file of our own each time (mkstemp: a name nobody can guess or plant first), in the
    // run's private temporary folder.
    std::string pattern = (fs::path(dir_) / "ad-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        log("ads: cannot write a picture into " + dir_ + ": " + std::strerror(errno));
        done(nullptr);
        return;
    }
    bool written = true;
    for (std::size_t off = 0; off < bytes.size() && written;) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) written = false;
        else off += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!written) {
        log("ads: cannot write a picture to " + pattern);
        ::unlink(pattern.c_str());
        done(nullptr);
        return;
    }
    // Decoded on a worker thread; poll() makes the sheet on the main thread once it is there.
    sheets_.prefetch({pattern});
    pending_.push_back(Pending{pattern, std::move(done)});
}

bool PictureDecoder::poll() {
    std::vector<Pending> ready;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (sheets_.prefetchDone(it->file)) {
            ready.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& p : ready) {
        SheetPtr sheet = sheets_.loadImage(p.file);  // the pixels are decoded: only the texture is made here
        ::unlink(p.file.c_str());
        p.done(sheet);
    }
    return !pending_.empty();
}

webview::ImageDecoder PictureDecoder::decoder() {
    return [this](const std::string& bytes, std::function<void(SheetPtr)> done) { decode(bytes, std::move(done)); };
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
                    const auto* sdl = dynamic_cast<const SdlSheetLoader*>(&sheets);
                    return sdl ? sdl->renderer() : nullptr;
                },
                webViewsOptions(config)),
      pictures_(sheets, engine.system().temporaryDir()) {
    CloudsSettings settings = CloudsSettings::fromConfig(config);
    wait_ = config.flag("ad_wait_for_answers");
    waitMs_ = settings.timeoutMs;
    clouds_ = std::make_unique<Clouds>(
        CloudsPlatform{engine, http_, pictures_.decoder(), notifications_,
                       partner_, video_},
        settings);
    clouds_->setViewMaker([this](webview::PageViewServices svc, webview::Frame frame, webview::ShouldLoad shouldLoad) {
        return webViews_.make(std::move(svc), frame, std::move(shouldLoad));
    });
    frame_ = engine.enterFrame.add([this] {
        if (wait_) {
            // Each answer may lead to the next request (decision, description, page, pictures).
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs_);
            while ((http_.pending() > 0 || pictures_.pending() > 0) && std::chrono::steady_clock::now() < until) {
                if (http_.pending() > 0) http_.waitForAnswer(std::chrono::milliseconds(10));
                http_.poll();
                if (pictures_.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            webViews_.waitForPages(waitMs_);  // and for the pages of the ads on screen
        }
        http_.poll();
        pictures_.poll();
    });
}

AdStack::~AdStack() {
    engine_.enterFrame.remove(frame_);
    clouds_.reset();
}

}  // namespace qh::ads
