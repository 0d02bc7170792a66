// What one drawn pixel costs on the accelerated renderer, for each drawing state we could choose:
// SDL's blend modes (straight alpha, none, a premultiplied custom blend), nearest or linear
// filtering, a white or a tinted vertex colour, RGBA or BGRA texture uploads, and OpenGL drawn by
// hand on SDL's own context with shaders of our own (texture only, texture × a uniform colour,
// texture × a per-vertex colour, and the fixed-function texture stage). The frame on a CPU
// rasteriser (Mesa llvmpipe) is almost all per-pixel shading, so this table says which state, if
// any, shades much more cheaply.
//
// Each case draws L layers of one kind of quad (a full-window upright quad, rotated sprites scaled
// down, upright sprites texel for pixel), reads one pixel back so the work has finished, and takes
// the CPU time of the process (all threads). The cost per pixel is the slope between 2 and 12
// layers, so the clear, the read-back and the per-call overhead drop out; of several runs the
// smallest is kept, since the machine is shared.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" env LP_NUM_THREADS=0 ./pixelCost_bench
//   options: --only TEXT (cases whose name holds TEXT), --runs N, --alpha (ask for a window with
//   8 bits of alpha), --no-depth (a window without depth and stencil buffers), --target (draw into a render-target texture), --dump DIR (a BMP per case)
// LP_PERF=no_rast_linear turns llvmpipe's linear path off: a case whose cost changes with it ran on
// that path.

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Times batches of textured quads and turns the CPU time into nanoseconds per pixel for each
// drawing state. main fills Options and hands them to Bench, whose open must succeed before run,
// since it makes the renderer, loads the GL entry points and builds the textures and programs. run
// names each case and passes measure a closure that draws a given number of layers through SDL or
// raw GL; measure times it and prints the slope. The cases share one renderer, one GL context and
// the scratch vertex vectors, so each draw sets the state it needs, and raw GL drawing puts back
// what SDL relies on.
constexpr int kW = 960, kH = 640, kTex = 256;

// Reads the CPU clock of the whole process, so time spent asleep or given to other programs is not
// counted. Only differences between two readings mean anything. A software rasteriser shades
// inside this process, so its work shows up here; shading done on a graphics card would not.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The OpenGL entry points we call by hand, from SDL's loader, so nothing links libGL directly.
struct Gl {
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM4FPROC Uniform4f;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
    // From here on the signatures are written out by hand instead of taken from the PFNGL types.
    // Each must match the real entry point, APIENTRY included, because load casts whatever address
    // it gets to the declared type and the compiler cannot notice a mismatch.
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* TexEnvi)(GLenum, GLenum, GLint);
    void(APIENTRY* Enable)(GLenum);
    void(APIENTRY* Disable)(GLenum);
    void(APIENTRY* BlendFunc)(GLenum, GLenum);
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* TexCoordPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* ColorPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* EnableClientState)(GLenum);
    void(APIENTRY* DisableClientState)(GLenum);
    void(APIENTRY* DrawArrays)(GLenum, GLint, GLsizei);
    void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void(APIENTRY* GetIntegerv)(GLenum, GLint*);
    void(APIENTRY* MatrixMode)(GLenum);
    void(APIENTRY* LoadIdentity)();
    void(APIENTRY* Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void(APIENTRY* PushMatrix)();
    void(APIENTRY* PopMatrix)();
    void(APIENTRY* PushAttrib)(GLbitfield);
    void(APIENTRY* PopAttrib)();
    void(APIENTRY* PushClientAttrib)(GLbitfield);
    void(APIENTRY* PopClientAttrib)();
    void(APIENTRY* Color4ub)(GLubyte, GLubyte, GLubyte, GLubyte);
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    const GLubyte*(APIENTRY* GetString)(GLenum);

    // Needs a current GL context, so open calls it after the renderer exists. It goes through the
    // whole list even after a failure, so one run names every entry point that was not found, and
    // then returns false.
    bool load() {
        bool ok = true;
        auto get = [&](auto& fn, const char* name) {
            // fn is a reference to a member, so the reference is stripped from its type to get the
            // pointer type to cast to. The generic lambda lets one body serve every signature.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
            if (!fn) {
                std::fprintf(stderr, "pixelCost: no %s\n", name);
                ok = false;
            }
        };
        get(CreateShader, "glCreateShader");
        get(ShaderSource, "glShaderSource");
        get(CompileShader, "glCompileShader");
        get(GetShaderiv, "glGetShaderiv");
        get(GetShaderInfoLog, "glGetShaderInfoLog");
        get(CreateProgram, "glCreateProgram");
        get(AttachShader, "glAttachShader");
        get(LinkProgram, "glLinkProgram");
        get(GetProgramiv, "glGetProgramiv");
        get(UseProgram, "glUseProgram");
        get(GetUniformLocation, "glGetUniformLocation");
        get(Uniform1i, "glUniform1i");
        get(Uniform4f, "glUniform4f");
        get(BlendFuncSeparate, "glBlendFuncSeparate");
        get(ActiveTexture, "glActiveTexture");
        get(BindFramebuffer, "glBindFramebuffer");
        get(BlitFramebuffer, "glBlitFramebuffer");
        get(GenTextures, "glGenTextures");
        get(BindTexture, "glBindTexture");
        get(TexImage2D, "glTexImage2D");
        get(TexParameteri, "glTexParameteri");
        get(TexEnvi, "glTexEnvi");
        get(Enable, "glEnable");
        get(Disable, "glDisable");
        get(BlendFunc, "glBlendFunc");
        get(VertexPointer, "glVertexPointer");
        get(TexCoordPointer, "glTexCoordPointer");
        get(ColorPointer, "glColorPointer");
        get(EnableClientState, "glEnableClientState");
        get(DisableClientState, "glDisableClientState");
        get(DrawArrays, "glDrawArrays");
        get(ReadPixels, "glReadPixels");
        get(GetIntegerv, "glGetIntegerv");
        get(MatrixMode, "glMatrixMode");
        get(LoadIdentity, "glLoadIdentity");
        get(Ortho, "glOrtho");
        get(PushMatrix, "glPushMatrix");
        get(PopMatrix, "glPopMatrix");
        get(PushAttrib, "glPushAttrib");
        get(PopAttrib, "glPopAttrib");
        get(PushClientAttrib, "glPushClientAttrib");
        get(PopClientAttrib, "glPopClientAttrib");
        get(Color4ub, "glColor4ub");
        get(Viewport, "glViewport");
        get(GetString, "glGetString");
        return ok;
    }
};

