#include "engine/sdl/sdlRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <tuple>

#include "engine/core/log.h"
#include "engine/sdl/shapeAtlas.h"

namespace qh {

namespace {

constexpr size_t kMaxBatchVertices = 4 * 8192;
// Pixels per side of a cell of the batching grid, at least: fine enough that sprites a few pixels
// apart do not share a cell, coarse enough that a large window's grid stays small.
constexpr int kMinCell = 8;
constexpr int kMaxCellsAcross = 160;
// A pixel is drawn when its centre lies inside, so an object's pixels lie inside the box of its
// points; the software renderer may round a rectangle outwards by a pixel.
constexpr float kCellSlack = 1;

using shapes::kDiscs;
using shapes::kWhite;
constexpr int64_t kMaskKeepFrames = 90;  // a masked texture unused for 3 s is let go
constexpr int kMaxMaskSide = 4096;
constexpr int kMaskTile = 32;
// Linear filtering reads the texels next to where a pixel lands: a tile is empty only when these
// are transparent too.
constexpr int kMaskTileMargin = 2;
// The kept picture's tiles: small enough that a walking fox redraws little more than itself,
// large enough that the hashing per object stays cheap.
constexpr int kKeptTile = 32;
// Changed tiles are redrawn clipped to at most this many rectangles (each one is a pass over
// the batches that reach into it); more than half the tiles changed, and the frame is redrawn whole.
constexpr size_t kMaxRedrawRects = 8;
static_assert(sizeof(SDL_Vertex) == 20, "an SDL_Vertex is hashed as five 32-bit words");

// Textures are told apart by a number of their own rather than by address: a texture made where
// a freed one was must not pass for it. Shared by every renderer, so numbers never repeat.
std::atomic<uintptr_t> textureSerials{1};

SDL_Color vertexColor(Color c, double alpha) {
    const double a = std::clamp(alpha * c.a, 0.0, 255.0);
    return SDL_Color{c.r, c.g, c.b, static_cast<Uint8>(std::lround(a))};
}

// How many pixels one local unit covers on screen, at most: decides how round a curve must be.
double screenScale(const Affine& m) { return std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d)); }

int circleSegments(double screenRadius) {
    // Keeps the flat of each segment within about a third of a pixel of the true circle.
    return std::clamp(static_cast<int>(std::ceil(4 * std::sqrt(std::max(screenRadius, 0.0)))) + 8, 12, 256);
}

void circleOutline(std::vector<SDL_FPoint>& out, double cx, double cy, double r, int n) {
    out.clear();
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        out.push_back({static_cast<float>(cx + r * std::cos(t)), static_cast<float>(cy + r * std::sin(t))});
    }
}

// Clockwise on screen from the top-left corner's arc; r may be 0 (square corners, repeated points
// keep the count equal to that of a rounder outline, so two outlines pair up into a ring).
void roundedOutline(std::vector<SDL_FPoint>& out, double x0, double y0, double x1, double y1, double r,
                    int perCorner) {
    out.clear();
    const double cx[4] = {x0 + r, x1 - r, x1 - r, x0 + r};
    const double cy[4] = {y0 + r, y0 + r, y1 - r, y1 - r};
    for (int corner = 0; corner < 4; ++corner) {
        const double start = std::numbers::pi * (1.0 + 0.5 * corner);  // 180, 270, 360, 450 degrees
        for (int i = 0; i <= perCorner; ++i) {
            const double t = start + 0.5 * std::numbers::pi * i / perCorner;
            out.push_back({static_cast<float>(cx[corner] + r * std::cos(t)),
                           static_cast<float>(cy[corner] + r * std::sin(t))});
        }
    }
}

Uint8 lumaOf(const Uint8* p) { return static_cast<Uint8>((p[0] * 54 + p[1] * 183 + p[2] * 19) >> 8); }

// Bilinear sample of an RGBA32 picture inside [rx0, rx1) x [ry0, ry1); coordinates in pixels with
// pixel centres at .5. Outside the rectangle the edge pixel repeats.
void sampleClamped(const SDL_Surface& s, int rx0, int ry0, int rx1, int ry1, double x, double y, double out[4]) {
    x -= 0.5;
    y -= 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    const int xi0 = std::clamp(static_cast<int>(fx), rx0, rx1 - 1), xi1 = std::clamp(static_cast<int>(fx) + 1, rx0, rx1 - 1);
    const int yi0 = std::clamp(static_cast<int>(fy), ry0, ry1 - 1), yi1 = std::clamp(static_cast<int>(fy) + 1, ry0, ry1 - 1);
    auto px = [&](int xx, int yy) { return static_cast<const Uint8*>(s.pixels) + yy * s.pitch + xx * 4; };
    const Uint8 *p00 = px(xi0, yi0), *p10 = px(xi1, yi0), *p01 = px(xi0, yi1), *p11 = px(xi1, yi1);
    // Colours weighted by their alpha, so transparent neighbours do not darken the edge.
    const double w00 = (1 - tx) * (1 - ty) * p00[3], w10 = tx * (1 - ty) * p10[3];
    const double w01 = (1 - tx) * ty * p01[3], w11 = tx * ty * p11[3];
    const double wa = w00 + w10 + w01 + w11;
    for (int c = 0; c < 3; ++c)
        out[c] = wa > 0 ? (w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c]) / wa : 255;
    out[3] = wa;  // already the bilinear alpha: the weights sum to it
}

// Mask coverage 0..1 at a point in mask pixels; everything outside the mask hides.
double maskAt(const SDL_Surface& m, double x, double y) {
    x -= 0.5;
    y -= 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    auto cov = [&](int xx, int yy) -> double {
        if (xx < 0 || yy < 0 || xx >= m.w || yy >= m.h) return 0;
        const Uint8* p = static_cast<const Uint8*>(m.pixels) + yy * m.pitch + xx * 4;
        return lumaOf(p) * p[3] / (255.0 * 255.0);
    };
    const int xi = static_cast<int>(fx), yi = static_cast<int>(fy);
    return (1 - tx) * (1 - ty) * cov(xi, yi) + tx * (1 - ty) * cov(xi + 1, yi) + (1 - tx) * ty * cov(xi, yi + 1) +
           tx * ty * cov(xi + 1, yi + 1);
}

}  // namespace

SdlRenderer::SdlRenderer(RendererRef renderer, SdlText& text) : renderer_(std::move(renderer)), text_(text) {
    SDL_RendererInfo info{};
    software_ = !renderer_ || SDL_GetRendererInfo(renderer_.get(), &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE);
}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::begin() {
    stats_ = Stats{};
    ++frame_;
    SDL_GetRendererOutputSize(renderer_.get(), &outW_, &outH_);
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    clip_.reset();
    clips_.clear();
    clipIndex_ = -1;
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    usedBatches_ = 0;
    strip_ = ShapeSource{};
    cell_ = std::max(kMinCell, (outW_ + kMaxCellsAcross - 1) / kMaxCellsAcross);
    cellCols_ = std::max(1, (outW_ + cell_ - 1) / cell_);
    cellRows_ = std::max(1, (outH_ + cell_ - 1) / cell_);
    cells_.assign(static_cast<size_t>(cellCols_) * static_cast<size_t>(cellRows_), -1);
    pendingBatch_ = -1;
    pendingFrom_ = 0;
    serialOf_ = {};
}

