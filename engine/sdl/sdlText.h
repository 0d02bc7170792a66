#pragma once
// Text through SDL_ttf. The game names fonts the way the phone did ("Lavanderia-Sturdy",
// "Cambria Italic", "system"); they map to the files bundled in fonts/, with DejaVu from the
// system as the fallback when a file is missing.
//
// Measuring and drawing share one layout (word wrap at the box width, '\n' breaks, alignment
// inside the box), so what hit-testing thinks a text covers is what the player sees. A laid-out
// text is rendered once, white, into a texture; the renderer tints it with the node's colour
// through vertex colours, so a colour change never renders again. Textures are kept
// least-recently-used within a pixel budget: a score that changes every frame makes a few
// textures a second and pushes out only the oldest.

#include <SDL.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/display.h"
#include "engine/sdl/sdlSheets.h"

typedef struct _TTF_Font TTF_Font;

namespace qh {

class SdlText final : public TextMetrics {
public:
    struct Line {
        std::string text;
        double x = 0;      // left edge inside the layout box, after alignment
        double width = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        double width = 0, height = 0;  // the box: boxWidth when given, else the widest line
        double lineSkip = 0;
    };
    struct Rendered {
        SDL_Texture* texture = nullptr;
        double width = 0, height = 0;  // in the text's own units, to draw the texture into
    };

    // fontDir holds the bundled fonts; systemFontDir is where DejaVu lives on this machine.
    explicit SdlText(std::string fontDir, std::string systemFontDir = "/usr/share/fonts/truetype/dejavu");
    ~SdlText() override;
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    void setRenderer(RendererRef renderer);

    void measure(const std::string& font, double size, const std::string& text, double boxWidth, double& w,
                 double& h) const override;
    // Null when the font cannot be opened at all (then measure() falls back to rough metrics).
    const Layout* layout(const std::string& font, double size, const std::string& text, double boxWidth,
                         TextAlign align) const;
    // The layout rendered at pixelScale pixels per unit; nothing for empty text or without a
    // renderer. The texture stays valid until endFrame(), even if the cache lets it go sooner,
    // because the renderer may still hold a quad of it in its batch.
    std::optional<Rendered> render(const std::string& font, double size, const std::string& text, double boxWidth,
                                   TextAlign align, double pixelScale);

    void endFrame() { released_.clear(); }

    // The file a font name is drawn with ("" when even the fallback is missing).
    std::string fontFile(const std::string& name) const;

    size_t texturePixels() const { return texturePixels_; }
    size_t textureCount() const { return textures_.size(); }
    void setTextureBudget(size_t pixels) { budget_ = pixels; }

private:
    TTF_Font* font(const std::string& name, int pointSize) const;
    Layout build(TTF_Font* f, const std::string& text, double boxWidth, TextAlign align) const;

    struct TexEntry {
        std::string key;
        std::shared_ptr<SDL_Texture> texture;
        Rendered rendered;
        size_t pixels = 0;
    };

    bool ttf_ = false;
    std::string fontDir_, systemDir_;
    std::weak_ptr<SDL_Renderer> renderer_;
    size_t budget_ = 16u << 20;  // pixels: 64 MB of RGBA

    mutable std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // (file, point size)
    mutable std::map<std::string, std::string> files_;                 // name -> file, logged once
    mutable std::unordered_map<std::string, Layout> layouts_;
    mutable std::list<TexEntry> lru_;  // front = most recently used
    std::unordered_map<std::string, std::list<TexEntry>::iterator> textures_;
    size_t texturePixels_ = 0;
    std::vector<std::shared_ptr<SDL_Texture>> released_;  // evicted during this frame
};

}  // namespace qh