// Builds one program from a vertex and a fragment source. Errors go to stderr with the driver's
// log for a stage, and the program name is returned either way, so a message here is what explains
// a case with an odd picture or time. The context must be current and gl loaded.
GLuint compile(Gl& gl, const char* vs, const char* fs) {
    auto stage = [&](GLenum kind, const char* src) {
        GLuint s = gl.CreateShader(kind);
        gl.ShaderSource(s, 1, &src, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char logText[1024];
            gl.GetShaderInfoLog(s, sizeof logText, nullptr, logText);
            std::fprintf(stderr, "pixelCost: shader: %s\n", logText);
        }
        return s;
    };
    GLuint p = gl.CreateProgram();
    gl.AttachShader(p, stage(GL_VERTEX_SHADER, vs));
    gl.AttachShader(p, stage(GL_FRAGMENT_SHADER, fs));
    gl.LinkProgram(p);
    GLint ok = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) std::fprintf(stderr, "pixelCost: program did not link\n");
    return p;
}

// Shared by the three fragment shaders. ftransform uses the fixed-function matrices, so the
// projection set in drawGl serves both these programs and the fixed-function case, and the quads
// land on the same pixels. uv and col come from the client arrays, or from the current colour when
// the colour array is off.
constexpr const char* kVs = "#version 110\n"
                            "varying vec2 uv; varying vec4 col;\n"
                            "void main() { gl_Position = ftransform(); uv = gl_MultiTexCoord0.xy; col = gl_Color; }\n";
constexpr const char* kFsTex = "#version 110\n"
                               "uniform sampler2D tex; varying vec2 uv;\n"
                               "void main() { gl_FragColor = texture2D(tex, uv); }\n";
constexpr const char* kFsTexUniform = "#version 110\n"
                                      "uniform sampler2D tex; uniform vec4 tint; varying vec2 uv;\n"
                                      "void main() { gl_FragColor = texture2D(tex, uv) * tint; }\n";
constexpr const char* kFsTexVarying = "#version 110\n"
                                      "uniform sampler2D tex; varying vec2 uv; varying vec4 col;\n"
                                      "void main() { gl_FragColor = texture2D(tex, uv) * col; }\n";

// Interleaved layout that drawGl hands to GL by address: position, texture coordinate, then four
// colour bytes, with sizeof(Vertex) as the stride. A change of member types or order must be
// matched in the three pointer calls there.
struct Vertex {
    float x, y, u, v;
    Uint8 r, g, b, a;
};