void SdlRenderer::finish() {
    submit();
    if (copyKept_) {
        // The kept picture into the window, texel for pixel, turned the right way up.
        SDL_Renderer* r = renderer_.get();
        SDL_SetRenderTarget(r, nullptr);
        SDL_RenderCopyEx(r, kept_.get(), nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
        ++stats_.drawCalls;
    }
    copyKept_ = false;
    keeping_ = false;
    text_.endFrame();
    std::erase_if(roundedPictures(), [](const auto& kv) { return kv.second.owner.expired(); });
    std::erase_if(masked_, [this](const auto& kv) {
        return kv.second.node.expired() || frame_ - kv.second.lastUsed > kMaskKeepFrames;
    });
}

bool SdlRenderer::drawFrame(Node& stage, const Letterbox& lb, const Image* backdrop) {
    begin();
    // Nothing reaches SDL's queue before submit(): there it is known whether the frame is drawn at
    // all, and where it goes.
    hashing_ = true;
    keeping_ = ways_.kept && !software_ && !keptFailed_;
    startTiles();
    const Affine toPixels{lb.scale, 0, 0, lb.scale, lb.offsetX, lb.offsetY};
    // The scene's whole screen in output pixels; the bands are what the output has beyond it.
    double sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    toPixels.apply(lb.ox, lb.oy, sx0, sy0);
    toPixels.apply(lb.ox + lb.whW, lb.oy + lb.whH, sx1, sy1);
    const SDL_Rect screen{static_cast<int>(std::lround(sx0)), static_cast<int>(std::lround(sy0)),
                          static_cast<int>(std::lround(sx1) - std::lround(sx0)),
                          static_cast<int>(std::lround(sy1) - std::lround(sy0))};
    const bool bands = screen.x > 0 || screen.y > 0 || screen.x + screen.w < outW_ || screen.y + screen.h < outH_;
    screenClip_.reset();
    if (bands || lb.offsetX > 0.5 || lb.offsetY > 0.5) {
        // One soft vertical gradient over the whole window, for what the scene leaves bare.
        const float w = static_cast<float>(outW_), h = static_cast<float>(outH_);
        const ShapeSource src = plainSource();
        SDL_Texture* t = src.texture;
        const SDL_FPoint uv = src.white();
        itemVerts_ = {{{0, 0}, kBandTop, uv}, {{w, 0}, kBandTop, uv}, {{w, h}, kBandBottom, uv}, {{0, h}, kBandBottom, uv}};
        itemIndices_ = {0, 1, 2, 0, 2, 3};
        commit(t, false, t && unsmoothed());
    }
    if (bands) {
        carried_ = backdrop;
        screenClip_ = screen;
        setClip(screen);
    }
    textScale_ = lb.scale;
    visit(stage, toPixels, 1.0);
    if (bands) setClip(std::nullopt);
    screenClip_.reset();
    carried_ = nullptr;
    finish();
    hashing_ = false;
    return !stats_.unchanged;
}

void SdlRenderer::carryBackdrop(const Image& img, const Affine& m, double alpha) {
    if (!img.sheet || img.mask) return;
    const Sheet& sheet = *img.sheet;
    SDL_Texture* t = textureOf(sheet);
    const FrameRect& fr = sheet.atlas.frame(img.frame);
    const double w = img.width, h = img.height;
    if (!t || fr.width <= 0 || fr.height <= 0 || w <= 0 || h <= 0) return;
    const int pw = sheet.textureWidth > 0 ? sheet.textureWidth : sheet.pixelWidth;
    const int ph = sheet.textureHeight > 0 ? sheet.textureHeight : sheet.pixelHeight;
    // Half a texel in from the frame's edge, so smoothing never reads the next frame of the sheet.
    const float u0 = (fr.x + 0.5f) / pw, u1 = (fr.x + fr.width - 0.5f) / pw;
    const float v0 = (fr.y + 0.5f) / ph, v1 = (fr.y + fr.height - 0.5f) / ph;
    const double x0 = -img.anchorX * w, y0 = -img.anchorY * h;
    const SDL_Color c = vertexColor(img.fill, alpha);
    // Copy (i, j) of the picture lies i widths across and j heights down, turned over on each
    // axis where that count is odd: every copy meets its neighbour in the same texels.
    constexpr int kReach = 3;
    for (int j = -kReach; j <= kReach; ++j)
        for (int i = -kReach; i <= kReach; ++i) {
            const double ax = x0 + i * w, ay = y0 + j * h;
            if (!onScreen(m, ax, ay, ax + w, ay + h)) continue;
            const bool flipX = i % 2 != 0, flipY = j % 2 != 0;
            quad(t, m, ax, ay, ax + w, ay + h, flipX ? u1 : u0, flipY ? v1 : v0, flipX ? u0 : u1, flipY ? v0 : v1, c);
            ++stats_.objects;
        }
}

bool SdlRenderer::carryVeil(const Shape& s, const Affine& m, double alpha) {
    if (!screenClip_ || s.type() != NodeType::Rect || s.strokeWidth > 0 || std::abs(m.b) > 1e-9 ||
        std::abs(m.c) > 1e-9)
        return false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    m.apply(-s.anchorX * s.width, -s.anchorY * s.height, x0, y0);
    m.apply((1 - s.anchorX) * s.width, (1 - s.anchorY) * s.height, x1, y1);
    const SDL_Rect& sc = *screenClip_;
    if (std::min(x0, x1) > sc.x + 1 || std::min(y0, y1) > sc.y + 1 || std::max(x0, x1) < sc.x + sc.w - 1 ||
        std::max(y0, y1) < sc.y + sc.h - 1)
        return false;
    const SDL_Color fill = vertexColor(s.fill, alpha);
    if (fill.a == 0) return true;
    ++stats_.objects;
    const ShapeSource src = plainSource();
    const float pu = src.white().x, pv = src.white().y;
    const std::optional<SDL_Rect> saved = clip_;
    setClip(std::nullopt);
    quad(src.texture, Affine{}, 0, 0, outW_, outH_, pu, pv, pu, pv, fill, false, src.texture && unsmoothed());
    setClip(saved);
    return true;
}

void SdlRenderer::drawTree(Node& root, const Affine& toPixels, double textScale) {
    begin();
    textScale_ = textScale;
    visit(root, toPixels, 1.0);
    finish();
}

void SdlRenderer::visit(Node& n, const Affine& parent, double alpha) {
    if (!n.visible) return;
    const double a = alpha * std::clamp(n.alpha, 0.0, 1.0);
    if (a <= 0) return;
    const Affine m = parent * n.localTransform();
    switch (n.type()) {
        case NodeType::Group: {
            auto& g = static_cast<Group&>(n);
            const std::optional<SDL_Rect> saved = clip_;
            if (g.clip) {
                // Axis-aligned on screen: the game clips only unrotated panels (the scroll view).
                const ClipRect& c = *g.clip;
                double xs[4], ys[4];
                m.apply(c.x, c.y, xs[0], ys[0]);
                m.apply(c.x + c.w, c.y, xs[1], ys[1]);
                m.apply(c.x + c.w, c.y + c.h, xs[2], ys[2]);
                m.apply(c.x, c.y + c.h, xs[3], ys[3]);
                int x0 = static_cast<int>(std::floor(std::min({xs[0], xs[1], xs[2], xs[3]}) + 0.5));
                int y0 = static_cast<int>(std::floor(std::min({ys[0], ys[1], ys[2], ys[3]}) + 0.5));
                int x1 = static_cast<int>(std::floor(std::max({xs[0], xs[1], xs[2], xs[3]}) + 0.5));
                int y1 = static_cast<int>(std::floor(std::max({ys[0], ys[1], ys[2], ys[3]}) + 0.5));
                if (saved) {
                    x0 = std::max(x0, saved->x);
                    y0 = std::max(y0, saved->y);
                    x1 = std::min(x1, saved->x + saved->w);
                    y1 = std::min(y1, saved->y + saved->h);
                }
                if (x1 <= x0 || y1 <= y0) return;  // nothing of it can show
                setClip(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
            }
            // Index loop: the tree does not change while it is drawn, and this avoids a copy.
            for (int i = 0; i < g.numChildren(); ++i) visit(*g.child(i), m, a);
            if (g.clip) setClip(saved);
            break;
        }
        case NodeType::Image:
            if (&n == carried_ && screenClip_) {
                // Where it lies in the tree, so that what is drawn under it stays under it.
                const std::optional<SDL_Rect> saved = clip_;
                setClip(std::nullopt);
                carryBackdrop(static_cast<const Image&>(n), m, a);
                setClip(saved);
                break;
            }
            drawImage(static_cast<const Image&>(n), m, a);
            break;
        case NodeType::Sprite:
            drawSprite(static_cast<const Sprite&>(n), m, a);
            break;
        case NodeType::Rect:
        case NodeType::RoundedRect:
        case NodeType::Circle:
            drawShape(static_cast<const Shape&>(n), m, a);
            break;
        case NodeType::Text:
            drawText(static_cast<const Text&>(n), m, a);
            break;
    }
}

// --- leaves ---------------------------------------------------------------------------------

void SdlRenderer::frameQuad(const Sheet& sheet, int frame, double w, double h, const Node& n, const Affine& m,
                            Color tint, double alpha) {
    SDL_Texture* t = textureOf(sheet);
    const FrameRect& fr = sheet.atlas.frame(frame);
    if (!t || fr.width <= 0 || fr.height <= 0 || w <= 0 || h <= 0) return;
    const double x0 = -n.anchorX * w, y0 = -n.anchorY * h;
    if (!onScreen(m, x0, y0, x0 + w, y0 + h)) return;
    // A frame that reaches a pixel past the picture's edge is read up to the edge.
    const int sx1 = std::min(fr.x + fr.width, sheet.pixelWidth), sy1 = std::min(fr.y + fr.height, sheet.pixelHeight);
    const int pw = sheet.textureWidth > 0 ? sheet.textureWidth : sheet.pixelWidth;
    const int ph = sheet.textureHeight > 0 ? sheet.textureHeight : sheet.pixelHeight;
    if (sx1 <= fr.x || sy1 <= fr.y) return;
    ++stats_.objects;
    const SDL_Color c = vertexColor(tint, alpha);
    // Covers the whole output with opaque texels only? Upright, no clip, every pixel centre of
    // the output half a texel or more inside the frame, so smooth scaling reads nothing else.
    bool cover = false;
    if (ways_.cover && !clip_ && c.a == 255 && m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 &&
        static_cast<size_t>(frame) < sheet.solid.size() && sheet.solid[static_cast<size_t>(frame)]) {
        const double tpx = (sx1 - fr.x) / (w * m.a), tpy = (sy1 - fr.y) / (h * m.d);  // texels per pixel
        const double left = (0.5 - (m.a * x0 + m.tx)) * tpx, right = (outW_ - 0.5 - (m.a * x0 + m.tx)) * tpx;
        const double top = (0.5 - (m.d * y0 + m.ty)) * tpy, bottom = (outH_ - 0.5 - (m.d * y0 + m.ty)) * tpy;
        cover = left >= 0.5 && top >= 0.5 && right <= (sx1 - fr.x) - 0.5 && bottom <= (sy1 - fr.y) - 0.5;
    }
    const bool nearest = unsmoothed() && texelForPixel(m, x0, y0, x0 + w, y0 + h, sx1 - fr.x, sy1 - fr.y);
    // Only the box of texels that show, and one clear texel round it (smooth sampling at the box's
    // edge reads it): what lies outside adds nothing to any pixel, with the same mapping of texels.
    int tx0 = 0, ty0 = 0, tx1 = sx1 - fr.x, ty1 = sy1 - fr.y;
    if (ways_.trim && !software_ && !cover && static_cast<size_t>(frame) < sheet.shows.size()) {
        const FrameRect& s = sheet.shows[static_cast<size_t>(frame)];
        if (s.width > 0 && s.height > 0) {
            tx0 = std::max(tx0, s.x - 1);
            ty0 = std::max(ty0, s.y - 1);
            tx1 = std::min(tx1, s.x + s.width + 1);
            ty1 = std::min(ty1, s.y + s.height + 1);
        }
    }
    const double lx = w / (sx1 - fr.x), ly = h / (sy1 - fr.y);  // local units per texel
    quad(t, m, x0 + tx0 * lx, y0 + ty0 * ly, x0 + tx1 * lx, y0 + ty1 * ly, static_cast<float>(fr.x + tx0) / pw,
         static_cast<float>(fr.y + ty0) / ph, static_cast<float>(fr.x + tx1) / pw, static_cast<float>(fr.y + ty1) / ph, c,
         cover, nearest);
    // Shapes that follow take their texels from this sheet's strip, to join its batch.
    if (sheet.shapesRow >= 0)
        strip_ = ShapeSource{t, 1.0f / pw, 1.0f / ph, sheet.shapesRow, sheet.shapesRow + shapes::kStripH + 2, ph, pw,
                             sheet.texture};
}

void SdlRenderer::drawImage(const Image& img, const Affine& m, double alpha) {
    if (!img.sheet) return;
    if (img.mask && img.mask->image) {
        const Masked* cut = maskedTexture(img);
        SDL_Texture* t = cut ? cut->texture.get() : nullptr;
        if (!t) return;  // a mask that cannot be cut hides its image: better than covering all
        const double x0 = -img.anchorX * img.width, y0 = -img.anchorY * img.height;
        if (!onScreen(m, x0, y0, x0 + img.width, y0 + img.height)) return;
        ++stats_.objects;
        const SDL_Color c = vertexColor(img.fill, alpha);
        // Runs only where their edges are sure to meet without a crack: upright on screen.
        const bool upright = std::abs(m.b) < 1e-12 && std::abs(m.c) < 1e-12;
        if (software_ || !ways_.maskedRuns || !upright || cut->texW <= 0 || cut->texH <= 0) {
            quad(t, m, x0, y0, x0 + img.width, y0 + img.height, 0, 0, 1, 1, c, false,
                 unsmoothed() && texelForPixel(m, x0, y0, x0 + img.width, y0 + img.height, cut->texW, cut->texH));
            return;
        }
        const double sx = img.width / cut->texW, sy = img.height / cut->texH;
        const float tw = static_cast<float>(cut->texW), th = static_cast<float>(cut->texH);
        for (const TexelRun& r : cut->runs) {
            const double rx0 = x0 + r.x0 * sx, ry0 = y0 + r.y0 * sy, rx1 = x0 + r.x1 * sx, ry1 = y0 + r.y1 * sy;
            quad(t, m, rx0, ry0, rx1, ry1, static_cast<float>(r.x0) / tw, static_cast<float>(r.y0) / th,
                 static_cast<float>(r.x1) / tw, static_cast<float>(r.y1) / th, c, false,
                 unsmoothed() && texelForPixel(m, rx0, ry0, rx1, ry1, r.x1 - r.x0, r.y1 - r.y0));
        }
        return;
    }
    frameQuad(*img.sheet, img.frame, img.width, img.height, img, m, img.fill, alpha);
}

void SdlRenderer::drawSprite(const Sprite& s, const Affine& m, double alpha) {
    if (!s.sheet) return;
    const int f = s.frame();
    const FrameRect& fr = s.sheet->atlas.frame(f);
    frameQuad(*s.sheet, f, fr.width, fr.height, s, m, s.fill, alpha);
}

void SdlRenderer::drawShape(const Shape& s, const Affine& m, double alpha) {
    const bool circle = s.type() == NodeType::Circle;
    const double w = circle ? 2 * s.radius : s.width, h = circle ? 2 * s.radius : s.height;
    if (w <= 0 || h <= 0) return;
    const double x0 = -s.anchorX * w, y0 = -s.anchorY * h, x1 = x0 + w, y1 = y0 + h;
    const double hs = s.strokeWidth > 0 ? s.strokeWidth / 2 : 0;
    if (!onScreen(m, x0 - hs, y0 - hs, x1 + hs, y1 + hs)) return;
    ++stats_.objects;
    if (carryVeil(s, m, alpha)) return;
    const SDL_Color fill = vertexColor(s.fill, alpha);
    const SDL_Color stroke = vertexColor(s.stroke, alpha);
    const bool hasFill = fill.a > 0, hasStroke = hs > 0 && stroke.a > 0;
    const double px = screenScale(m);
    auto& outer = scratchA_;
    auto& inner = scratchB_;

    const ShapeSource src = plainSource();
    SDL_Texture* plain = src.texture;
    const float pu = src.white().x, pv = src.white().y;
    // One colour read from the middle of the white block: smoothing has nothing to mix.
    const bool flat = plain && unsmoothed();
    if (s.type() == NodeType::Rect) {
        if (hasFill) quad(plain, m, x0, y0, x1, y1, pu, pv, pu, pv, fill, false, flat);
        if (hasStroke) {
            roundedOutline(outer, x0 - hs, y0 - hs, x1 + hs, y1 + hs, 0, 1);
            if (w > 2 * hs && h > 2 * hs) {
                roundedOutline(inner, x0 + hs, y0 + hs, x1 - hs, y1 - hs, 0, 1);
                ring(m, scratchA_, scratchB_, stroke);
            } else {
                quad(plain, m, x0 - hs, y0 - hs, x1 + hs, y1 + hs, pu, pv, pu, pv, stroke, false, flat);
            }
        }
        return;
    }
    if (circle) {
        const double cx = x0 + s.radius, cy = y0 + s.radius;
        const int n = circleSegments((s.radius + hs) * px);
        if (hasFill) {
            circleOutline(outer, cx, cy, s.radius, n);
            fan(m, Pt{static_cast<float>(cx), static_cast<float>(cy)}, scratchA_, fill);
        }
        if (hasStroke) {
            circleOutline(outer, cx, cy, s.radius + hs, n);
            circleOutline(inner, cx, cy, std::max(0.0, s.radius - hs), n);
            ring(m, scratchA_, scratchB_, stroke);
        }
        return;
    }
    // Rounded rectangle: the corner radius cannot exceed half the shorter side.
    const double r = std::clamp(s.cornerRadius, 0.0, std::min(w, h) / 2);
    const int perCorner = std::max(2, circleSegments((r + hs) * px) / 4);
    if (hasFill) {
        if (atlasShapes() && shapeTexture()) {
            roundedFill(m, x0, y0, x1, y1, r, fill);
        } else {
            roundedOutline(outer, x0, y0, x1, y1, r, perCorner);
            fan(m, Pt{static_cast<float>((x0 + x1) / 2), static_cast<float>((y0 + y1) / 2)}, scratchA_, fill);
        }
    }
    if (hasStroke) {
        roundedOutline(outer, x0 - hs, y0 - hs, x1 + hs, y1 + hs, r + hs, perCorner);
        if (w > 2 * hs && h > 2 * hs) {
            roundedOutline(inner, x0 + hs, y0 + hs, x1 - hs, y1 - hs, std::max(0.0, r - hs), perCorner);
            ring(m, scratchA_, scratchB_, stroke);
        } else {
            fan(m, Pt{static_cast<float>((x0 + x1) / 2), static_cast<float>((y0 + y1) / 2)}, scratchA_, stroke);
        }
    }
}

void SdlRenderer::drawText(const Text& t, const Affine& m, double alpha) {
    if (t.text.empty()) return;
    double cw = 0, ch = 0;
    t.contentSize(text_, cw, ch);
    double x0 = -t.anchorX * cw, y0 = -t.anchorY * ch;
    if (!onScreen(m, x0, y0, x0 + std::max(cw, 1.0), y0 + std::max(ch, 1.0))) return;
    // Upright text lands on whole pixels: half a pixel off, smooth scaling would blur every glyph.
    if (std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 && m.a > 0 && m.d > 0) {
        const double sx = m.a * x0 + m.tx, sy = m.d * y0 + m.ty;
        x0 += (std::round(sx) - sx) / m.a;
        y0 += (std::round(sy) - sy) / m.d;
    }
    serialOf_ = {};  // the text's cache may let a texture go for this one
    auto rendered = text_.render(t.font, t.fontSize, t.text, t.boxWidth, t.align, textScale_);
    if (!rendered) return;
    ++stats_.objects;
    int tw = 0, th = 0;
    const bool nearest = unsmoothed() && SDL_QueryTexture(rendered->texture, nullptr, nullptr, &tw, &th) == 0 &&
                         texelForPixel(m, x0, y0, x0 + rendered->width, y0 + rendered->height, tw, th);
    quad(rendered->texture, m, x0, y0, x0 + rendered->width, y0 + rendered->height, 0, 0, 1, 1,
         vertexColor(t.color, alpha), false, nearest);
}

// --- masks ----------------------------------------------------------------------------------

const SdlRenderer::Masked* SdlRenderer::maskedTexture(const Image& img) {
    const MaskSpec& cut = *img.mask;
    serialOf_ = {};  // a cut texture may go and another come
    auto it = masked_.find(&img);
    if (it != masked_.end()) {
        Masked& e = it->second;
        const bool same = e.node.lock().get() == &img && e.sheet.lock() == img.sheet && e.frame == img.frame &&
                          e.maskSheet.lock() == cut.image && e.cut.x == cut.x && e.cut.y == cut.y &&
                          e.cut.xScale == cut.xScale && e.cut.yScale == cut.yScale && e.w == img.width &&
                          e.h == img.height;
        if (same) {
            e.lastUsed = frame_;
            return &e;
        }
        masked_.erase(it);
    }
    Masked e;
    e.node = std::const_pointer_cast<Node>(img.shared_from_this());
    e.sheet = img.sheet;
    e.maskSheet = cut.image;
    e.frame = img.frame;
    e.cut = cut;
    e.w = img.width;
    e.h = img.height;
    e.lastUsed = frame_;

    // Built at the image's size in content units: that is how it is drawn at the usual scale.
    const int tw = std::clamp(static_cast<int>(std::lround(img.width)), 0, kMaxMaskSide);
    const int th = std::clamp(static_cast<int>(std::lround(img.height)), 0, kMaxMaskSide);
    const FrameRect& fr = img.sheet->atlas.frame(img.frame);
    SurfacePtr picture = tw > 0 && th > 0 && fr.width > 0 ? loadRgba(img.sheet->path) : nullptr;
    SurfacePtr mask = picture ? loadRgba(cut.image->path) : nullptr;
    if (picture && mask) {
        SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_RGBA32));
        const int rx0 = std::clamp(fr.x, 0, picture->w - 1), ry0 = std::clamp(fr.y, 0, picture->h - 1);
        const int rx1 = std::clamp(fr.x + fr.width, rx0 + 1, picture->w);
        const int ry1 = std::clamp(fr.y + fr.height, ry0 + 1, picture->h);
        const double x0 = -img.anchorX * img.width, y0 = -img.anchorY * img.height;
        for (int j = 0; out && j < th; ++j) {
            auto* row = static_cast<Uint8*>(out->pixels) + j * out->pitch;
            const double v = (j + 0.5) / th;
            const double ly = y0 + v * img.height;
            const double my = cut.yScale != 0 ? (ly - cut.y) / cut.yScale + mask->h / 2.0 : -1;
            for (int i = 0; i < tw; ++i) {
                const double u = (i + 0.5) / tw;
                const double lx = x0 + u * img.width;
                const double mx = cut.xScale != 0 ? (lx - cut.x) / cut.xScale + mask->w / 2.0 : -1;
                const double cover = maskAt(*mask, mx, my);
                double c[4] = {255, 255, 255, 0};
                if (cover > 0) sampleClamped(*picture, rx0, ry0, rx1, ry1, fr.x + u * fr.width, fr.y + v * fr.height, c);
                Uint8* p = row + i * 4;
                for (int k = 0; k < 3; ++k) p[k] = static_cast<Uint8>(std::lround(std::clamp(c[k], 0.0, 255.0)));
                p[3] = static_cast<Uint8>(std::lround(std::clamp(c[3] * cover, 0.0, 255.0)));
            }
        }
        if (out) {
            SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_.get(), out.get());
            if (t) {
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
                e.texture.reset(t);
                e.texW = tw;
                e.texH = th;
                e.runs = visibleRuns(*out);
            }
        }
        ++stats_.masksBuilt;
    }
    if (!e.texture) log("cannot cut the mask " + cut.image->path + " into " + img.sheet->path + "; the image is hidden");
    // A failure is remembered too, so it is tried (and logged) once, not on every frame.
    return &masked_.emplace(&img, std::move(e)).first->second;
}

