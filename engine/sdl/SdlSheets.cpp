/*
 * Turns picture files and atlas tables into sheets, with a texture when a renderer is alive and
 * without one otherwise. A load first looks in a cache of weak references, then takes the picture
 * from a running prefetch or decodes it on the spot, and make builds the sheet. The cache keeps no
 * sheet alive: once the last holder lets go, the next load reads the files again. Prefetch threads
 * only decode; textures are made in the load call.
 */
#include "engine/sdl/SdlSheets.h"

#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace qh {

namespace fs = std::filesystem;

RendererRef makeRendererRef(SDL_Renderer* r) {
    return RendererRef(r, [](SDL_Renderer* p) {
        // A shared pointer calls its deleter for a null pointer as well, hence the check.
        if (p) SDL_DestroyRenderer(p);
    });
}

std::shared_ptr<SDL_Texture> shareTexture(SDL_Texture* t, const RendererRef& renderer) {
    // Destroying an SDL renderer also frees its textures, so a texture that outlives it must not
    // be destroyed again. The weak reference detects that without keeping the renderer alive.
    std::weak_ptr<SDL_Renderer> owner = renderer;
    return std::shared_ptr<SDL_Texture>(t, [owner](SDL_Texture* p) {
        if (p && !owner.expired()) SDL_DestroyTexture(p);
    });
}

SurfacePtr loadRgba(const std::string& file) {
    SurfacePtr raw(IMG_Load(file.c_str()));
    if (!raw) {
        log("cannot read picture " + file + ": " + IMG_GetError());
        return nullptr;
    }
    // RGBA32 means the bytes lie in the order R, G, B, A on any machine, whatever format the file
    // had.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) log("cannot convert picture " + file + ": " + SDL_GetError());
    return rgba;
}

SdlSheetLoader::SdlSheetLoader(std::string resourceDir, RendererRef renderer)
    : dir_(std::move(resourceDir)), renderer_(renderer) {}

void SdlSheetLoader::setRenderer(RendererRef renderer) {
    renderer_ = renderer;
    // Cached sheets may carry textures of the former renderer, so later loads must build new ones.
    // Sheets already handed out are not changed.
    cache_.clear();
}

std::string SdlSheetLoader::resolve(const std::string& path) const {
    fs::path p(path);
    // Pending decodes are keyed by this resolved name, so prefetch and the loads must both come
    // through here to meet.
    if (p.is_absolute() || dir_.empty()) return p.string();
    return (fs::path(dir_) / p).string();
}

SheetPtr SdlSheetLoader::make(const std::string& file, Atlas atlas, SurfacePtr picture) {
    auto sheet = std::make_shared<Sheet>();
    sheet->path = file;
    sheet->atlas = std::move(atlas);
    sheet->pixelWidth = picture->w;
    sheet->pixelHeight = picture->h;
    // The lock holds the renderer for as long as the texture is being made. If there is none, or
    // the texture fails, the sheet still returns with its size and frames.
    if (RendererRef r = renderer_.lock()) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(r.get(), picture.get());
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            // The game scales most of its art (stretched backgrounds, tweens of scale): smooth it.
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            sheet->texture = shareTexture(t, r);
        } else {
            log("cannot make a texture of " + file + ": " + SDL_GetError());
        }
    }
    return sheet;
}