// One layer of a kind of quad, as a triangle list (6 points a quad), and the pixels it covers.
struct Geometry {
    std::string name;
    std::vector<Vertex> verts;
    // Divisor for the cost per pixel. Where quads overlap, the shared pixels count once for each
    // quad, since each quad shades them again.
    double pixels = 0;
};

// Appends a w by h quad centred on (cx, cy) and turned by turn radians, as two triangles that
// share the diagonal from the first corner to the third. The corners are rotated about the centre
// before it is added, so the quad turns in place.
void quad(Geometry& g, float cx, float cy, float w, float h, float turn) {
    const float c = std::cos(turn), s = std::sin(turn);
    auto at = [&](float dx, float dy, float u, float v) {
        g.verts.push_back({cx + dx * c - dy * s, cy + dx * s + dy * c, u, v, 255, 255, 255, 255});
    };
    const float hw = w / 2, hh = h / 2;
    at(-hw, -hh, 0, 0);
    at(hw, -hh, 1, 0);
    at(hw, hh, 1, 1);
    at(-hw, -hh, 0, 0);
    at(hw, hh, 1, 1);
    at(-hw, hh, 0, 1);
    // Turning keeps the area, so w × h holds for any angle. The 24 turned quads of 160 × 160 add
    // up to 614400, the same as the one full quad of 960 × 640.
    g.pixels += static_cast<double>(w) * h;
}

// Builds the three layouts in a fixed order: full, turned, upright. run picks the turned one by
// its index 1 for the clipped and kept-picture cases, so a new layout belongs at the end.
std::vector<Geometry> geometries() {
    std::vector<Geometry> out;
    Geometry full{"full", {}, 0};
    quad(full, kW / 2.0f, kH / 2.0f, kW, kH, 0);  // the background's case: one layer over all
    out.push_back(full);
    Geometry turned{"turned", {}, 0};  // foxes and clouds: turned and scaled down, overlapping a little
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 6; ++col) quad(turned, 80.0f + col * 160, 80.0f + row * 160, 160, 160, 0.52f);
    out.push_back(turned);
    Geometry upright{"upright", {}, 0};  // texel for pixel, on whole pixels
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 7; ++col) {
            // Whole-number corners keep texel centres on pixel centres. The last column starts at
            // 2 + 6 × 136 = 818 and ends at 946, the last row starts at 2 + 4 × 126 = 506 and ends
            // at 634, so the grid stays inside 960 × 640. Rows are 126 apart for a height of 128
            // and so overlap by 2 pixels.
            const float x0 = 2.0f + col * 136, y0 = 2.0f + row * 126, x1 = x0 + 128, y1 = y0 + 128;
            // The middle 128 texels of 256, drawn over 128 pixels, give the one-to-one scale. This
            // part is wholly opaque: its corner texel lies about 90 from the disc's centre, and
            // the disc stays solid out to 114.
            const float u0 = 64.0f / kTex, u1 = 192.0f / kTex;
            for (auto [x, y, u, v] : {std::array{x0, y0, u0, u0}, std::array{x1, y0, u1, u0}, std::array{x1, y1, u1, u1},
                                      std::array{x0, y0, u0, u0}, std::array{x1, y1, u1, u1}, std::array{x0, y1, u0, u1}})
                upright.verts.push_back({x, y, u, v, 255, 255, 255, 255});
            upright.pixels += 128.0 * 128.0;
        }
    out.push_back(upright);
    return out;
}

// A sprite-like picture: a soft-edged disc of colour on a clear ground, so blending has real work.
std::vector<Uint8> picture(bool premultiplied, bool bgra) {
    std::vector<Uint8> px(static_cast<size_t>(kTex) * kTex * 4);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            // 127.5 is the middle of texels 0 to 255. Alpha falls from 1 to 0 over the last 6
            // texels of the radius: at a distance of 114 or less it is 1, at 117 it is (120 - 117)
            // / 6 = 0.5, and from 120 on it is 0.
            const double d = std::hypot(x - 127.5, y - 127.5);
            const double a = std::clamp((120.0 - d) / 6.0, 0.0, 1.0);
            double r = 0.3 + 0.7 * x / kTex, g = 0.2 + 0.6 * y / kTex, b = ((x ^ y) & 16) ? 0.9 : 0.4;
            // Scaling happens before rounding to bytes, so the stored colour never exceeds the
            // stored alpha by more than rounding. The premultiplied blend adds the source colour
            // as it is, so a clear texel must hold black or it would still brighten the ground.
            if (premultiplied) r *= a, g *= a, b *= a;
            Uint8* p = &px[(static_cast<size_t>(y) * kTex + x) * 4];
            const Uint8 R = static_cast<Uint8>(std::lround(r * 255)), G = static_cast<Uint8>(std::lround(g * 255)),
                        B = static_cast<Uint8>(std::lround(b * 255)), A = static_cast<Uint8>(std::lround(a * 255));
            if (bgra) {
                // Byte order in memory. On a little-endian machine this is what both SDL's
                // ARGB8888 and GL_BGRA with the 8_8_8_8_REV type read, and the other branch is
                // what ABGR8888 and GL_RGBA bytes read, so one buffer feeds both uploads in open.
                p[0] = B, p[1] = G, p[2] = R, p[3] = A;
            } else {
                p[0] = R, p[1] = G, p[2] = B, p[3] = A;
            }
        }
    return px;
}

