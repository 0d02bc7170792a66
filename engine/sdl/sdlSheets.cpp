#include "engine/sdl/sdlSheets.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/sdl/shapeAtlas.h"
#include "services/files/atomicFile.h"

namespace qh {

namespace fs = std::filesystem;

RendererRef makeRendererRef(SDL_Renderer* r) {
    return RendererRef(r, [](SDL_Renderer* p) {
        if (p) SDL_DestroyRenderer(p);
    });
}

std::shared_ptr<SDL_Texture> shareTexture(SDL_Texture* t, const RendererRef& renderer) {
    std::weak_ptr<SDL_Renderer> owner = renderer;
    return std::shared_ptr<SDL_Texture>(t, [owner](SDL_Texture* p) {
        if (p && !owner.expired()) SDL_DestroyTexture(p);
    });
}

namespace {

// The game's biggest sheet is under a megabyte; a picture file far past that is none of ours.
constexpr size_t kMaxPictureBytes = size_t{64} << 20;

// Read through the same bounded, regular-files-only reader as the state files, then decoded
// from memory, so no picture is ever opened by name by the image library itself. Nothing, with
// the reason in `why`, when it gives nothing (taken on the thread that decoded: SDL's error text
// is per thread).
SurfacePtr readPicture(const std::string& file, std::string& why) {
    const auto bytes = readRegularFile(file, kMaxPictureBytes, why);
    if (!bytes) return nullptr;
    SDL_RWops* in = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    SurfacePtr picture(in ? IMG_Load_RW(in, 1) : nullptr);
    if (!picture) why = "cannot decode " + file + ": " + IMG_GetError();
    return picture;
}

}  // namespace

SurfacePtr loadRgba(const std::string& file) {
    std::string why;
    SurfacePtr raw = readPicture(file, why);
    if (!raw) {
        log("cannot read picture: " + why);
        return nullptr;
    }
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) log("cannot convert picture " + file + ": " + SDL_GetError());
    return rgba;
}

SdlSheetLoader::SdlSheetLoader(std::string resourceDir, RendererRef renderer)
    : dir_(std::move(resourceDir)), renderer_(renderer) {}

void SdlSheetLoader::setRenderer(RendererRef renderer) {
    renderer_ = renderer;
    cache_.clear();
}

std::string SdlSheetLoader::resolve(const std::string& path) const {
    fs::path p(path);
    if (p.is_absolute() || dir_.empty()) return p.string();
    return (fs::path(dir_) / p).string();
}

namespace {

// Smaller frames could not cover a screen. Checking is cheap: a sprite's first transparent texel
// (usually in its first row) ends it.
constexpr int kSolidMinTexels = 64 * 64;

// Every texel of the rectangle opaque? Pictures without alpha are; 32-bit ones are read; any
// other kind counts as not known to be opaque.
// The box of texels of [x0, x1) x [y0, y1) with any alpha, from (x0, y0).
FrameRect showingRect(const SDL_Surface& s, int x0, int y0, int x1, int y1) {
    const SDL_PixelFormat* f = s.format;
    if (!f->Amask || f->BytesPerPixel != 4) return FrameRect{0, 0, x1 - x0, y1 - y0};
    const int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0), cx1 = std::min(x1, s.w), cy1 = std::min(y1, s.h);
    int bx0 = cx1, by0 = cy1, bx1 = cx0 - 1, by1 = cy0 - 1;
    for (int y = cy0; y < cy1; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
        for (int x = cx0; x < cx1; ++x)
            if (row[x] & f->Amask) {
                bx0 = std::min(bx0, x);
                bx1 = std::max(bx1, x);
                by0 = std::min(by0, y);
                by1 = std::max(by1, y);
            }
    }
    if (bx1 < bx0) return FrameRect{};
    return FrameRect{bx0 - x0, by0 - y0, bx1 - bx0 + 1, by1 - by0 + 1};
}

bool opaqueRect(const SDL_Surface& s, int x0, int y0, int x1, int y1) {
    const SDL_PixelFormat* f = s.format;
    if (!f->Amask) return true;
    if (f->BytesPerPixel != 4) return false;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, s.w);
    y1 = std::min(y1, s.h);
    if (x1 <= x0 || y1 <= y0) return false;
    for (int y = y0; y < y1; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
        for (int x = x0; x < x1; ++x)
            if ((row[x] & f->Amask) != f->Amask) return false;
    }
    return true;
}

bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// On an accelerated renderer a sheet's texture is twice the picture's height, with the shape
// strip below it, so the shapes drawn among the sheet's sprites join their batches. Only for a
// picture whose height is a power of two: then a texel row's place in the taller texture is as
// exact in floating point as it was, and sprites sample the very same values. The picture's last
// row is repeated just below it, which is what the edge clamp gave smooth scaling before.
SDL_Texture* withShapeStrip(SDL_Renderer* r, const SDL_Surface& picture, Sheet& sheet) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return nullptr;
    const int w = picture.w, h = picture.h;
    if (!powerOfTwo(h) || w < shapes::kStripW || h < shapes::kStripH + 4) return nullptr;
    if ((info.max_texture_height > 0 && 2 * h > info.max_texture_height)) return nullptr;
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(&picture), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return nullptr;
    const int stripRows = 4 + shapes::kStripH;
    SurfacePtr strip(SDL_CreateRGBSurfaceWithFormat(0, w, stripRows, 32, SDL_PIXELFORMAT_RGBA32));
    if (!strip) return nullptr;
    auto* dst = static_cast<Uint8*>(strip->pixels);
    std::fill(dst, dst + static_cast<size_t>(strip->pitch) * stripRows, Uint8{0});
    const auto* last = static_cast<const Uint8*>(rgba->pixels) + (h - 1) * rgba->pitch;
    for (int row = 0; row < 2; ++row) std::copy(last, last + w * 4, dst + row * strip->pitch);
    shapes::paint(*strip, 0, 4, false);
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, 2 * h);
    if (!t) return nullptr;
    const SDL_Rect top{0, 0, w, h}, below{0, h, w, stripRows};
    if (SDL_UpdateTexture(t, &top, rgba->pixels, rgba->pitch) != 0 ||
        SDL_UpdateTexture(t, &below, strip->pixels, strip->pitch) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    sheet.textureWidth = w;
    sheet.textureHeight = 2 * h;
    sheet.shapesRow = h + 4;
    return t;
}

}  // namespace

