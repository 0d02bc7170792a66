#pragma once
// Draws the display tree through SDL_RenderGeometry. Every object is turned into triangles with
// its full transform (nested groups, rotation under non-uniform scale), its tint and its alpha
// multiplied down the tree as vertex colours.
//
// Where the pixels go is the cost. Without a GPU worth the name (Mesa's CPU rasteriser, SDL's
// software renderer) every draw call, every small triangle and every covered pixel is paid for
// on the CPU, so the frame is built to send as little as gives the same picture:
//
// - Batches across the tree. Each object's triangles are held until the end of the frame and go
//   into the latest batch of the same texture and clip that no object drawn since overlaps on
//   screen (a grid of cells of 8 pixels or so remembers the last batch that touched each cell). Objects
//   that overlap stay in tree order; objects that do not overlap cannot change each other's
//   pixels, whichever goes first. So the sprites of one sheet go out in a handful of calls even
//   with shapes and other sheets between them. An object that joins the latest batch needs no
//   look at the grid (nothing was drawn after that batch), and the grid learns the latest batch's
//   objects only when another object asks it, so a run of one sheet's sprites costs it nothing.
// - Shapes from a texture. On an accelerated renderer the plain fills sample one white texel of
//   a shape atlas made at the first frame (white times the vertex colour is the colour itself,
//   so they join batches without changing a pixel), and a rounded rectangle is nine quads whose
//   corners come from antialiased discs of the atlas: a row of slots is a few textured quads
//   instead of fans of thin triangles that shade the middle of each square again and again. The
//   corners' edges are where the picture may differ from the old fans: by the antialiasing of
//   the arc, within a pixel of it.
// - Rounded fills in one quad. An upright rounded rectangle is drawn from a picture of it,
//   painted once for its size into rows of the same texture that nothing else uses, rather than as
//   the nine quads: a CPU rasteriser pays for every small triangle's edges. Its inside comes out
//   the fill colour exactly; its outline is antialiased (and smoothed where it does not sit on
//   whole pixels), so the picture may differ from the grid's there, within a pixel of it.
// - No smoothing where it changes nothing. A picture that lands upright, texel for pixel, on whole
//   pixels (the background, the terrain's runs, upright text) and a plain fill of one colour are
//   sampled nearest rather than bilinear: the same pixels, about half the rasteriser's work. So is
//   the picture of a rounded fill of whole pixels on whole pixels.
// - Only what shows. A large frame that is not wholly opaque is drawn over the box of its texels
//   that are not clear (known from its sheet's load), one clear texel round it: the texels keep
//   their pixels, the rest added nothing. The rasteriser interpolates from other corner points
//   then, so a texture coordinate may round the other way in its last bit: one level in a channel
//   at most, here and there.
// - Only what changed. On an accelerated renderer a whole frame (drawFrame) is drawn into a
//   picture kept from the frame before, then copied into the window. Each object sent adds a
//   hash of what it is (its texture, its points, colours and texture coordinates, its clip, how
//   it blends) to every 32-pixel tile its box touches, in drawing order; a tile whose hash is
//   the one of the frame before shows what it showed then, so only the changed tiles are cleared
//   and drawn again, clipped to a few rectangles round them. A texture SDL lets change in place
//   (streaming) counts as changed in every frame. The pixels of the changed tiles are the ones a
//   whole redraw gives there. The copy into the window costs about as much as one opaque layer,
//   so a frame in which more than half the tiles changed goes straight into the window instead.
//   SDL draws a target texture with its rows the other way up; the kept picture is drawn upside
//   down and turned back by the copy, so the rasteriser meets each triangle where it meets it
//   in the window (a float's last bit aside: a level or two in a channel, here and there).
// - Nothing when nothing changed. Every whole frame (drawFrame) hashes its tiles, on every
//   renderer: when no tile's hash moved and the output still shows the frame before, nothing is
//   drawn, copied or queued, and drawFrame says there is nothing to present. Of the pixels the
//   window system may lose (an expose), the platform tells the renderer (outputLost), and the
//   next frame puts the picture back: from the kept picture with one copy where there is one,
//   else drawn whole. SDL's software renderer draws into memory that keeps its pixels.
// - Nothing under an opaque picture. A fully opaque frame (checked when its sheet loads) that
//   covers the whole output, reading only its own texels, hides everything drawn before it: that
//   is let go, and the picture itself goes without blending, which gives the same pixels.
//
// The letter-box: the 960 x 640 content area is scaled into the window and the whole stage is
// drawn with that transform. A scene covers its whole screen (lb's ox, oy, whW, whH) with its
// backgrounds; where the window is larger than that screen (a scene on show when the window was
// resized keeps the screen it was laid out for, screenFit.h) the stage is clipped to it, so no
// actor, row or effect strays into the bands. The bands show the scene's own backdrop carried
// on past its edges, mirrored at each edge so that it meets itself without a seam, and every
// veil that covers the whole screen (a plain rectangle: a dialog's dimming, the pause shade)
// covers the bands too. What nothing covers shows the bands' calm gradient rather than black.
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
// their own, and neighbouring runs could then part by a pixel at a scale that is not whole. For
// the same reason it keeps its shapes as triangles.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/letterbox.h"
#include "engine/sdl/sdlSheets.h"
#include "engine/sdl/sdlText.h"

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
        int covered = 0;     // leaves left out under an opaque picture over the whole output
        double pixels = 0;   // area of every triangle sent, in output pixels: what the rasteriser fills
        double nearestPixels = 0;  // of them, sampled without smoothing (texel for pixel, or one colour)
        int tiles = 0;          // with a kept picture: its 32-pixel tiles,
        int redrawnTiles = 0;   // of them drawn again in this frame,
        int redrawRects = 0;    // in that many clip rectangles,
        double redrawPixels = 0;  // of that many pixels in all (overlaps counted twice)
        int keptMode = 0;       // 0: drawn straight into the window, 1: the kept picture drawn whole, 2: in part
        bool unchanged = false;  // the frame was the one the output shows: nothing drawn at all
    };
    // Each way of drawing less can be switched off, to draw the old way and compare the pictures.
    struct Ways {
        bool reorder = true;     // batches across the tree, not only of neighbours
        bool shapeAtlas = true;  // shapes from the shape atlas (accelerated renderers only)
        bool cover = true;       // nothing under an opaque picture over the whole output
        bool maskedRuns = true;  // masked images as their visible runs (accelerated renderers only)
        bool nearest = true;     // texel-for-pixel pictures and plain fills unsmoothed (accelerated only)
        bool roundedPictures = true;  // upright rounded fills as one quad of a picture of them (with shapeAtlas)
        bool trim = true;  // large pictures drawn only over the box of their texels that show (accelerated only)
        bool kept = true;  // a kept picture, only its changed tiles redrawn (accelerated only, drawFrame only)
        bool operator==(const Ways&) const = default;
    };

    SdlRenderer(RendererRef renderer, SdlText& text);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // One frame: the bands, then the stage in the letter-box. Sizes come from the renderer's real
    // output in pixels, so a high-DPI window is drawn sharp. False when every object is as it was
    // in the frame the output shows: then nothing was drawn, and there is nothing to present.
    // backdrop: the picture the scene lays under everything, carried into the bands.
    bool drawFrame(Node& stage, const Letterbox& lb, const Image* backdrop = nullptr);
    // A tree with a given transform to output pixels, without clearing (benchmarks, previews).
    void drawTree(Node& root, const Affine& toPixels, double textScale = 1);

    // Nothing kept is trusted: the next frame is drawn whole (after the renderer lost its targets).
    void redrawAll() {
        keptValid_ = false;
        outputLost_ = true;
    }
    // The output no longer shows the last frame (the window system lost it, or something else drew
    // there): the next frame puts it there again even if nothing changed, from the kept picture
    // when there is one.
    void outputLost() { outputLost_ = true; }

    // The rectangles that hold every changed tile (changed: cols x rows, row by row) of an output
    // of w x h pixels in tiles of tile pixels: runs of tiles, joined downwards where they line
    // up, then joined two by two where that adds least until at most maxRects are left.
    static std::vector<SDL_Rect> rectsOfTiles(const std::vector<char>& changed, int cols, int rows, int tile, int w,
                                              int h, size_t maxRects);

    const Stats& stats() const { return stats_; }
    void setWays(const Ways& w) { ways_ = w; }
    // Where the corners of rounded rectangles drawn from the atlas landed, in output pixels (the
    // only places the atlas may change a pixel): each frame's are added to the list while set.
    void setCornerLog(std::vector<SDL_Rect>* log) { cornerLog_ = log; }
    const Ways& ways() const { return ways_; }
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
    // The backdrop and its mirror images round it, as far as the output reaches (unclipped).
    void carryBackdrop(const Image& img, const Affine& m, double alpha);
    // A plain upright rectangle over the whole of the scene's screen: drawn over the whole output
    // (true), so the bands are dimmed with the scene; false when it is not one.
    bool carryVeil(const Shape& s, const Affine& m, double alpha);
    void frameQuad(const Sheet& sheet, int frame, double w, double h, const Node& n, const Affine& m, Color tint,
                   double alpha);
    const Masked* maskedTexture(const Image& img);
    static std::vector<TexelRun> visibleRuns(const SDL_Surface& cut);

    // Batching: each primitive is staged as one item, then committed to a batch.
    bool onScreen(const Affine& m, double x0, double y0, double x1, double y1) const;
    void quad(SDL_Texture* t, const Affine& m, double x0, double y0, double x1, double y1, float u0, float v0,
              float u1, float v1, SDL_Color c, bool cover = false, bool nearest = false);
    // Whether [x0, x1) x [y0, y1) lands upright on whole pixels with texelsW x texelsH texels, one
    // texel for each pixel: then smooth sampling reads each texel alone, as nearest sampling does.
    bool texelForPixel(const Affine& m, double x0, double y0, double x1, double y1, double texelsW,
                       double texelsH) const;
    bool unsmoothed() const { return ways_.nearest && !software_; }
    void fan(const Affine& m, Pt centre, const std::vector<Pt>& rim, SDL_Color c);
    void ring(const Affine& m, const std::vector<Pt>& outer, const std::vector<Pt>& inner, SDL_Color c);
    void roundedFill(const Affine& m, double x0, double y0, double x1, double y1, double r, SDL_Color c);
    void commit(SDL_Texture* t, bool cover, bool nearest = false);
    template <class F>
    void forCells(float minX, float minY, float maxX, float maxY, F&& f);  // each cell the box touches
    void markPending();  // the grid learns the items of the latest batch it does not know yet
    void submit();
    void drawBatch(size_t i, const SDL_Rect* area, int& clipNow);
    // The kept picture: made or resized and set as the target for this frame; false when it
    // cannot be (then the frame is drawn into the window as a whole).
    bool keepPicture();
    void startTiles();
    void noteItem(SDL_Texture* t, bool cover, bool nearest, float minX, float minY, float maxX, float maxY);
    uint64_t textureSerial(SDL_Texture* t);
    struct {
        SDL_Texture* texture = nullptr;
        uint64_t serial = 0;
    } serialOf_;  // the last texture asked about in this frame
    void planRedraw();  // from the tiles' hashes: the rectangles to draw again
    void setClip(const std::optional<SDL_Rect>& clip);
    bool atlasShapes() const { return ways_.shapeAtlas && !software_; }
    // Where shapes take their texels: a sheet's strip or the renderer's own page (texture null:
    // untextured triangles).
    struct ShapeSource {
        SDL_Texture* texture = nullptr;
        float invW = 0, invH = 0;  // 1 / the texture's size
        int row = 0;               // the strip's first texel row
        // Texel rows [freeTop, freeBottom) of the texture's full width hold nothing: rounded
        // rectangles are painted there as they are first drawn.
        int freeTop = 0, freeBottom = 0, width = 0;
        std::weak_ptr<void> owner;  // the sheet's texture, or the renderer of the own page
        SDL_FPoint white() const { return {4 * invW, (row + 4) * invH}; }  // the white block's middle
    };
    SDL_Texture* shapeTexture();  // the own page, made at the first use; null when it cannot be
    // A filled rounded rectangle upright on screen as one quad of a picture of it painted in the
    // free rows of src's texture; false when it cannot be (too large, no room left).
    bool roundedQuad(const ShapeSource& src, const Affine& m, double x0, double y0, double x1, double y1, double r,
                     SDL_Color c);
    // The rounded rectangles painted into one texture so far, packed in shelves.
    struct RoundedPictures {
        std::weak_ptr<void> owner;  // the sheet's texture, or the page's renderer
        int shelfX = 0, shelfY = 0, shelfH = 0;
        bool full = false;
        std::unordered_map<uint64_t, SDL_Rect> at;  // by size and radius: texels, margin included
    };
    // By texture, for every renderer: two that draw from one sheet (the benchmarks' checks do)
    // must find each other's pictures rather than paint over them.
    static std::unordered_map<SDL_Texture*, RoundedPictures>& roundedPictures();
    std::shared_ptr<int> pageOwner_ = std::make_shared<int>(0);  // the own page lives as long as this
    ShapeSource page();
    ShapeSource plainSource();  // for plain fills: the last sheet's strip, the own page, or none

    struct Batch {
        SDL_Texture* texture = nullptr;
        int clip = -1;  // into clips_; -1 = none
        bool opaque = false;  // drawn without blending
        bool nearest = false;  // sampled without smoothing
        int objects = 0;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box of its points on screen
        struct Item {
            int first, count;  // its indices
            float x0, y0, x1, y1;
        };
        std::vector<Item> items;  // so that a rectangle redrawn takes only what reaches into it
        std::vector<SDL_Vertex> verts;
        std::vector<int> indices;
    };

    RendererRef renderer_;
    bool software_ = false;  // SDL's software renderer: masked images stay one quad, shapes triangles
    Ways ways_;
    SdlText& text_;
    int outW_ = 0, outH_ = 0;
    double textScale_ = 1;
    std::vector<SDL_Vertex> itemVerts_;  // the primitive being staged, indices from 0
    std::vector<int> itemIndices_;
    std::vector<Batch> batches_;  // the first usedBatches_ are this frame's; the rest keep their memory
    size_t usedBatches_ = 0;
    std::vector<int> cells_;  // per 32-pixel cell: the latest batch that drew into it, or -1
    int cell_ = 8, cellCols_ = 0, cellRows_ = 0;
    int pendingBatch_ = -1;   // the batch whose items from pendingFrom_ on are not in cells_ yet
    size_t pendingFrom_ = 0;
    std::vector<std::optional<SDL_Rect>> clips_;
    int clipIndex_ = -1;
    std::optional<SDL_Rect> clip_;
    std::optional<SDL_Rect> screenClip_;  // the scene's screen, when the output reaches past it
    const Image* carried_ = nullptr;      // then the scene's backdrop, drawn on into the bands
    std::vector<SDL_Rect>* cornerLog_ = nullptr;
    ShapeSource strip_;  // of the last sheet drawn from in this frame that has one
    TexturePtr shapes_;
    bool shapesFailed_ = false;
    Stats stats_;
    int64_t frame_ = 0;
    std::unordered_map<const Node*, Masked> masked_;
    std::vector<Pt> scratchA_, scratchB_;

    bool hashing_ = false;     // this frame's tiles are hashed (a whole frame, drawFrame)
    bool keeping_ = false;     // and drawn into the kept picture (accelerated)
    bool outputLost_ = true;   // the output may not show the last frame drawn
    bool lastKeeping_ = false;
    int lastW_ = 0, lastH_ = 0;
    bool copyKept_ = false;    // this frame went into kept_, which the window is to show
    TexturePtr kept_;
    int keptW_ = 0, keptH_ = 0;
    bool keptValid_ = false;   // kept_ holds the last frame
    bool keptFailed_ = false;  // the renderer cannot make one: frames are drawn whole
    Ways keptWays_;            // the ways the last frame was drawn with
    int tileCols_ = 0, tileRows_ = 0, lastTileCols_ = 0;
    std::vector<uint64_t> tiles_, lastTiles_;
    std::vector<char> changedTiles_;
    std::vector<SDL_Rect> redraw_;
    std::vector<int> someIndices_;
};

}  // namespace qh