std::vector<SdlRenderer::TexelRun> SdlRenderer::visibleRuns(const SDL_Surface& s) {
    const int cols = (s.w + kMaskTile - 1) / kMaskTile, rows = (s.h + kMaskTile - 1) / kMaskTile;
    std::vector<char> keep(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    for (int y = 0; y < s.h; ++y) {
        const auto* row = static_cast<const Uint8*>(s.pixels) + y * s.pitch;
        const int r0 = std::max(0, y - kMaskTileMargin) / kMaskTile, r1 = std::min(s.h - 1, y + kMaskTileMargin) / kMaskTile;
        for (int x = 0; x < s.w; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            const int c0 = std::max(0, x - kMaskTileMargin) / kMaskTile;
            const int c1 = std::min(s.w - 1, x + kMaskTileMargin) / kMaskTile;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) keep[static_cast<size_t>(r) * cols + c] = 1;
        }
    }
    std::vector<TexelRun> runs;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols;) {
            if (!keep[static_cast<size_t>(r) * cols + c]) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < cols && keep[static_cast<size_t>(r) * cols + c]) ++c;
            runs.push_back({start * kMaskTile, r * kMaskTile, std::min(c * kMaskTile, s.w), std::min((r + 1) * kMaskTile, s.h)});
        }
    return runs;
}