SheetPtr SdlSheetLoader::loadSheet(const std::string& imagePath, const std::string& atlasPath) {
    // The line break keeps the two paths apart in the key, and prefetch relies on it to find every
    // sheet made from one picture.
    const std::string key = imagePath + '\n' + atlasPath;
    if (auto it = cache_.find(key); it != cache_.end())
        if (SheetPtr s = it->second.lock()) return s;

    const std::string atlasFile = resolve(atlasPath);
    std::ifstream in(atlasFile, std::ios::binary);
    if (!in) {
        log("cannot open atlas " + atlasFile);
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<Atlas> atlas = Atlas::parse(text.str(), error);
    if (!atlas) {
        log("bad atlas " + atlasFile + ": " + error);
        return nullptr;
    }

    const std::string imageFile = resolve(imagePath);
    SurfacePtr picture = decode(imageFile);
    if (!picture) {
        log("cannot read sheet picture " + imageFile);
        return nullptr;
    }
    // A size that disagrees is only logged; the frame check below decides whether the sheet is
    // refused. An atlas with no sheet width skips this test.
    if (atlas->sheetWidth() > 0 && (atlas->sheetWidth() != picture->w || atlas->sheetHeight() != picture->h)) {
        log("atlas " + atlasFile + " is for a " + std::to_string(atlas->sheetWidth()) + "x" +
            std::to_string(atlas->sheetHeight()) + " sheet, but " + imageFile + " is " + std::to_string(picture->w) +
            "x" + std::to_string(picture->h));
    }
    // The packer cut a few frames one pixel too wide; the renderer clamps those. A frame any
    // further out means the picture and its table do not belong together.
    for (int f = 1; f <= atlas->frameCount(); ++f) {
        const FrameRect& r = atlas->frame(f);
        if (r.x + r.width > picture->w + 1 || r.y + r.height > picture->h + 1) {
            log("bad atlas " + atlasFile + ": frame \"" + atlas->frameName(f) + "\" lies outside " + imageFile);
            return nullptr;
        }
    }
    SheetPtr sheet = make(imageFile, std::move(*atlas), std::move(picture));
    // Stored as a weak reference, and only on success, so a failed load is tried afresh next time.
    cache_[key] = sheet;
    return sheet;
}

SheetPtr SdlSheetLoader::loadImage(const std::string& imagePath) {
    const std::string key = imagePath;
    if (auto it = cache_.find(key); it != cache_.end())
        if (SheetPtr s = it->second.lock()) return s;
    const std::string file = resolve(imagePath);
    SurfacePtr picture = decode(file);
    if (!picture) {
        log("cannot read picture " + file);
        return nullptr;
    }
    // The picture's size is read here, before the picture is moved into make.
    Atlas atlas = Atlas::single(fs::path(imagePath).stem().string(), picture->w, picture->h);
    SheetPtr sheet = make(file, std::move(atlas), std::move(picture));
    cache_[key] = sheet;
    return sheet;
}

void SdlSheetLoader::prefetch(const std::vector<std::string>& imagePaths) {
    for (const std::string& path : imagePaths) {
        const std::string file = resolve(path);
        // One decode per file is enough: a second request while the first waits to be collected
        // adds nothing.
        if (pending_.count(file)) continue;
        // A sheet someone still holds loads from the cache: decoding it again would be waste.
        bool held = false;
        // Cache keys are either the picture's path alone, from loadImage, or that path, a line
        // break and the atlas path, from loadSheet. Both forms count as held.
        for (const auto& [key, sheet] : cache_)
            if ((key == path || key.rfind(path + '\n', 0) == 0) && !sheet.expired()) held = true;
        if (held) continue;
        // The thread gets its own copy of the file name and touches no member of the loader, so
        // the maps need no lock.
        pending_.emplace(file, std::async(std::launch::async, [file] {
            SurfacePtr picture(IMG_Load(file.c_str()));
            // The error text is per thread in SDL: log it here, where it is set, then let go of
            // the thread's SDL storage (SDL frees it by itself only for threads it started).
            if (!picture) log("cannot decode " + file + ": " + IMG_GetError());
            SDL_TLSCleanup();
            return picture;
        }));
    }
}

SurfacePtr SdlSheetLoader::decode(const std::string& file) {
    if (auto it = pending_.find(file); it != pending_.end()) {
        // Waits if the thread is still decoding. A future yields its result only once, so the
        // entry is erased, and a later load of the same file decodes again. A failed prefetch
        // gives null here without a second try.
        SurfacePtr picture = it->second.get();
        pending_.erase(it);
        return picture;
    }
    SurfacePtr picture(IMG_Load(file.c_str()));
    if (!picture) log("cannot decode " + file + ": " + IMG_GetError());
    return picture;
}

}  // namespace qh
