/*
 * Turns text into wrapped, aligned lines and then into white textures whose alpha holds the
 * glyphs. A request goes from font name to file, to an open font at a whole point size, to a
 * layout, and in render() on to a texture; each of these steps keeps its results in a table. Line
 * breaks come from the nominal size for measuring and drawing alike, so text wraps the same at any
 * window scale while its glyphs are rasterised at the scaled size. Missing fonts end in a null or
 * empty result, not an exception.
 */
#include "engine/sdl/sdlText.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"

namespace qh {

namespace fs = std::filesystem;

namespace {

// Names match exactly, case included. The bundled face is looked for in the first folder given to
// SdlText, the fallback in the second.
struct FontChoice {
    const char* name;
    const char* bundled;   // in fonts/
    const char* fallback;  // in the system's DejaVu folder
};

// The phone's font names and the faces that stand in for them on the desktop (fonts/README.txt).
constexpr FontChoice kFonts[] = {
    {"LavanderiaSturdy", "LeckerliOne-Regular.ttf", "DejaVuSans-Bold.ttf"},
    {"Lavanderia-Sturdy", "LeckerliOne-Regular.ttf", "DejaVuSans-Bold.ttf"},
    {"Cambria", "GentiumPlus-Regular.ttf", "DejaVuSerif.ttf"},
    {"Cambria Italic", "GentiumPlus-Italic.ttf", "DejaVuSerif-Italic.ttf"},
    {"system", "DejaVuSans.ttf", "DejaVuSans.ttf"},
    {"system-bold", "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf"},
};
constexpr const char* kLastResort = "DejaVuSans.ttf";

// Neither table drops single entries: on reaching its limit it is emptied and fills again from the
// texts and sizes still in use.
constexpr size_t kMaxLayouts = 4096;
constexpr size_t kMaxFonts = 48;

bool exists(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Rounds halves up, so 12.5 gives 13, and 0.3 is raised to 1. render() divides by this value, so
// it must not reach zero.
int pointSize(double size) { return std::max(1, static_cast<int>(std::lround(size))); }

// Width in pixels at the font's own size. Empty text and a failed measurement both count as 0.
double widthOf(TTF_Font* f, const std::string& s) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Byte length of the UTF-8 sequence that starts with c (1 for a stray continuation byte).
size_t utf8Len(unsigned char c) {
    // The tests must run from the highest lead byte down: 0xE2, which starts a three-byte
    // sequence, would also pass the 0xC0 test.
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

// A failed start is not fatal: font() then returns nullptr, measure() turns to TextMetrics and
// render() returns nothing.
SdlText::SdlText(std::string fontDir, std::string systemFontDir)
    : fontDir_(std::move(fontDir)), systemDir_(std::move(systemFontDir)) {
    ttf_ = TTF_Init() == 0;  // counted by SDL_ttf: each SdlText holds one reference
    if (!ttf_) log(std::string("cannot start SDL_ttf: ") + TTF_GetError());
}

SdlText::~SdlText() {
    released_.clear();
    textures_.clear();
    lru_.clear();
    // Fonts have to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
    if (ttf_) TTF_Quit();
}

// Textures belong to one renderer, so all of them go, the evicted ones included, and the pixel
// count restarts with them. Fonts and layouts do not depend on a renderer and stay.
void SdlText::setRenderer(RendererRef renderer) {
    renderer_ = renderer;
    released_.clear();
    textures_.clear();
    lru_.clear();
    texturePixels_ = 0;
}

std::string SdlText::fontFile(const std::string& name) const {
    if (auto it = files_.find(name); it != files_.end()) return it->second;
    const FontChoice* choice = nullptr;
    for (const auto& c : kFonts)
        if (name == c.name) choice = &c;
    std::string file;
    if (!choice) {
        log("unknown font \"" + name + "\", using DejaVu Sans");
        file = (fs::path(systemDir_) / kLastResort).string();
    } else if (fs::path bundled = fs::path(fontDir_) / choice->bundled; fs::exists(bundled)) {
        file = bundled.string();
    } else {
        file = (fs::path(systemDir_) / choice->fallback).string();
        log("font file " + bundled.string() + " for \"" + name + "\" is missing, using " + file);
    }
    if (!exists(file)) {
        log("font file " + file + " is missing too; \"" + name + "\" cannot be drawn");
        file.clear();
    }
    // An empty result is remembered too, so each problem with a name is logged once and not on
    // every lookup.
    files_[name] = file;
    return file;
}

// Fonts are kept by file and size, so two names for one face share an open font. The pointer is
// good until a later call finds the table full and closes every font; use it before asking for
// another.
TTF_Font* SdlText::font(const std::string& name, int pt) const {
    if (!ttf_) return nullptr;
    const std::string file = fontFile(name);
    if (file.empty()) return nullptr;
    auto key = std::make_pair(file, pt);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (fonts_.size() >= kMaxFonts) {
        // Sizes come and go with the window scale; starting over is simpler than an LRU here.
        for (auto& [k, f] : fonts_) TTF_CloseFont(f);
        fonts_.clear();
    }
    std::string why;
    TTF_Font* f = regularOrAbsent(file, why) ? TTF_OpenFont(file.c_str(), pt) : nullptr;
    if (!f) {
        log("cannot open font " + file + ": " + TTF_GetError());
        files_[name] = "";  // do not try, and log, on every frame
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_[key] = f;
    return f;
}

// Splits at newlines first, then wraps each paragraph if there is a box. Empty text still gives
// one line, so it is one line high, and "a\n" gives two.
SdlText::Layout SdlText::build(TTF_Font* f, const std::string& text, double boxWidth, TextAlign align) const {
    Layout lay;
    lay.lineSkip = TTF_FontLineSkip(f);
    auto push = [&](std::string s) {
        // Blanks at the end of a line take no room on screen, and a wrapped line shows none.
        while (!s.empty() && s.back() == ' ') s.pop_back();
        const double w = widthOf(f, s);
        lay.lines.push_back(Line{std::move(s), 0, w});
    };
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The fonts have no glyph for a tab; the game's texts use it as a wider blank.
        for (auto& ch : para)
            if (ch == '\t' || ch == '\r') ch = ' ';
        if (boxWidth <= 0) {
            push(para);
        } else {
            // Greedy word wrap; a word wider than the box is broken between characters.
            std::string line;
            size_t i = 0;
            // The end position counts as well, so an empty paragraph passes through once; the last
            // word sets i to size + 1, which ends the loop.
            while (i <= para.size()) {
                size_t sp = para.find(' ', i);
                if (sp == std::string::npos) sp = para.size();
                std::string word = para.substr(i, sp - i);
                std::string tryLine = line.empty() ? word : line + " " + word;
                if (widthOf(f, tryLine) <= boxWidth || (line.empty() && word.empty())) {
                    line = std::move(tryLine);
                } else {
                    if (!line.empty()) push(std::move(line));
                    line.clear();
                    if (widthOf(f, word) <= boxWidth) {
                        line = std::move(word);
                    } else {
                        // With characters 10 wide and a box of 40, "abcdefghi k" becomes "abcd",
                        // "efgh" and "i k": the last piece stays open for the words that follow.
                        std::string piece;
                        for (size_t k = 0; k < word.size();) {
                            // The length is cut at the end of the word, so an incomplete sequence
                            // there cannot carry k past it.
                            const size_t n = std::min(utf8Len(static_cast<unsigned char>(word[k])), word.size() - k);
                            std::string next = piece + word.substr(k, n);
                            // A piece takes at least one character even if that alone is wider
                            // than the box; otherwise an empty line would be pushed ahead of it.
                            if (!piece.empty() && widthOf(f, next) > boxWidth) {
                                push(std::move(piece));
                                next = word.substr(k, n);
                            }
                            piece = std::move(next);
                            k += n;
                        }
                        line = std::move(piece);
                    }
                }
                i = sp + 1;
            }
            push(std::move(line));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    double widest = 0;
    for (const auto& l : lay.lines) widest = std::max(widest, l.width);
    // Lines are aligned within the box, or within the widest line without one. In a box of 200, a
    // line of 120 starts at 40 when centred and at 80 when right-aligned.
    lay.width = boxWidth > 0 ? boxWidth : widest;
    lay.height = static_cast<double>(lay.lines.size()) * lay.lineSkip;
    for (auto& l : lay.lines) {
        if (align == TextAlign::Center) l.x = (lay.width - l.width) / 2;
        if (align == TextAlign::Right) l.x = lay.width - l.width;
    }
    return lay;
}

const SdlText::Layout* SdlText::layout(const std::string& name, double size, const std::string& text,
                                       double boxWidth, TextAlign align) const {
    const int pt = pointSize(size);
    // The separators keep neighbouring numbers apart: without them size 1 with box 12 and size 11
    // with box 2 would both read "112.000000".
    std::string key = name + '\x1f' + std::to_string(pt) + '\x1f' + std::to_string(boxWidth) + '\x1f' +
                      std::to_string(static_cast<int>(align)) + '\x1f' + text;
    if (auto it = layouts_.find(key); it != layouts_.end()) return &it->second;
    TTF_Font* f = font(name, pt);
    if (!f) return nullptr;
    // Clearing comes before the insertion, so the returned pointer refers to a live entry. It
    // lasts until a later call clears the table.
    if (layouts_.size() >= kMaxLayouts) layouts_.clear();
    return &layouts_.emplace(std::move(key), build(f, text, boxWidth, align)).first->second;
}

void SdlText::measure(const std::string& name, double size, const std::string& text, double boxWidth, double& w,
                      double& h) const {
    // Alignment moves lines but changes neither width nor height, so Left serves for every caller.
    if (const Layout* lay = layout(name, size, text, boxWidth, TextAlign::Left)) {
        w = lay->width;
        h = lay->height;
        return;
    }
    TextMetrics::measure(name, size, text, boxWidth, w, h);
}

std::optional<SdlText::Rendered> SdlText::render(const std::string& name, double size, const std::string& text,
                                                 double boxWidth, TextAlign align, double pixelScale) {
    // Holding this reference keeps the renderer alive until the texture is made.
    RendererRef r = renderer_.lock();
    if (!r || text.empty()) return std::nullopt;
    const Layout* lay = layout(name, size, text, boxWidth, align);
    if (!lay) return std::nullopt;
    const int nominal = pointSize(size);
    const int pt = std::max(1, static_cast<int>(std::lround(nominal * std::max(pixelScale, 0.05))));
    // The true ratio after rounding, not pixelScale: size 13 at scale 1.5 gives 19.5, so 20 points
    // and a k of about 1.538. Positions and sizes have to follow the glyphs as they are really
    // drawn.
    const double k = static_cast<double>(pt) / nominal;

    const std::string key = fontFile(name) + '\x1f' + std::to_string(pt) + '\x1f' + std::to_string(boxWidth) +
                            '\x1f' + std::to_string(static_cast<int>(align)) + '\x1f' + text;
    if (auto it = textures_.find(key); it != textures_.end()) {
        // Moves the entry to the front as the most recently used; splice leaves the iterator
        // stored in textures_ valid.
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->rendered;
    }

    // Fetched after layout(), whose own font() call may close every open font. The layout is
    // unaffected by this call.
    TTF_Font* f = font(name, pt);
    if (!f) return std::nullopt;
    struct Placed {
        SurfacePtr s;
        int x, y;
    };
    std::vector<Placed> placed;
    // Starts from the layout's size, which keeps the empty margins of a box, and grows below where
    // glyphs at the scaled size reach further.
    int texW = static_cast<int>(std::ceil(lay->width * k)), texH = static_cast<int>(std::ceil(lay->height * k));
    for (size_t i = 0; i < lay->lines.size(); ++i) {
        const Line& line = lay->lines[i];
        // A blank line has nothing to draw, but its index still counts, so the lines after it keep
        // their height.
        if (line.text.empty()) continue;
        SurfacePtr raw(TTF_RenderUTF8_Blended(f, line.text.c_str(), SDL_Color{255, 255, 255, 255}));
        if (!raw) continue;
        // RGBA32 puts alpha in the fourth byte on any machine, which the merge below depends on.
        SurfacePtr s(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!s) continue;
        const int x = static_cast<int>(std::lround(line.x * k));
        const int y = static_cast<int>(std::lround(static_cast<double>(i) * lay->lineSkip * k));
        texW = std::max(texW, x + s->w);
        texH = std::max(texH, y + s->h);
        placed.push_back(Placed{std::move(s), x, y});
    }
    if (placed.empty() || texW <= 0 || texH <= 0) return std::nullopt;

    // White everywhere, so smooth scaling never pulls a dark fringe in from the transparent
    // pixels; the lines are merged by their coverage, since line boxes can overlap a little.
    SurfacePtr canvas(SDL_CreateRGBSurfaceWithFormat(0, texW, texH, 32, SDL_PIXELFORMAT_RGBA32));
    if (!canvas) return std::nullopt;
    SDL_FillRect(canvas.get(), nullptr, SDL_MapRGBA(canvas->format, 255, 255, 255, 0));
    for (const auto& p : placed) {
        for (int y = 0; y < p.s->h; ++y) {
            const int cy = p.y + y;
            if (cy < 0 || cy >= texH) continue;
            const auto* src = static_cast<const Uint8*>(p.s->pixels) + static_cast<ptrdiff_t>(y) * p.s->pitch;
            auto* dst = static_cast<Uint8*>(canvas->pixels) + static_cast<ptrdiff_t>(cy) * canvas->pitch;
            for (int x = 0; x < p.s->w; ++x) {
                const int cx = p.x + x;
                // A character wider than its box can start left of zero: 14 wide, centred in 10,
                // gives x = -2. Those columns are cut off.
                if (cx < 0 || cx >= texW) continue;
                Uint8& a = dst[cx * 4 + 3];
                a = std::max(a, src[x * 4 + 3]);
            }
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r.get(), canvas.get());
    if (!t) {
        log(std::string("cannot make a text texture: ") + SDL_GetError());
        return std::nullopt;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);

    const size_t pixels = static_cast<size_t>(texW) * static_cast<size_t>(texH);
    // Evicts from the least recently used end until the new texture fits: with a budget of 1000
    // and 900 held, 300 more means going down to 700 or less. One larger than the whole budget
    // empties the list and is still kept.
    while (!lru_.empty() && texturePixels_ + pixels > budget_) {
        texturePixels_ -= lru_.back().pixels;
        // Earlier callers hold plain pointers to these textures, so an evicted one is parked here
        // and not destroyed at once.
        released_.push_back(std::move(lru_.back().texture));
        textures_.erase(lru_.back().key);
        lru_.pop_back();
    }
    // Divided by k, the size is back in layout units, whatever the scale of the pixels.
    Rendered out{t, texW / k, texH / k};
    lru_.push_front(TexEntry{key, shareTexture(t, r), out, pixels});
    textures_[key] = lru_.begin();
    texturePixels_ += pixels;
    return out;
}

}  // namespace qh