// --- batching -------------------------------------------------------------------------------

bool SdlRenderer::onScreen(const Affine& m, double x0, double y0, double x1, double y1) const {
    double xs[4], ys[4];
    m.apply(x0, y0, xs[0], ys[0]);
    m.apply(x1, y0, xs[1], ys[1]);
    m.apply(x1, y1, xs[2], ys[2]);
    m.apply(x0, y1, xs[3], ys[3]);
    const double minX = std::min({xs[0], xs[1], xs[2], xs[3]}), maxX = std::max({xs[0], xs[1], xs[2], xs[3]});
    const double minY = std::min({ys[0], ys[1], ys[2], ys[3]}), maxY = std::max({ys[0], ys[1], ys[2], ys[3]});
    double cx0 = 0, cy0 = 0, cx1 = outW_, cy1 = outH_;
    if (clip_) {
        cx0 = clip_->x;
        cy0 = clip_->y;
        cx1 = clip_->x + clip_->w;
        cy1 = clip_->y + clip_->h;
    }
    return maxX > cx0 && minX < cx1 && maxY > cy0 && minY < cy1;
}

// Every primitive is staged in itemVerts_ / itemIndices_ (indices from 0) and then committed.
bool SdlRenderer::texelForPixel(const Affine& m, double x0, double y0, double x1, double y1, double texelsW,
                                double texelsH) const {
    if (std::abs(m.b) > 1e-12 || std::abs(m.c) > 1e-12 || m.a <= 0 || m.d <= 0) return false;
    // A thousandth of a pixel off moves a smooth sample's weights by less than the rasteriser's
    // eight bits of filter weight can show.
    constexpr double kSlack = 1e-3;
    auto whole = [](double v) { return std::abs(v - std::round(v)) < kSlack; };
    return std::abs(m.a * (x1 - x0) - texelsW) < kSlack && std::abs(m.d * (y1 - y0) - texelsH) < kSlack &&
           whole(m.a * x0 + m.tx) && whole(m.d * y0 + m.ty);
}

