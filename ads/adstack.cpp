#include "ads/adstack.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Sheets.h"
#include "services/config/Config.h"

namespace qh::ads {

bool looksLikePicture(const std::string& b) {
    const auto starts = [&b](std::string_view magic) { return b.compare(0, magic.size(), magic) == 0; };
    return starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a");
}

webview::ImageDecoder imageDecoderFor(SheetLoader& sheets, std::string temporaryDir) {
    auto counter = std::make_shared<std::atomic<uint64_t>>(0);
    return [&sheets, dir = std::move(temporaryDir), counter](const std::string& bytes) -> SheetPtr {
        if (!looksLikePicture(bytes)) return nullptr;
        namespace fs = std::filesystem;
        // A name of our own each time: the loader caches by path, and another run may share the folder.
        const fs::path file = fs::path(dir) / ("quillhaven-ad-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(counter->fetch_add(1)) + ".img");
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                log("ads: cannot write a picture to " + file.string());
                return nullptr;
            }
        }
        SheetPtr sheet = sheets.loadImage(file.string());
        std::error_code ec;
        fs::remove(file, ec);
        return sheet;
    };
}

AdStack::AdStack(Engine& engine, SheetLoader& sheets, const Config& config)
    : engine_(engine),
      http_(client_),
      notifications_(engine),
      partner_(engine, config.text("ad_network_link")),
      video_(engine) {
    CloudsSettings settings = CloudsSettings::fromConfig(config);
    wait_ = config.flag("ad_wait_for_answers");
    waitMs_ = settings.timeoutMs;
    clouds_ = std::make_unique<Clouds>(
        CloudsPlatform{engine, http_, imageDecoderFor(sheets, engine.system().temporaryDir()), notifications_,
                       partner_, video_},
        settings);
    frame_ = engine.enterFrame.add([this] {
        if (wait_) {
            // Each answer may lead to the next request (decision, description, page, pictures).
            while (http_.pending() > 0 && http_.waitForAnswer(std::chrono::milliseconds(waitMs_))) http_.poll();
        }
        http_.poll();
    });
}

AdStack::~AdStack() {
    engine_.enterFrame.remove(frame_);
    clouds_.reset();
}

}  // namespace qh::ads
