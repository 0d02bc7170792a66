#pragma once
// Sprite sheets from disk: the frame table through Atlas::parse, the picture through SDL_image,
// and with a renderer attached a texture of it. Without a renderer the loader still hands out
// sheets with their frames (and no texture), so logic-only runs and tests look frames up exactly
// as the game on screen does.
//
// Sheets are cached by path, weakly: while anything holds a sheet, loading it again is free (a
// world switch that reloads the shop sheet costs nothing); once nobody does, it is gone.

#include <SDL.h>

#include <future>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/sheets.h"

namespace qh {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// A renderer that textures can outlive: SDL frees a renderer's textures with it, so a texture
// whose renderer is gone must not be destroyed a second time.
using RendererRef = std::shared_ptr<SDL_Renderer>;
RendererRef makeRendererRef(SDL_Renderer* r);  // owns r: SDL_DestroyRenderer when the last ref goes

// A texture held by a sheet (or a text cache) that knows whether its renderer still lives.
std::shared_ptr<SDL_Texture> shareTexture(SDL_Texture* t, const RendererRef& renderer);

// The picture of a file as RGBA32 pixels, or nothing (and a log line).
SurfacePtr loadRgba(const std::string& file);

// The sheet's texture, or nullptr when it has none (no renderer, or the picture failed).
inline SDL_Texture* textureOf(const Sheet& s) { return static_cast<SDL_Texture*>(s.texture.get()); }

class SdlSheetLoader final : public SheetLoader {
public:
    explicit SdlSheetLoader(std::string resourceDir, RendererRef renderer = nullptr);

    // Sheet::path is the file's full path, so the renderer can read the pixels again to cut a
    // mask into them.
    SheetPtr loadSheet(const std::string& imagePath, const std::string& atlasPath) override;
    // The frame is named after the file without its folder and extension: "terenmaska".
    SheetPtr loadImage(const std::string& imagePath) override;
    // Decodes each picture not already held on a thread of its own; PNG decoding is most of the
    // time a world takes to load, and the world's three or four sheets decode side by side.
    // Textures are still made on the calling thread, by the load that takes the picture.
    void prefetch(const std::vector<std::string>& imagePaths) override;
    bool prefetchDone(const std::string& imagePath) override;

    // Sheets loaded before a renderer was attached have no texture; the cache is dropped so the
    // next load makes one.
    void setRenderer(RendererRef renderer);
    // Textures with the renderer's shape strip below the picture (the default on accelerated
    // renderers), or of the picture alone: for comparing what is drawn either way.
    void setShapeStrips(bool on) { strips_ = on; }
    const std::string& resourceDir() const { return dir_; }
    // The renderer textures are made for, while it lives (nullptr without one).
    RendererRef renderer() const { return renderer_.lock(); }

private:
    std::string resolve(const std::string& path) const;
    SheetPtr make(const std::string& file, Atlas atlas, SurfacePtr picture);
    // The decoded picture of a resolved file: from a prefetch when one was started, else now.
    // The picture, or nothing with the reason in `why`.
    SurfacePtr decode(const std::string& file, std::string& why);
    struct Decoded {
        SurfacePtr surface;
        std::string why;
    };

    std::string dir_;
    bool strips_ = true;
    std::weak_ptr<SDL_Renderer> renderer_;
    std::unordered_map<std::string, std::weak_ptr<const Sheet>> cache_;
    // Pictures being decoded by prefetch, by resolved file; a load takes its entry out.
    std::unordered_map<std::string, std::future<Decoded>> pending_;
};

}  // namespace qh