void SdlRenderer::quad(SDL_Texture* t, const Affine& m, double x0, double y0, double x1, double y1, float u0,
                       float v0, float u1, float v1, SDL_Color c, bool cover, bool nearest) {
    itemVerts_.clear();
    itemIndices_.clear();
    auto put = [&](double x, double y, float u, float v) {
        double sx, sy;
        m.apply(x, y, sx, sy);
        itemVerts_.push_back(SDL_Vertex{{static_cast<float>(sx), static_cast<float>(sy)}, c, {u, v}});
    };
    put(x0, y0, u0, v0);
    put(x1, y0, u1, v0);
    put(x1, y1, u1, v1);
    put(x0, y1, u0, v1);
    itemIndices_ = {0, 1, 2, 0, 2, 3};
    commit(t, cover, nearest && t);
}

void SdlRenderer::fan(const Affine& m, Pt centre, const std::vector<Pt>& rim, SDL_Color c) {
    if (rim.size() < 3) return;
    itemVerts_.clear();
    itemIndices_.clear();
    const ShapeSource src = plainSource();
    const SDL_FPoint uv = src.white();
    auto put = [&](Pt p) {
        double sx, sy;
        m.apply(p.x, p.y, sx, sy);
        itemVerts_.push_back(SDL_Vertex{{static_cast<float>(sx), static_cast<float>(sy)}, c, uv});
    };
    put(centre);
    for (const Pt& p : rim) put(p);
    const int n = static_cast<int>(rim.size());
    for (int i = 0; i < n; ++i) {
        itemIndices_.push_back(0);
        itemIndices_.push_back(1 + i);
        itemIndices_.push_back(1 + (i + 1) % n);
    }
    commit(src.texture, false, src.texture && unsmoothed());
}

void SdlRenderer::ring(const Affine& m, const std::vector<Pt>& outer, const std::vector<Pt>& inner, SDL_Color c) {
    const size_t n = std::min(outer.size(), inner.size());
    if (n < 3) return;
    itemVerts_.clear();
    itemIndices_.clear();
    const ShapeSource src = plainSource();
    const SDL_FPoint uv = src.white();
    auto put = [&](double x, double y) {
        double sx, sy;
        m.apply(x, y, sx, sy);
        itemVerts_.push_back(SDL_Vertex{{static_cast<float>(sx), static_cast<float>(sy)}, c, uv});
    };
    for (size_t i = 0; i < n; ++i) {
        put(outer[i].x, outer[i].y);
        put(inner[i].x, inner[i].y);
    }
    // SDL's software renderer (the one of headless runs) takes two triangles in a row that make
    // an upright rectangle for a rectangle fill, rounded its own way, which left one-pixel notches
    // where a straight side of a frame met its rounded corner. So all the first halves of the
    // ring's quads go before all the second halves: no two neighbours in the list make a
    // rectangle, and every piece is drawn by the same triangle rules.
    const int count = static_cast<int>(n);
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const int o0 = 2 * i, i0 = o0 + 1, o1 = 2 * j, i1 = o1 + 1;
            if (half == 0)
                for (int k : {o0, o1, i1}) itemIndices_.push_back(k);
            else
                for (int k : {o0, i1, i0}) itemIndices_.push_back(k);
        }
    commit(src.texture, false, src.texture && unsmoothed());
}

// A rounded rectangle as a 3 x 3 grid: the four corners from the quarters of an atlas disc, the
// rest from its white block. Neighbouring quads share their corner points exactly (each point is
// transformed once), so under any rotation the rasteriser covers every pixel once, as the fan did.
void SdlRenderer::roundedFill(const Affine& m, double x0, double y0, double x1, double y1, double r, SDL_Color c) {
    if (r <= 0) {
        const ShapeSource p = plainSource();
        quad(p.texture, m, x0, y0, x1, y1, p.white().x, p.white().y, p.white().x, p.white().y, c, false, unsmoothed());
        return;
    }
    if (ways_.roundedPictures) {
        const ShapeSource one = strip_.texture ? strip_ : page();
        if (one.texture && roundedQuad(one, m, x0, y0, x1, y1, r, c)) return;
    }
    const double screenR = r * screenScale(m);
    size_t which = std::size(kDiscs) - 1;
    for (size_t i = 0; i < std::size(kDiscs); ++i)
        if (kDiscs[i].radius >= screenR) {
            which = i;
            break;
        }
    const shapes::Disc* disc = &kDiscs[which];
    // The largest disc is only on the renderer's own page.
    const ShapeSource src = which < shapes::kStripDiscs && strip_.texture ? strip_ : page();
    if (!src.texture) return;
    const float wu = (kWhite / 2) * src.invW, wv = (src.row + kWhite / 2) * src.invH;
    const double xs[4] = {x0, x0 + r, x1 - r, x1}, ys[4] = {y0, y0 + r, y1 - r, y1};
    SDL_FPoint at[4][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double sx, sy;
            m.apply(xs[i], ys[j], sx, sy);
            at[j][i] = {static_cast<float>(sx), static_cast<float>(sy)};
        }
    const float us[4] = {(disc->x - disc->radius) * src.invW, disc->x * src.invW, disc->x * src.invW,
                         (disc->x + disc->radius) * src.invW};
    const float vs[4] = {(src.row + disc->y - disc->radius) * src.invH, (src.row + disc->y) * src.invH,
                         (src.row + disc->y) * src.invH, (src.row + disc->y + disc->radius) * src.invH};
    itemVerts_.clear();
    itemIndices_.clear();
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;  // a side as long as two radii
            const bool corner = i != 1 && j != 1;
            if (corner && cornerLog_) {
                float x0 = at[j][i].x, x1 = x0, y0 = at[j][i].y, y1 = y0;
                for (const SDL_FPoint& p : {at[j][i + 1], at[j + 1][i], at[j + 1][i + 1]}) {
                    x0 = std::min(x0, p.x);
                    x1 = std::max(x1, p.x);
                    y0 = std::min(y0, p.y);
                    y1 = std::max(y1, p.y);
                }
                const int l = static_cast<int>(std::floor(x0)), t = static_cast<int>(std::floor(y0));
                cornerLog_->push_back(SDL_Rect{l, t, static_cast<int>(std::ceil(x1)) - l, static_cast<int>(std::ceil(y1)) - t});
            }
            const int base = static_cast<int>(itemVerts_.size());
            for (const auto& [di, dj] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
                const SDL_FPoint uv = corner ? SDL_FPoint{us[i + di], vs[j + dj]} : SDL_FPoint{wu, wv};
                itemVerts_.push_back(SDL_Vertex{at[j + dj][i + di], c, uv});
            }
            for (int k : {0, 1, 2, 0, 2, 3}) itemIndices_.push_back(base + k);
        }
    commit(src.texture, false);
}