// Layer counts of the two timed draws. They must differ, as measure divides by the difference, and
// the heading printed by run spells out 2..12 in its text, so change both together.
constexpr int kFew = 2, kMany = 12;

// The two measured draws live in functions of their own, so an instruction count can be taken of
// them alone: valgrind --tool=callgrind --toggle-collect=pixelCostFew --toggle-collect=pixelCostMany
// (with --runs 1 and --only naming one case), then callgrind_annotate --inclusive=yes.
__attribute__((noinline)) void pixelCostFew(const std::function<void(int)>& draw) { draw(kFew); }
// Same body as pixelCostFew apart from the count, so the cost of the call through std::function is
// equal in both and cancels in the slope.
__attribute__((noinline)) void pixelCostMany(const std::function<void(int)>& draw) { draw(kMany); }

// straight multiplies the source colour by its alpha while blending, none overwrites the ground,
// and premultiplied expects colours already multiplied. The last also selects the texture:
// comparing with it gives the first index into sdlTex_ and glTex_.
enum class Blend { straight, none, premultiplied };
const char* blendName(Blend b) {
    return b == Blend::straight ? "straight" : b == Blend::none ? "none" : "premul";
}

struct Options {
    std::string only;
    // Must be at least 1, which main enforces: with no run the minima in measure would keep their
    // starting values.
    int runs = 5;
    bool alpha = false, target = false, noDepth = false;
    std::string dump;
};

class Bench {
public:
    explicit Bench(Options o) : opt_(std::move(o)) {}

