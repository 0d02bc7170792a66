#pragma once
// Draws the display tree through SDL_RenderGeometry. Every object is turned into triangles with
// its full transform (nested groups, rotation under non-uniform scale), its tint and its alpha
// multiplied down the tree as vertex colours. Consecutive objects that use the same texture (the
// sprites of one sheet, a run of plain shapes) go to SDL in one call; a change of texture or of
// clip flushes the batch.
//
// The letter-box: the 960 x 640 content area is scaled into the window and the whole stage is
// drawn with that transform, objects in the bands included (the game stretches its backgrounds
// into them). What no object covers shows the bands' own calm gradient rather than black.
//
// Masks: an image with a mask is cut once, on the CPU, into a texture of its own (kept while the
// image, its frame, its size and its mask stay the same), so masked terrain costs one quad a
// frame like any other image. The mask is laid in the image's own units: its centre on the
// image's origin (its x, y) moved by the mask's x, y, its pixels scaled by the mask's xScale and
// yScale; white lets the image through, black hides it, and so does everything outside the mask.
// Only images are cut by masks; a mask on any other object is ignored.
//
// A cut image is mostly transparent (the terrain keeps about a tenth of the screen). On an
// accelerated renderer it is drawn as the runs of 32 x 32 texel tiles that hold anything visible,
// so the rasteriser never blends the empty rest, which would leave every pixel as it was anyway.
// The software renderer keeps the one quad: it draws axis-aligned quads as rectangles rounded on
// their own, and neighbouring runs could then part by a pixel at a scale that is not whole.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/Display.h"
#include "engine/core/Letterbox.h"
#include "engine/sdl/SdlSheets.h"
#include "engine/sdl/SdlText.h"

namespace qh {

class SdlRenderer {
public:
    // The bands: a quiet slate, lighter at the top.
    static constexpr SDL_Color kBandTop{46, 52, 60, 255};
    static constexpr SDL_Color kBandBottom{22, 25, 30, 255};

    struct Stats {
        int drawCalls = 0;   // SDL_RenderGeometry calls
        int triangles = 0;
        int objects = 0;     // leaves drawn (not culled, not hidden)
        int masksBuilt = 0;  // masked textures composed in this frame
    };

    SdlRenderer(RendererRef renderer, SdlText& text);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // One frame: the bands, then the stage in the letter-box. Sizes come from the renderer's real
    // output in pixels, so a high-DPI window is drawn sharp.
    void drawFrame(Node& stage, const Letterbox& lb);
    // A tree with a given transform to output pixels, without clearing (benchmarks, previews).
    void drawTree(Node& root, const Affine& toPixels, double textScale = 1);

    const Stats& stats() const { return stats_; }
    // Masked images as their visible runs (the default on an accelerated renderer) or as one
    // quad: for comparing the two pictures, which must be the same.
    void setMaskedRuns(bool on) { runsOff_ = !on; }
    size_t maskedTextures() const { return masked_.size(); }
    SDL_Renderer* sdl() const { return renderer_.get(); }

private:
    using Pt = SDL_FPoint;
    // Texels [x0, x1) x [y0, y1) of a masked texture that may show something.
    struct TexelRun {
        int x0, y0, x1, y1;
    };
    struct Masked {
        std::weak_ptr<Node> node;
        std::weak_ptr<const Sheet> sheet, maskSheet;
        int frame = 0;
        MaskSpec cut;
        double w = 0, h = 0;
        TexturePtr texture;
        int texW = 0, texH = 0;
        std::vector<TexelRun> runs;  // where the texture is not wholly transparent
        int64_t lastUsed = 0;
    };

    void begin();
    void finish();
    void visit(Node& n, const Affine& parent, double alpha);
    void drawImage(const Image& img, const Affine& m, double alpha);
    void drawSprite(const Sprite& s, const Affine& m, double alpha);
    void drawShape(const Shape& s, const Affine& m, double alpha);
    void drawText(const Text& t, const Affine& m, double alpha);
    void frameQuad(const Sheet& sheet, int frame, double w, double h, const Node& n, const Affine& m, Color tint,
                   double alpha);
    const Masked* maskedTexture(const Image& img);
    static std::vector<TexelRun> visibleRuns(const SDL_Surface& cut);

    // Batching.
    bool onScreen(const Affine& m, double x0, double y0, double x1, double y1) const;
    void use(SDL_Texture* t);
    void quad(SDL_Texture* t, const Affine& m, double x0, double y0, double x1, double y1, float u0, float v0,
              float u1, float v1, SDL_Color c);
    void fan(const Affine& m, Pt centre, const std::vector<Pt>& rim, SDL_Color c);
    void ring(const Affine& m, const std::vector<Pt>& outer, const std::vector<Pt>& inner, SDL_Color c);
    void flush();
    void setClip(const std::optional<SDL_Rect>& clip);

    RendererRef renderer_;
    bool software_ = false;  // SDL's software renderer: masked images stay one quad
    bool runsOff_ = false;
    SdlText& text_;
    int outW_ = 0, outH_ = 0;
    double textScale_ = 1;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    std::optional<SDL_Rect> clip_;
    Stats stats_;
    int64_t frame_ = 0;
    std::unordered_map<const Node*, Masked> masked_;
    std::vector<Pt> scratchA_, scratchB_;
};

}  // namespace qh