// Each rounded rectangle a game draws comes in a few sizes (the slots, the buttons, the plates),
// so each size is painted once, antialiased, into the free rows of the texture whose batch it
// joins, and drawn as one quad: far fewer and larger triangles than the 3 x 3 grid, whose small
// corner quads cost a CPU rasteriser more for their edges than for their pixels. The inside is
// white, so it comes out the fill colour exactly; the outline is antialiased by the picture and
// by smooth sampling where the rectangle does not sit on whole pixels.
bool SdlRenderer::roundedQuad(const ShapeSource& src, const Affine& m, double x0, double y0, double x1, double y1,
                              double r, SDL_Color c) {
    // Upright, the same scale both ways (the corners stay round), not mirrored.
    if (std::abs(m.b) > 1e-12 || std::abs(m.c) > 1e-12 || m.a <= 0 || std::abs(m.a - m.d) > 1e-9 * m.a) return false;
    // In quarter pixels: one picture serves every rectangle within an eighth of a pixel of it.
    const long qw = std::lround(4 * m.a * (x1 - x0)), qh = std::lround(4 * m.d * (y1 - y0));
    const long qr = std::min({std::lround(4 * m.a * r), qw / 2, qh / 2});
    if (qw <= 0 || qh <= 0 || qr <= 0) return false;
    // Two clear texels round the shape: the quad takes one of them, so smooth sampling at its
    // edge reads nothing of the neighbours.
    constexpr int kPad = 2;
    const int tw = static_cast<int>((qw + 3) / 4) + 2 * kPad, th = static_cast<int>((qh + 3) / 4) + 2 * kPad;
    if (tw > shapes::kMaxRoundedSide || th > shapes::kMaxRoundedSide) return false;

    auto [it, fresh] = roundedPictures().try_emplace(src.texture);
    RoundedPictures& pics = it->second;
    if (!fresh && pics.owner.expired()) fresh = true;  // a new texture where an old one was
    if (fresh) {
        pics = RoundedPictures{};
        pics.owner = src.owner;
        pics.shelfY = src.freeTop;
    }
    const uint64_t key = (static_cast<uint64_t>(qw) << 40) | (static_cast<uint64_t>(qh) << 20) | static_cast<uint64_t>(qr);
    auto at = pics.at.find(key);
    if (at == pics.at.end()) {
        if (pics.full) return false;
        if (pics.shelfX + tw > src.width) {
            pics.shelfY += pics.shelfH;
            pics.shelfX = 0;
            pics.shelfH = 0;
        }
        if (pics.shelfY + th > src.freeBottom || tw > src.width) {
            pics.full = true;
            return false;
        }
        const SDL_Rect box{pics.shelfX, pics.shelfY, tw, th};
        Uint32 format = 0;
        if (SDL_QueryTexture(src.texture, &format, nullptr, nullptr, nullptr) != 0) return false;
        SurfacePtr pic(SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_RGBA32));
        if (!pic) return false;
        shapes::paintRounded(*pic, qw / 4.0, qh / 4.0, qr / 4.0, kPad);
        SurfacePtr converted;
        if (format != SDL_PIXELFORMAT_RGBA32) {
            converted.reset(SDL_ConvertSurfaceFormat(pic.get(), format, 0));
            if (!converted) return false;
        }
        const SDL_Surface& up = converted ? *converted : *pic;
        if (SDL_UpdateTexture(src.texture, &box, up.pixels, up.pitch) != 0) {
            pics.full = true;  // this texture takes no pictures: the grid it is
            return false;
        }
        pics.shelfX += tw;
        pics.shelfH = std::max(pics.shelfH, th);
        // The kept picture needs nothing here: the new texels lie in rows nothing drawn so far reads
        // (every picture keeps clear texels of its own round it), so no kept tile changes by them.
        at = pics.at.emplace(key, box).first;
    }
    const SDL_Rect& box = at->second;
    const double w = qw / 4.0, h = qh / 4.0;
    const double lx = (x1 - x0) / w, ly = (y1 - y0) / h;  // local units per texel
    const double px = kPad - 1;                           // texels of the pad inside the quad
    if (cornerLog_) {
        // Where the picture may differ from the grid of quads: along the whole outline.
        double sx0, sy0, sx1, sy1;
        m.apply(x0, y0, sx0, sy0);
        m.apply(x1, y1, sx1, sy1);
        const int l = static_cast<int>(std::floor(sx0)) - 1, t = static_cast<int>(std::floor(sy0)) - 1;
        const int rr = static_cast<int>(std::ceil(sx1)) + 1, b = static_cast<int>(std::ceil(sy1)) + 1;
        const int cr = static_cast<int>(std::ceil(qr / 4.0)) + 2;
        cornerLog_->push_back(SDL_Rect{l, t, rr - l, 3});
        cornerLog_->push_back(SDL_Rect{l, b - 3, rr - l, 3});
        cornerLog_->push_back(SDL_Rect{l, t, 3, b - t});
        cornerLog_->push_back(SDL_Rect{rr - 3, t, 3, b - t});
        for (const auto& [cx, cy] : {std::pair{l, t}, {rr - cr, t}, {l, b - cr}, {rr - cr, b - cr}})
            cornerLog_->push_back(SDL_Rect{cx, cy, cr, cr});
    }
    const double qx0 = x0 - px * lx, qy0 = y0 - px * ly, qx1 = x1 + px * lx, qy1 = y1 + px * ly;
    // On whole pixels, a picture of whole pixels is read texel for pixel: no smoothing needed.
    quad(src.texture, m, qx0, qy0, qx1, qy1, static_cast<float>((box.x + 1) * src.invW),
         static_cast<float>((box.y + 1) * src.invH), static_cast<float>((box.x + kPad + w + px) * src.invW),
         static_cast<float>((box.y + kPad + h + px) * src.invH), c, false,
         unsmoothed() && texelForPixel(m, qx0, qy0, qx1, qy1, w + 2 * px, h + 2 * px));
    return true;
}

void SdlRenderer::commit(SDL_Texture* t, bool cover, bool nearest) {
    if (itemIndices_.empty()) return;
    float minX = itemVerts_[0].position.x, maxX = minX, minY = itemVerts_[0].position.y, maxY = minY;
    for (const SDL_Vertex& v : itemVerts_) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
    if (hashing_) noteItem(t, cover, nearest, minX, minY, maxX, maxY);
    if (cover) {
        // Everything so far lies under it: let it go, and draw this one without blending.
        for (size_t b = 0; b < usedBatches_; ++b) stats_.covered += batches_[b].objects;
        usedBatches_ = 0;
        std::fill(cells_.begin(), cells_.end(), -1);
        pendingFrom_ = 0;
    }
    // What may be sampled nearest reads the same smoothed: it joins a smooth batch rather than
    // cut the run of one texture into calls (a row's plain fills between its smooth pictures).
    auto fits = [&](size_t b) {
        const Batch& x = batches_[b];
        return x.texture == t && x.clip == clipIndex_ && x.opaque == cover && (x.nearest == nearest || nearest) &&
               x.verts.size() + itemVerts_.size() <= kMaxBatchVertices;
    };
    // The latest batch takes whatever fits it: nothing was drawn after it. Only an item that goes
    // elsewhere asks the grid which batch last drew where it lands, so the grid learns the items
    // of the latest batch only then (one sheet's sprites in a row never touch it).
    const int latest = static_cast<int>(usedBatches_) - 1;
    int chosen = latest >= 0 && fits(static_cast<size_t>(latest)) ? latest : -1;
    if (chosen < 0 && ways_.reorder && latest > 0) {
        markPending();
        int after = -1;
        forCells(minX, minY, maxX, maxY, [&](int& cell) { after = std::max(after, cell); });
        // The latest batch of the same kind that nothing drawn since overlaps.
        for (int b = latest - 1; b >= std::max(after, 0); --b)
            if (fits(static_cast<size_t>(b))) {
                chosen = b;
                break;
            }
    }
    if (chosen < 0) {
        markPending();
        if (usedBatches_ == batches_.size()) batches_.emplace_back();
        Batch& b = batches_[usedBatches_];
        b.texture = t;
        b.clip = clipIndex_;
        b.opaque = cover;
        b.nearest = nearest;
        b.objects = 0;
        b.x0 = minX;
        b.y0 = minY;
        b.x1 = maxX;
        b.y1 = maxY;
        b.verts.clear();
        b.indices.clear();
        b.items.clear();
        chosen = static_cast<int>(usedBatches_++);
    }
    Batch& b = batches_[static_cast<size_t>(chosen)];
    b.x0 = std::min(b.x0, minX);
    b.y0 = std::min(b.y0, minY);
    b.x1 = std::max(b.x1, maxX);
    b.y1 = std::max(b.y1, maxY);
    const int base = static_cast<int>(b.verts.size());
    b.items.push_back({static_cast<int>(b.indices.size()), static_cast<int>(itemIndices_.size()), minX, minY, maxX, maxY});
    b.verts.insert(b.verts.end(), itemVerts_.begin(), itemVerts_.end());
    for (int i : itemIndices_) b.indices.push_back(base + i);
    ++b.objects;
    // An item of the latest batch waits in its list until the grid is asked (markPending).
    if (chosen != static_cast<int>(usedBatches_) - 1)
        forCells(minX, minY, maxX, maxY, [chosen](int& cell) { cell = chosen; });
}

template <class F>
void SdlRenderer::forCells(float minX, float minY, float maxX, float maxY, F&& f) {
    const int c0 = std::clamp(static_cast<int>(std::floor((minX - kCellSlack) / cell_)), 0, cellCols_ - 1);
    const int c1 = std::clamp(static_cast<int>(std::floor((maxX + kCellSlack) / cell_)), 0, cellCols_ - 1);
    const int r0 = std::clamp(static_cast<int>(std::floor((minY - kCellSlack) / cell_)), 0, cellRows_ - 1);
    const int r1 = std::clamp(static_cast<int>(std::floor((maxY + kCellSlack) / cell_)), 0, cellRows_ - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) f(cells_[static_cast<size_t>(r * cellCols_ + c)]);
}

void SdlRenderer::markPending() {
    if (usedBatches_ == 0) return;
    const int latest = static_cast<int>(usedBatches_) - 1;
    const Batch& b = batches_[static_cast<size_t>(latest)];
    if (pendingBatch_ != latest) pendingFrom_ = 0;  // a batch made since: all of its items wait
    for (size_t i = pendingFrom_; i < b.items.size(); ++i)
        forCells(b.items[i].x0, b.items[i].y0, b.items[i].x1, b.items[i].y1, [latest](int& cell) { cell = latest; });
    pendingBatch_ = latest;
    pendingFrom_ = b.items.size();
}