    // Sets up everything run needs, in an order that matters: hints before the renderer, GL
    // attributes before the window, entry points after the context, textures and programs last.
    // Returns false after a message at the first step that fails.
    bool open() {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        // Asking for a driver by hint makes SDL 2 leave batching off by default, so it is
        // requested explicitly. With batching, draws wait in a queue until a flush or a read-back,
        // which is why raw GL code here flushes first.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");
        if (opt_.alpha) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        if (opt_.noDepth) {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        }
        window_ = SDL_CreateWindow("pixelCost", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH, 0);
        if (!window_) return fail("SDL_CreateWindow");
        r_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!r_) return fail("SDL_CreateRenderer");
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(r_, &info);
        // The driver hint is only a wish, and SDL may fall back to another renderer. The hand-made
        // GL calls need SDL's own OpenGL context, so any other driver ends the run.
        if (std::strcmp(info.name, "opengl") != 0) {
            std::fprintf(stderr, "pixelCost: needs the opengl renderer, got %s\n", info.name);
            return false;
        }
        if (!gl_.load()) return false;
        int alphaBits = 0, depthBits = 0;
        // The attributes set above are requests; these calls ask what the context really got, so
        // the printed header describes the window that was measured.
        SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alphaBits);
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
        std::printf("# GL_RENDERER %s; window alpha bits %d, depth bits %d; %s\n",
                    reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER)), alphaBits, depthBits,
                    opt_.target ? "drawing into a render-target texture" : "drawing into the window");
        if (opt_.target) {
            // Once set, this texture stays the render target for the whole run, so both the draws
            // and the read-backs go to it, and drawGl turns its projection over to match.
            target_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
            if (!target_ || SDL_SetRenderTarget(r_, target_) != 0) return fail("render target");
        }
        // Four pictures, one for each pair of alpha form and byte order, each uploaded twice: once
        // as an SDL texture and once as a GL texture of our own. Both paths therefore sample the
        // same bytes.
        for (int premul = 0; premul < 2; ++premul)
            for (int bgra = 0; bgra < 2; ++bgra) {
                auto px = picture(premul, bgra);
                SDL_Texture* t = SDL_CreateTexture(r_, bgra ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888,
                                                   SDL_TEXTUREACCESS_STATIC, kTex, kTex);
                if (!t || SDL_UpdateTexture(t, nullptr, px.data(), kTex * 4) != 0) return fail("texture");
                sdlTex_[premul][bgra] = t;
                gl_.GenTextures(1, &glTex_[premul][bgra]);
                // The upload has to bind our texture, so the binding SDL left is noted and put
                // back; otherwise SDL could believe its own texture is still bound.
                GLint was = 0;
                gl_.GetIntegerv(GL_TEXTURE_BINDING_2D, &was);
                gl_.BindTexture(GL_TEXTURE_2D, glTex_[premul][bgra]);
                gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTex, kTex, 0, bgra ? GL_BGRA : GL_RGBA,
                               bgra ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE, px.data());
                gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                gl_.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(was));
            }
        // The indices match the shader numbers used in run. Slot 0 stays 0, the fixed-function
        // case, which has no program.
        programs_[1] = compile(gl_, kVs, kFsTex);
        programs_[2] = compile(gl_, kVs, kFsTexUniform);
        programs_[3] = compile(gl_, kVs, kFsTexVarying);
        // Colour and alpha both become source + ground × (1 - source alpha). A half-clear texel
        // stored as 0.4 over a ground of 0.6 gives 0.4 + 0.6 × 0.5 = 0.7.
        premulBlend_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                                  SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                  SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        return true;
    }

    // Measures 3 × 3 × 2 × 2 × 2 = 72 SDL cases, then 3 × 4 × 3 × 2 × 2 = 144 GL cases, then the
    // clipped draw and, when drawing to the window, three ways of copying a kept picture. The
    // closures capture loop variables by reference, which holds because measure runs them before
    // it returns.
    void run() {
        const auto geos = geometries();
        std::printf("# path shader blend filter colour format geometry: CPU ns per pixel (slope 2..12 layers, min of %d)\n",
                    opt_.runs);
        for (const auto& g : geos)
            for (Blend blend : {Blend::straight, Blend::none, Blend::premultiplied})
                for (bool nearest : {false, true})
                    for (bool tint : {false, true})
                        for (bool bgra : {false, true}) {
                            const std::string name = std::string("sdl - ") + blendName(blend) + (nearest ? " nearest" : " linear") +
                                                     (tint ? " tint" : " white") + (bgra ? " bgra " : " rgba ") + g.name;
                            measure(name, g, [&](int layers) { drawSdl(g, blend, nearest, tint, bgra, layers); });
                        }
        // Our own drawing on SDL's context: 0 = fixed-function texture stage (modulated by the
        // vertex colour), 1 = texture only, 2 = texture × uniform, 3 = texture × varying.
        const char* shaderNames[] = {"fixed", "tex", "tex*uniform", "tex*varying"};
        for (const auto& g : geos)
            for (int shader = 0; shader < 4; ++shader)
                for (Blend blend : {Blend::straight, Blend::none, Blend::premultiplied})
                    for (bool nearest : {false, true})
                        for (bool bgra : {false, true}) {
                            // The texture-only shader has no colour input, so it is labelled and
                            // drawn white; the other three are measured only with the tint.
                            const bool tint = shader != 1;
                            const std::string name = std::string("gl ") + shaderNames[shader] + " " + blendName(blend) +
                                                     (nearest ? " nearest" : " linear") + (tint ? " tint" : " white") +
                                                     (bgra ? " bgra " : " rgba ") + g.name;
                            measure(name, g, [&](int layers) { drawGl(g, shader, blend, nearest, tint, bgra, layers); });
                        }
        // What drawing only the changed part of a kept picture would cost. The turned sprites with a
        // clip rectangle of a tenth of the window (counted per pixel of the whole quads: about a
        // tenth of the unclipped cost if clipping drops the rest), and the price of keeping the
        // picture: a window-sized target texture copied into the window.
        const Geometry& turned = geos[1];
        // 320 × 192 = 61440 pixels, a tenth of 614400. It contains the window's centre, so the
        // pixel read back lies in the drawn part.
        const SDL_Rect tenth{300, 200, 320, 192};
        measure("sdl - straight linear tint rgba turned, clipped to 1/10", turned, [&](int layers) {
            SDL_RenderSetClipRect(r_, &tenth);
            drawSdl(turned, Blend::straight, false, true, false, layers);
            SDL_RenderSetClipRect(r_, nullptr);
        });
        // These cases copy into the window, and selecting the null target below means the window,
        // which would undo the target chosen by --target.
        if (!opt_.target) {
            SDL_Texture* kept = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
            if (kept && SDL_SetRenderTarget(r_, kept) == 0) {
                // Gives the kept texture real contents once, outside the timing; the cases below
                // only copy it.
                drawSdl(turned, Blend::straight, false, true, false, 1);
                SDL_SetRenderTarget(r_, nullptr);
                SDL_SetTextureBlendMode(kept, SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(kept, SDL_ScaleModeNearest);
                // No vertices are needed: measure reads only the pixel count, and the closures
                // copy whole windows by themselves.
                Geometry window{"window", {}, static_cast<double>(kW) * kH};
                measure("sdl - none nearest kept picture copied into the window", window, [&](int layers) {
                    clear();
                    for (int i = 0; i < layers; ++i) SDL_RenderCopy(r_, kept, nullptr, nullptr);
                    finish();
                });
                // Turned over on the way, as the renderer copies its kept picture (drawn upside down).
                measure("sdl - none nearest kept picture copied turned over", window, [&](int layers) {
                    clear();
                    for (int i = 0; i < layers; ++i)
                        SDL_RenderCopyEx(r_, kept, nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
                    finish();
                });
                // The same copy as a framebuffer blit, which need not run a shader per pixel.
                GLint keptFbo = 0;
                // SDL does not hand out the framebuffer behind a target texture, so the texture is
                // selected for a moment and the binding is read from GL.
                SDL_SetRenderTarget(r_, kept);
                SDL_RenderFlush(r_);
                gl_.GetIntegerv(GL_FRAMEBUFFER_BINDING, &keptFbo);
                SDL_SetRenderTarget(r_, nullptr);
                measure("gl blit kept picture into the window", window, [&](int layers) {
                    clear();
                    SDL_RenderFlush(r_);
                    GLint drawFbo = 0;
                    // Read after the flush, when SDL's clear has run and the window's framebuffer
                    // is bound. Only the read side is changed next, so the blit still writes to
                    // the window.
                    gl_.GetIntegerv(GL_FRAMEBUFFER_BINDING, &drawFbo);
                    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(keptFbo));
                    // A framebuffer blit obeys the scissor rectangle, so a leftover one would cut
                    // the copy short and make it look cheap.
                    gl_.Disable(GL_SCISSOR_TEST);
                    for (int i = 0; i < layers; ++i)  // SDL's targets are kept top row first: flip
                        gl_.BlitFramebuffer(0, 0, kW, kH, 0, kH, kW, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                    // GL_FRAMEBUFFER sets both sides again. Without it finish would read its pixel
                    // from the kept picture instead of the window.
                    gl_.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
                    finish();
                });
                SDL_DestroyTexture(kept);
            }
        }
    }

private:
    static bool fail(const char* what) {
        std::fprintf(stderr, "pixelCost: %s: %s\n", what, SDL_GetError());
        return false;
    }

    // Gives each call the same opaque ground, so neither the timing nor a dumped picture depends
    // on the case before it.
    void clear() {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, 40, 60, 80, 255);
        SDL_RenderClear(r_);
    }

    // Reading a pixel forces SDL to send its queue and GL to complete the drawing before the clock
    // is read again. Without it much of the shading could fall outside the timed span. Nothing is
    // ever presented, so the picture is still there for dump.
    void finish() {
        Uint8 px[4];
        SDL_Rect one{kW / 2, kH / 2, 1, 1};
        SDL_RenderReadPixels(r_, &one, SDL_PIXELFORMAT_RGBA32, px, 4);
    }

    static constexpr SDL_Color kTint{255, 200, 150, 200};

    // Draws the layers through SDL_RenderGeometry. Blend and scale mode belong to the texture,
    // which many cases share, so both are set on each call. The vertices are rebuilt once per call
    // whatever the layer count, so that work cancels in the slope.
    void drawSdl(const Geometry& g, Blend blend, bool nearest, bool tint, bool bgra, int layers) {
        SDL_Texture* t = sdlTex_[blend == Blend::premultiplied][bgra];
        SDL_SetTextureBlendMode(t, blend == Blend::straight ? SDL_BLENDMODE_BLEND
                                   : blend == Blend::none   ? SDL_BLENDMODE_NONE
                                                            : premulBlend_);
        SDL_SetTextureScaleMode(t, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        verts_.clear();
        SDL_Color c = tint ? kTint : SDL_Color{255, 255, 255, 255};
        // With premultiplied blending the tint needs multiplying too, or its alpha would not dim
        // the colour. kTint becomes {200, 156, 117, 200}: 200 × 200 / 255 is 156.9, cut to 156.
        // drawGl uses the same integer sum, so both paths tint alike.
        if (tint && blend == Blend::premultiplied)
            c = SDL_Color{static_cast<Uint8>(c.r * c.a / 255), static_cast<Uint8>(c.g * c.a / 255),
                          static_cast<Uint8>(c.b * c.a / 255), c.a};
        for (const auto& v : g.verts) verts_.push_back({{v.x, v.y}, c, {v.u, v.v}});
        clear();
        for (int i = 0; i < layers; ++i)
            SDL_RenderGeometry(r_, t, verts_.data(), static_cast<int>(verts_.size()), nullptr, 0);
        finish();
    }

    // Draws the same layers with raw GL on SDL's context. It saves SDL's state, sets its own,
    // draws, reads a pixel back, and restores the state in reverse, so every push here needs its
    // pop at the end. shader is the index described in run.
    void drawGl(const Geometry& g, int shader, Blend blend, bool nearest, bool tint, bool bgra, int layers) {
        clear();
        SDL_RenderFlush(r_);  // what SDL has queued goes first, on its own state
        GLint program = 0;
        // The current program is not covered by glPushAttrib, so it is kept by hand and set again
        // last.
        gl_.GetIntegerv(GL_CURRENT_PROGRAM, &program);
        gl_.PushAttrib(GL_ALL_ATTRIB_BITS);
        gl_.PushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        // Matrix contents are not part of the attribute stack either, so each is pushed on its
        // own. The projection maps vertex coordinates straight to window pixels, with y running
        // down as in SDL.
        gl_.MatrixMode(GL_PROJECTION);
        gl_.PushMatrix();
        gl_.LoadIdentity();
        gl_.Ortho(0, kW, opt_.target ? 0 : kH, opt_.target ? kH : 0, -1, 1);  // a target is drawn upside up
        gl_.MatrixMode(GL_MODELVIEW);
        gl_.PushMatrix();
        gl_.LoadIdentity();
        gl_.Viewport(0, 0, kW, kH);
        gl_.Disable(GL_SCISSOR_TEST);
        gl_.Disable(GL_DEPTH_TEST);
        gl_.ActiveTexture(GL_TEXTURE0);
        gl_.BindTexture(GL_TEXTURE_2D, glTex_[blend == Blend::premultiplied][bgra]);
        // Filters are stored in the texture and cases share it, so they are set each time. It also
        // makes the texture usable: only level 0 was uploaded, and GL's default minifying filter
        // expects mipmaps.
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
        Uint8 c[4] = {255, 255, 255, 255};
        if (tint) {
            c[0] = kTint.r, c[1] = kTint.g, c[2] = kTint.b, c[3] = kTint.a;
            if (blend == Blend::premultiplied)
                for (int k = 0; k < 3; ++k) c[k] = static_cast<Uint8>(c[k] * c[3] / 255);
        }
        // The fixed-function stage multiplies texel by vertex colour and needs GL_TEXTURE_2D
        // enabled; a fragment shader samples without that switch.
        if (shader == 0) {
            gl_.UseProgram(0);
            gl_.Enable(GL_TEXTURE_2D);
            gl_.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        } else {
            gl_.UseProgram(programs_[shader]);
            // Uniforms go to the program in use, so this must follow UseProgram. The 0 is the
            // texture unit made active above. The tint is passed as fractions, 200 becoming 0.784,
            // as GL also does with the byte colours of the vertex array.
            gl_.Uniform1i(gl_.GetUniformLocation(programs_[shader], "tex"), 0);
            if (shader == 2) gl_.Uniform4f(gl_.GetUniformLocation(programs_[shader], "tint"), c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, c[3] / 255.f);
        }
        // Mirrors the SDL modes so the two paths can be compared. The straight case blends alpha
        // with GL_ONE rather than GL_SRC_ALPHA, as SDL_BLENDMODE_BLEND does, so alpha is not
        // multiplied by itself.
        if (blend == Blend::none) {
            gl_.Disable(GL_BLEND);
        } else {
            gl_.Enable(GL_BLEND);
            if (blend == Blend::straight)
                gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            else
                gl_.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        // The geometry is shared and const, so the colour goes into a copy. GL is given addresses
        // inside this vector and reads them at DrawArrays, so it must not be resized between the
        // pointer calls and the draw.
        glVerts_ = g.verts;
        for (auto& v : glVerts_) v.r = c[0], v.g = c[1], v.b = c[2], v.a = c[3];
        gl_.EnableClientState(GL_VERTEX_ARRAY);
        gl_.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_.VertexPointer(2, GL_FLOAT, sizeof(Vertex), &glVerts_[0].x);
        gl_.TexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &glVerts_[0].u);
        if (shader == 0 || shader == 3) {
            gl_.EnableClientState(GL_COLOR_ARRAY);
            gl_.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &glVerts_[0].r);
        } else {
            // SDL may have left its colour array enabled. Switching it off keeps GL from reading
            // colours that these two shaders do not use.
            gl_.DisableClientState(GL_COLOR_ARRAY);
        }
        for (int i = 0; i < layers; ++i) gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(glVerts_.size()));
        Uint8 px[4];
        gl_.ReadPixels(kW / 2, kH / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // Back to the state SDL keeps in its own cache.
        gl_.MatrixMode(GL_MODELVIEW);
        gl_.PopMatrix();
        gl_.MatrixMode(GL_PROJECTION);
        gl_.PopMatrix();
        gl_.PopClientAttrib();
        // Comes after the matrix pops because they change the matrix mode, which this call
        // restores along with the other server state.
        gl_.PopAttrib();
        gl_.UseProgram(static_cast<GLuint>(program));
    }

    // Runs one case and prints its cost. draw(n) must draw n layers, do the same fixed work for
    // any n, and wait for the result before returning. A name that does not contain the --only
    // text is skipped before anything is drawn.
    void measure(const std::string& name, const Geometry& g, const std::function<void(int)>& draw) {
        if (!opt_.only.empty() && name.find(opt_.only) == std::string::npos) return;
        draw(1);  // compiles the shader variant, uploads what is lazy
        // Both start at the largest double, so the first run always replaces them. The two minima
        // are kept apart and may come from different runs.
        double few = std::numeric_limits<double>::max(), many = few;
        for (int i = 0; i < opt_.runs; ++i) {
            double t0 = cpuSeconds();
            pixelCostFew(draw);
            few = std::min(few, cpuSeconds() - t0);
            t0 = cpuSeconds();
            pixelCostMany(draw);
            many = std::min(many, cpuSeconds() - t0);
        }
        // For the full quad the divisor is 10 × 614400 = 6144000 pixels. If 2 layers take 4 ms and
        // 12 take 16 ms, the 12 ms between them give about 1.95 ns per pixel.
        const double ns = (many - few) / ((kMany - kFew) * g.pixels) * 1e9;
        std::printf("RESULT pixelCost %-56s %6.2f ns/px  (%2d layers %.2f ms, %d layers %.2f ms)\n", name.c_str(), ns,
                    kFew, few * 1e3, kMany, many * 1e3);
        std::fflush(stdout);
        if (!opt_.dump.empty()) dump(name);
    }

    // Saves what the last timed draw left, which is the 12-layer picture. The name is taken by
    // value because it is rewritten: "gl tex*uniform none" becomes "gl_texxuniform_none".
    void dump(std::string name) {
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '*', 'x');
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        if (s && SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0)
            SDL_SaveBMP(s, (opt_.dump + "/" + name + ".bmp").c_str());
        SDL_FreeSurface(s);
    }

    Options opt_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    SDL_Texture* target_ = nullptr;
    // Indexed [premultiplied][bgra], as is glTex_, with the bools used directly as 0 or 1.
    SDL_Texture* sdlTex_[2][2] = {};
    GLuint glTex_[2][2] = {};
    GLuint programs_[4] = {};
    SDL_BlendMode premulBlend_ = SDL_BLENDMODE_INVALID;
    Gl gl_{};
    // Scratch space kept between calls so that repeated draws reuse the memory; the contents
    // matter only within one draw.
    std::vector<SDL_Vertex> verts_;
    std::vector<Vertex> glVerts_;
};

}  // namespace

// Returns 2 for a bad command line, 1 if the setup fails and 0 after a full run.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value matches only if another argument follows, so a trailing
        // --only, --runs or --dump ends in the usage text. For --runs, text that is not a number
        // reads as 0 and is raised to 1.
        if (a == "--only" && i + 1 < argc) o.only = argv[++i];
        else if (a == "--runs" && i + 1 < argc) o.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--alpha") o.alpha = true;
        else if (a == "--target") o.target = true;
        else if (a == "--no-depth") o.noDepth = true;
        else if (a == "--dump" && i + 1 < argc) o.dump = argv[++i];
        else {
            std::fprintf(stderr, "usage: pixelCost_bench [--only TEXT] [--runs N] [--alpha] [--no-depth] [--target] [--dump DIR]\n");
            return 2;
        }
    }
    Bench b(o);
    if (!b.open()) return 1;
    b.run();
    SDL_Quit();
    return 0;
}