SheetPtr SdlSheetLoader::make(const std::string& file, Atlas atlas, SurfacePtr picture) {
    auto sheet = std::make_shared<Sheet>();
    sheet->path = file;
    sheet->atlas = std::move(atlas);
    sheet->pixelWidth = picture->w;
    sheet->pixelHeight = picture->h;
    sheet->solid.assign(static_cast<size_t>(sheet->atlas.frameCount()) + 1, false);
    sheet->shows.assign(static_cast<size_t>(sheet->atlas.frameCount()) + 1, FrameRect{});
    if (SDL_LockSurface(picture.get()) == 0) {
        for (int f = 1; f <= sheet->atlas.frameCount(); ++f) {
            const FrameRect& r = sheet->atlas.frame(f);
            if (r.width * r.height >= kSolidMinTexels) {
                sheet->solid[static_cast<size_t>(f)] = opaqueRect(*picture, r.x, r.y, r.x + r.width, r.y + r.height);
                if (!sheet->solid[static_cast<size_t>(f)])
                    sheet->shows[static_cast<size_t>(f)] = showingRect(*picture, r.x, r.y, r.x + r.width, r.y + r.height);
            }
        }
        SDL_UnlockSurface(picture.get());
    }
    if (RendererRef r = renderer_.lock()) {
        SDL_Texture* t = strips_ ? withShapeStrip(r.get(), *picture, *sheet) : nullptr;
        if (!t) t = SDL_CreateTextureFromSurface(r.get(), picture.get());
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
    const std::string key = imagePath + '\n' + atlasPath;
    if (auto it = cache_.find(key); it != cache_.end())
        if (SheetPtr s = it->second.lock()) return s;

    const std::string atlasFile = resolve(atlasPath);
    std::string why;
    const auto text = readRegularFile(atlasFile, kMaxStateFileBytes, why);  // never a FIFO or a device
    if (!text) {
        log("cannot open atlas " + atlasFile + ": " + why);
        return nullptr;
    }
    std::string error;
    std::optional<Atlas> atlas = Atlas::parse(*text, error);
    if (!atlas) {
        log("bad atlas " + atlasFile + ": " + error);
        return nullptr;
    }

    const std::string imageFile = resolve(imagePath);
    SurfacePtr picture = decode(imageFile, why);
    if (!picture) {
        log("cannot read sheet picture: " + why);
        return nullptr;
    }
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
    cache_[key] = sheet;
    return sheet;
}

SheetPtr SdlSheetLoader::loadImage(const std::string& imagePath) {
    const std::string key = imagePath;
    if (auto it = cache_.find(key); it != cache_.end())
        if (SheetPtr s = it->second.lock()) return s;
    const std::string file = resolve(imagePath);
    std::string why;
    SurfacePtr picture = decode(file, why);
    if (!picture) {
        log("cannot read picture: " + why);
        return nullptr;
    }
    Atlas atlas = Atlas::single(fs::path(imagePath).stem().string(), picture->w, picture->h);
    SheetPtr sheet = make(file, std::move(atlas), std::move(picture));
    cache_[key] = sheet;
    return sheet;
}

void SdlSheetLoader::prefetch(const std::vector<std::string>& imagePaths) {
    for (const std::string& path : imagePaths) {
        const std::string file = resolve(path);
        if (pending_.count(file)) continue;
        // A sheet someone still holds loads from the cache: decoding it again would be waste.
        bool held = false;
        for (const auto& [key, sheet] : cache_)
            if ((key == path || key.rfind(path + '\n', 0) == 0) && !sheet.expired()) held = true;
        if (held) continue;
        std::string why;
        if (!regularOrAbsent(file, why)) continue;  // decode() says so when it is loaded
        pending_.emplace(file, std::async(std::launch::async, [file] {
            // The error text is per thread in SDL: it is taken here, where it is set; then the
            // thread's SDL storage goes (SDL frees it by itself only for threads it started).
            Decoded picture;
            picture.surface = readPicture(file, picture.why);
            SDL_TLSCleanup();
            return picture;
        }));
    }
}

bool SdlSheetLoader::prefetchDone(const std::string& imagePath) {
    const auto it = pending_.find(resolve(imagePath));
    return it == pending_.end() || it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

SurfacePtr SdlSheetLoader::decode(const std::string& file, std::string& why) {
    if (auto it = pending_.find(file); it != pending_.end()) {
        Decoded picture = it->second.get();
        pending_.erase(it);
        why = std::move(picture.why);
        return std::move(picture.surface);
    }
    return readPicture(file, why);
}

}  // namespace qh