void SdlRenderer::submit() {
    SDL_Renderer* r = renderer_.get();
    if (hashing_) {
        planRedraw();
        if (stats_.unchanged) {  // nothing is sent
            usedBatches_ = 0;
            return;
        }
    }
    for (size_t i = 0; i < usedBatches_; ++i) {
        const Batch& b = batches_[i];
        if (b.indices.empty()) continue;
        stats_.triangles += static_cast<int>(b.indices.size() / 3);
        double area = 0;
        for (size_t k = 0; k + 2 < b.indices.size(); k += 3) {
            const SDL_FPoint &p = b.verts[static_cast<size_t>(b.indices[k])].position,
                             &q = b.verts[static_cast<size_t>(b.indices[k + 1])].position,
                             &s = b.verts[static_cast<size_t>(b.indices[k + 2])].position;
            area += std::abs((q.x - p.x) * (s.y - p.y) - (s.x - p.x) * (q.y - p.y)) / 2;
        }
        stats_.pixels += area;
        if (b.nearest) stats_.nearestPixels += area;
    }
    if (!hashing_) {  // a tree drawn over what is there
        int clipNow = -1;
        for (size_t i = 0; i < usedBatches_; ++i) drawBatch(i, nullptr, clipNow);
        if (clipNow >= 0) SDL_RenderSetClipRect(r, nullptr);
        usedBatches_ = 0;
        return;
    }
    auto straight = [&] {
        SDL_SetRenderDrawColor(r, kBandBottom.r, kBandBottom.g, kBandBottom.b, 255);
        SDL_RenderClear(r);
        int clipNow = -1;
        for (size_t i = 0; i < usedBatches_; ++i) drawBatch(i, nullptr, clipNow);
        if (clipNow >= 0) SDL_RenderSetClipRect(r, nullptr);
        usedBatches_ = 0;
    };
    // Most of the picture changed: straight into the window, as without a kept picture (the copy
    // would only add to it); the next quieter frame draws the kept picture whole again.
    if (!keeping_ || stats_.keptMode == 0) {
        keptValid_ = false;
        straight();
        return;
    }
    if (!keepPicture()) {
        keptValid_ = false;
        stats_.keptMode = 0;
        straight();
        return;
    }
    keptValid_ = true;
    copyKept_ = true;
    // SDL draws into a target texture with its rows the other way up from the window. So that the
    // rasteriser meets every triangle exactly where it meets it in the window (edges through pixel
    // centres, the rounding of texture coordinates), everything goes in upside down, rectangles
    // too, and the copy into the window turns it back.
    const float h = static_cast<float>(outH_);
    for (size_t i = 0; i < usedBatches_; ++i) {
        Batch& b = batches_[i];
        for (SDL_Vertex& v : b.verts) v.position.y = h - v.position.y;
        std::tie(b.y0, b.y1) = std::pair{h - b.y1, h - b.y0};
        for (Batch::Item& it : b.items) std::tie(it.y0, it.y1) = std::pair{h - it.y1, h - it.y0};
    }
    for (auto& c : clips_)
        if (c) c->y = outH_ - c->y - c->h;
    if (stats_.keptMode == 1) {
        straight();
        return;
    }
    for (SDL_Rect& q : redraw_) q.y = outH_ - q.y - q.h;
    for (const SDL_Rect& area : redraw_) {
        // Cleared as the whole frame would be, then everything that reaches into it drawn again.
        SDL_RenderSetClipRect(r, &area);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, kBandBottom.r, kBandBottom.g, kBandBottom.b, 255);
        SDL_RenderFillRect(r, &area);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        int clipNow = -1;
        for (size_t i = 0; i < usedBatches_; ++i) drawBatch(i, &area, clipNow);
    }
    SDL_RenderSetClipRect(r, nullptr);
    usedBatches_ = 0;
}

// One batch; with an area, only its part inside (clipNow is then the batch clip set within it).
void SdlRenderer::drawBatch(size_t i, const SDL_Rect* area, int& clipNow) {
    SDL_Renderer* r = renderer_.get();
    Batch& b = batches_[i];
    if (b.indices.empty()) return;
    const std::optional<SDL_Rect>* own = b.clip >= 0 ? &clips_[static_cast<size_t>(b.clip)] : nullptr;
    auto reaches = [area](float x0, float y0, float x1, float y1) {
        return x1 + kCellSlack >= area->x && x0 - kCellSlack <= area->x + area->w && y1 + kCellSlack >= area->y &&
               y0 - kCellSlack <= area->y + area->h;
    };
    const std::vector<int>* indices = &b.indices;
    if (area) {
        if (!reaches(b.x0, b.y0, b.x1, b.y1)) return;
        SDL_Rect inside = *area;
        if (own && *own && !SDL_IntersectRect(area, &**own, &inside)) return;
        // Only the objects that reach into the rectangle: the rest would be clipped away whole.
        someIndices_.clear();
        for (const Batch::Item& it : b.items)
            if (reaches(it.x0, it.y0, it.x1, it.y1))
                someIndices_.insert(someIndices_.end(), b.indices.begin() + it.first, b.indices.begin() + it.first + it.count);
        if (someIndices_.empty()) return;
        if (someIndices_.size() < b.indices.size()) indices = &someIndices_;
        if (b.clip != clipNow) {
            clipNow = b.clip;
            SDL_RenderSetClipRect(r, &inside);
        }
    } else if (b.clip != clipNow) {
        clipNow = b.clip;
        SDL_RenderSetClipRect(r, own && *own ? &**own : nullptr);
    }
    // SDL takes the blend mode into the queued command, so it can be put back at once.
    if (b.opaque) {
        if (b.texture)
            SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_NONE);
        else
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    }
    // The filter is the texture's own and SDL sets it at once, not in the queue: what is queued
    // goes first, and this batch is drawn before the filter is put back.
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    const bool unsmooth = b.nearest && b.texture && SDL_GetTextureScaleMode(b.texture, &mode) == 0 &&
                          mode != SDL_ScaleModeNearest;
    if (unsmooth) {
        SDL_RenderFlush(r);
        SDL_SetTextureScaleMode(b.texture, SDL_ScaleModeNearest);
    }
    SDL_RenderGeometry(r, b.texture, b.verts.data(), static_cast<int>(b.verts.size()), indices->data(),
                       static_cast<int>(indices->size()));
    if (unsmooth) {
        SDL_RenderFlush(r);
        SDL_SetTextureScaleMode(b.texture, mode);
    }
    if (b.opaque) {
        if (b.texture)
            SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
        else
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    }
    ++stats_.drawCalls;
}

// --- the kept picture ------------------------------------------------------------------------

bool SdlRenderer::keepPicture() {
    if (keptFailed_ || outW_ <= 0 || outH_ <= 0) return false;
    SDL_Renderer* r = renderer_.get();
    if (!kept_ || keptW_ != outW_ || keptH_ != outH_) {
        kept_.reset();  // the old one goes first: both at once may not fit
        kept_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outW_, outH_));
        keptValid_ = false;
        if (!kept_) {
            keptFailed_ = true;
            log(std::string("no kept picture; every frame is drawn whole: ") + SDL_GetError());
            return false;
        }
        keptW_ = outW_;
        keptH_ = outH_;
        SDL_SetTextureBlendMode(kept_.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(kept_.get(), SDL_ScaleModeNearest);
    }
    if (SDL_SetRenderTarget(r, kept_.get()) != 0) {
        keptFailed_ = true;
        kept_.reset();
        log(std::string("cannot draw into the kept picture; every frame is drawn whole: ") + SDL_GetError());
        return false;
    }
    return true;
}

void SdlRenderer::startTiles() {
    tileCols_ = (outW_ + kKeptTile - 1) / kKeptTile;
    tileRows_ = (outH_ + kKeptTile - 1) / kKeptTile;
    tiles_.assign(static_cast<size_t>(tileCols_) * static_cast<size_t>(tileRows_), 0);
}

uint64_t SdlRenderer::textureSerial(SDL_Texture* t) {
    if (!t) return 0;
    // Most items come from the texture of the one before. The answer is kept for this frame
    // only, and forgotten wherever a texture may go and another take its place (a text or a
    // masked image made anew).
    if (t == serialOf_.texture) return serialOf_.serial;
    auto serial = reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(t));
    if (!serial) {
        serial = textureSerials.fetch_add(1);
        SDL_SetTextureUserData(t, reinterpret_cast<void*>(serial));
    }
    int access = SDL_TEXTUREACCESS_STATIC;
    if (SDL_QueryTexture(t, nullptr, &access, nullptr, nullptr) == 0 && access == SDL_TEXTUREACCESS_STREAMING)
        serial ^= static_cast<uint64_t>(frame_) << 32;  // may have been written since
    serialOf_ = {t, serial};
    return serial;
}

void SdlRenderer::noteItem(SDL_Texture* t, bool cover, bool nearest, float minX, float minY, float maxX, float maxY) {
    uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](uint64_t v) {
        h = (h ^ v) * 0x100000001b3ULL;
        h ^= h >> 29;
    };
    mix(textureSerial(t));
    mix((cover ? 1u : 0u) | (nearest ? 2u : 0u));
    // A pixel is drawn when its centre lies inside, so the box of the points, a pixel wider, holds
    // every pixel the item can change (smooth sampling reads beyond it, but draws nothing there).
    int x0 = static_cast<int>(std::floor(minX)) - 1, y0 = static_cast<int>(std::floor(minY)) - 1;
    int x1 = static_cast<int>(std::ceil(maxX)) + 1, y1 = static_cast<int>(std::ceil(maxY)) + 1;
    if (clipIndex_ >= 0 && clips_[static_cast<size_t>(clipIndex_)]) {
        const SDL_Rect& c = *clips_[static_cast<size_t>(clipIndex_)];
        mix((static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) | static_cast<uint32_t>(c.y));
        mix((static_cast<uint64_t>(static_cast<uint32_t>(c.w)) << 32) | static_cast<uint32_t>(c.h));
        x0 = std::max(x0, c.x);
        y0 = std::max(y0, c.y);
        x1 = std::min(x1, c.x + c.w);
        y1 = std::min(y1, c.y + c.h);
    }
    for (const SDL_Vertex& v : itemVerts_) {
        uint32_t w[5];
        std::memcpy(w, &v, sizeof w);
        mix((static_cast<uint64_t>(w[0]) << 32) | w[1]);
        mix((static_cast<uint64_t>(w[2]) << 32) | w[3]);
        mix(w[4]);
    }
    for (int i : itemIndices_) mix(static_cast<uint32_t>(i));
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, outW_);
    y1 = std::min(y1, outH_);
    if (x1 <= x0 || y1 <= y0) return;
    // Folded in order: the same objects in another order may give other pixels.
    for (int ty = y0 / kKeptTile; ty <= (y1 - 1) / kKeptTile; ++ty)
        for (int tx = x0 / kKeptTile; tx <= (x1 - 1) / kKeptTile; ++tx) {
            uint64_t& th = tiles_[static_cast<size_t>(ty) * static_cast<size_t>(tileCols_) + static_cast<size_t>(tx)];
            th = (th ^ h) * 0x9e3779b97f4a7c15ULL;
            th ^= th >> 31;
        }
}

std::vector<SDL_Rect> SdlRenderer::rectsOfTiles(const std::vector<char>& changed, int cols, int rows, int tile, int w,
                                                int h, size_t maxRects) {
    std::vector<SDL_Rect> out;
    maxRects = std::max<size_t>(maxRects, 1);
    // Runs of changed tiles in each row, a run joined to the one right above it when they line up
    // (in tiles here, in pixels below).
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols;) {
            if (!changed[static_cast<size_t>(ty) * static_cast<size_t>(cols) + static_cast<size_t>(tx)]) {
                ++tx;
                continue;
            }
            const int from = tx;
            while (tx < cols && changed[static_cast<size_t>(ty) * static_cast<size_t>(cols) + static_cast<size_t>(tx)])
                ++tx;
            auto above = std::find_if(out.begin(), out.end(), [&](const SDL_Rect& q) {
                return q.x == from && q.w == tx - from && q.y + q.h == ty;
            });
            if (above != out.end())
                ++above->h;
            else
                out.push_back(SDL_Rect{from, ty, tx - from, 1});
        }
    for (SDL_Rect& q : out) {
        q.x *= tile;
        q.y *= tile;
        q.w = std::min(q.w * tile, w - q.x);
        q.h = std::min(q.h * tile, h - q.y);
    }
    // Too many: the two whose joint box adds the least are joined, again and again (a rectangle
    // may then overlap another: each is cleared before it is drawn, so overlaps come out right).
    auto areaOf = [](const SDL_Rect& q) { return static_cast<long>(q.w) * q.h; };
    if (out.size() > 8 * maxRects) {
        SDL_Rect box = out[0];
        for (const SDL_Rect& q : out) SDL_UnionRect(&box, &q, &box);
        out.assign(1, box);
    }
    while (out.size() > maxRects) {
        size_t bi = 0, bj = 1;
        long best = std::numeric_limits<long>::max();
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t j = i + 1; j < out.size(); ++j) {
                SDL_Rect u;
                SDL_UnionRect(&out[i], &out[j], &u);
                const long extra = areaOf(u) - areaOf(out[i]) - areaOf(out[j]);
                if (extra < best) {
                    best = extra;
                    bi = i;
                    bj = j;
                }
            }
        SDL_UnionRect(&out[bi], &out[bj], &out[bi]);
        out.erase(out.begin() + static_cast<long>(bj));
    }
    return out;
}

void SdlRenderer::planRedraw() {
    redraw_.clear();
    const size_t n = tiles_.size();
    const bool comparable = lastTiles_.size() == n && lastTileCols_ == tileCols_ && lastW_ == outW_ && lastH_ == outH_ &&
                            keptWays_ == ways_ && lastKeeping_ == keeping_;
    std::vector<char>& changed = changedTiles_;
    changed.assign(n, 1);
    size_t count = n;
    if (comparable) {
        count = 0;
        for (size_t k = 0; k < n; ++k) count += (changed[k] = tiles_[k] != lastTiles_[k]);
    }
    lastTiles_.swap(tiles_);
    lastTileCols_ = tileCols_;
    lastW_ = outW_;
    lastH_ = outH_;
    keptWays_ = ways_;
    lastKeeping_ = keeping_;
    stats_.tiles = static_cast<int>(n);
    // Every object the same as in the frame the output shows: nothing to draw, copy or present.
    if (comparable && count == 0 && !outputLost_) {
        stats_.unchanged = true;
        return;
    }
    outputLost_ = false;
    stats_.redrawnTiles = static_cast<int>(count);
    if (!keeping_) {
        stats_.redrawnTiles = static_cast<int>(n);
        return;
    }
    if (2 * count > n) {
        stats_.keptMode = 0;
        stats_.redrawnTiles = static_cast<int>(n);
        return;
    }
    if (!keptValid_ || !kept_ || keptW_ != outW_ || keptH_ != outH_) {
        stats_.keptMode = 1;
        stats_.redrawnTiles = static_cast<int>(n);
        stats_.redrawRects = 1;
        return;
    }
    stats_.keptMode = 2;
    if (count == 0) return;
    redraw_ = rectsOfTiles(changed, tileCols_, tileRows_, kKeptTile, outW_, outH_, kMaxRedrawRects);
    for (const SDL_Rect& q : redraw_) stats_.redrawPixels += static_cast<double>(q.w) * q.h;
    stats_.redrawRects = static_cast<int>(redraw_.size());
}

void SdlRenderer::setClip(const std::optional<SDL_Rect>& clip) {
    const bool same = clip.has_value() == clip_.has_value() &&
                      (!clip || (clip->x == clip_->x && clip->y == clip_->y && clip->w == clip_->w && clip->h == clip_->h));
    if (same) return;
    clip_ = clip;
    if (!clip_) {
        clipIndex_ = -1;
        return;
    }
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i] && clips_[i]->x == clip_->x && clips_[i]->y == clip_->y && clips_[i]->w == clip_->w &&
            clips_[i]->h == clip_->h) {
            clipIndex_ = static_cast<int>(i);
            return;
        }
    clips_.push_back(clip_);
    clipIndex_ = static_cast<int>(clips_.size()) - 1;
}

// --- the shape atlas -------------------------------------------------------------------------

SdlRenderer::ShapeSource SdlRenderer::page() {
    SDL_Texture* t = shapeTexture();
    return ShapeSource{t, 1.0f / shapes::kPageW, 1.0f / shapes::kPageH, 0, shapes::kPageFreeTop, shapes::kPageH,
                       shapes::kPageW, pageOwner_};
}

std::unordered_map<SDL_Texture*, SdlRenderer::RoundedPictures>& SdlRenderer::roundedPictures() {
    static std::unordered_map<SDL_Texture*, RoundedPictures> all;
    return all;
}

SdlRenderer::ShapeSource SdlRenderer::plainSource() {
    if (!atlasShapes()) return ShapeSource{};
    return strip_.texture ? strip_ : page();
}

SDL_Texture* SdlRenderer::shapeTexture() {
    if (shapes_ || shapesFailed_) return shapes_.get();
    shapesFailed_ = true;  // tried once; a renderer that cannot make it keeps the triangles
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, shapes::kPageW, shapes::kPageH, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) return nullptr;
    auto* px = static_cast<Uint8*>(s->pixels);
    std::fill(px, px + static_cast<size_t>(s->pitch) * shapes::kPageH, Uint8{0});
    shapes::paint(*s, 0, 0, true);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_.get(), s.get());
    if (!t) {
        log(std::string("cannot make the shape atlas; shapes stay triangles: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    shapes_.reset(t);
    shapesFailed_ = false;
    return t;
}

}  // namespace qh
