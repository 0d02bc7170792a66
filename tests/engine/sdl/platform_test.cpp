#include "engine/sdl/platform.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/core/log.h"
#include "sdl_fixture.h"

namespace qh::test {
namespace {

// The data folder lies inside the test's own TempDir, so runs share no saved state, while the
// resources come from the source tree.
Options headless(const TempDir& t) {
    Options o;
    o.headless = true;
    o.dataDir = t.file("docs");
    o.resourceDir = QH_SOURCE_DIR;
    return o;
}

TEST(Platform, HeadlessScreenshotShowsTheFrameAtThatGameTime) {
    TempDir t;
    Options o = headless(t);
    // The content is 960 x 640, so a width of 640 scales it by 2/3 to about 427 rows. That leaves
    // some 27 rows for each band, and row 5, sampled below, falls in the upper one.
    o.windowW = 640;
    o.windowH = 480;
    o.atMs = 1000;
    o.screenshot = t.file("shot.png");
    Platform platform(o);
    ASSERT_TRUE(platform.ok());
    Engine engine(platform.audio(), platform.system(), 1);
    platform.attach(engine);
    auto square = newRect(&engine.sceneLayer(), 480, 320, 960, 640);
    square->setFillColor(255, 0, 0);
    // Before the shot the square turns green; after it, it would turn blue.
    engine.timers.performWithDelay(500, [&](const TimerEvent&) { square->setFillColor(0, 255, 0); });
    // Due 500 ms after the shot, so a blue centre would mean that the run went past the requested
    // time.
    engine.timers.performWithDelay(1500, [&](const TimerEvent&) { square->setFillColor(0, 0, 255); });

    EXPECT_EQ(platform.run(engine), 0);
    EXPECT_EQ(engine.now(), 1000);
    SurfacePtr shot = loadRgba(o.screenshot);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 480);
    EXPECT_TRUE(near(pixelAt(*shot, 320, 240), SDL_Color{0, 255, 0, 255})) << str(pixelAt(*shot, 320, 240));
    // 640 x 480 is taller than the content: bands above and below.
    EXPECT_TRUE(near(pixelAt(*shot, 320, 5), SdlRenderer::kBandTop, 8)) << str(pixelAt(*shot, 320, 5));
}

TEST(Platform, HeadlessRunEndsWhenTheGameAsksToExit) {
    TempDir t;
    Options o = headless(t);
    o.atMs = 60000;
    Platform platform(o);
    ASSERT_TRUE(platform.ok());
    Engine engine(platform.audio(), platform.system(), 1);
    platform.attach(engine);
    // The exit comes long before the 60000 ms limit. The bounds below allow the run to finish the
    // step it is in, but not to carry on for another 100 ms.
    engine.timers.performWithDelay(700, [&](const TimerEvent&) { engine.system().exitApp(); });
    EXPECT_EQ(platform.run(engine), 0);
    EXPECT_GE(engine.now(), 700);
    EXPECT_LT(engine.now(), 800);
}

TEST(Platform, AlertsAreAnsweredWhenTheCommandLineSaysSo) {
    TempDir t;
    Options o = headless(t);
    o.atMs = 2000;
    o.answerAlerts = 2;
    Platform platform(o);
    ASSERT_TRUE(platform.ok());
    Engine engine(platform.audio(), platform.system(), 1);
    platform.attach(engine);
    // No button has this number, so it still shows if the callback was not called. Buttons count
    // from 1, which makes answer 2 the "No".
    int answer = -1;
    engine.alerts.show("Quillhaven", "Play sounds?", {"Yes", "No"}, [&](int b) { answer = b; });
    EXPECT_EQ(platform.run(engine), 0);
    EXPECT_EQ(answer, 2);
}

// A headless video is fed from the picture in memory as drawn: each frame what the stage showed
// at that frame, in order (a frame still in SDL's queue, or one from before, would show here).
TEST(Platform, HeadlessVideoFramesAreTheFramesAsDrawn) {
    TempDir t;
    Options o = headless(t);
    o.windowW = 64;
    o.windowH = 32;
    Platform platform(o);
    ASSERT_TRUE(platform.ok());
    Engine engine(platform.audio(), platform.system(), 1);
    platform.attach(engine);
    auto square = newRect(&engine.sceneLayer(), 480, 320, 960, 640);
    // Stands in for ffmpeg: keeps the raw frames in the file it is told to write.
    t.write("encoder", "#!/bin/sh\nfor out; do :; done\nexec cat > \"$out\"\n");
    fs::permissions(t.file("encoder"), fs::perms::owner_all);
    VideoEncoder video;
    ASSERT_TRUE(video.start(t.file("frames.raw"), 64, 32, 30, t.file("encoder")));
    const std::vector<SDL_Color> colours = {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (const SDL_Color& c : colours) {
        square->setFillColor(c.r, c.g, c.b);
        engine.advanceToNextFrame();
        platform.draw(engine);
        ASSERT_TRUE(platform.writeFrame(video));
    }
    ASSERT_TRUE(video.finish());
    std::ifstream in(t.file("frames.raw"), std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(raw.size(), colours.size() * 64 * 32 * 4);
    for (size_t f = 0; f < colours.size(); ++f) {
        const auto* p = reinterpret_cast<const uint8_t*>(raw.data()) + f * 64 * 32 * 4 + (16 * 64 + 32) * 4;
        EXPECT_TRUE(near(SDL_Color{p[0], p[1], p[2], p[3]}, colours[f])) << "frame " << f << ": " << str(SDL_Color{p[0], p[1], p[2], p[3]});
    }
}

// A still screen costs nothing: a frame whose picture is the one in the window is neither drawn
// nor presented; the first frame that changes anything is presented at once, and so is the
// picture the window system lost (an expose). In a real window: the dummy video driver's, drawn by
// SDL's software renderer.
struct StillWindow {
    TempDir t;
    Platform platform;
    Engine engine;
    std::shared_ptr<Shape> square;
    static Options options(const TempDir& t) {
        Options o;
        o.dataDir = t.file("docs");
        o.resourceDir = QH_SOURCE_DIR;
        o.windowW = 480;
        o.windowH = 320;
        o.mute = true;
        return o;
    }
    StillWindow() : platform(options(t)), engine(platform.audio(), platform.system(), 1) {
        platform.attach(engine);
        square = newRect(&engine.sceneLayer(), 480, 320, 200, 200);
        square->setFillColor(255, 0, 0);
    }
    // One pass of the window's loop at the next frame: events, the frame, the picture.
    bool frame() {
        engine.advanceToNextFrame();
        EXPECT_TRUE(platform.pumpEvents(engine));
        return platform.show(engine);
    }
    int64_t presentedOver(int frames) {
        const int64_t before = platform.framesPresented();
        for (int i = 0; i < frames; ++i) frame();
        return platform.framesPresented() - before;
    }
    SDL_Color middle() {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(platform.readPixels(rgba, w, h));
        const uint8_t* p = rgba.data() + (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4;
        return SDL_Color{p[0], p[1], p[2], p[3]};
    }
};

TEST(Platform, AStillScreenPresentsNoFrameAndTheFirstChangeOneAtOnce) {
    StillWindow s;
    ASSERT_TRUE(s.platform.ok());
    ASSERT_NE(s.platform.window(), nullptr);
    EXPECT_TRUE(s.frame());  // the first picture
    EXPECT_EQ(s.presentedOver(60), 0);

    // Each kind of change shows in the very frame it happens in, and only then.
    struct Case {
        const char* what;
        std::function<void(StillWindow&)> change;
    };
    const Case cases[] = {
        {"moved", [](StillWindow& w) { w.square->x += 3; }},
        {"recoloured", [](StillWindow& w) { w.square->setFillColor(0, 0, 255); }},
        {"faded", [](StillWindow& w) { w.square->alpha = 0.5; }},
        {"a new object", [](StillWindow& w) { newRect(&w.engine.sceneLayer(), 20, 20, 10, 10); }},
        {"hidden", [](StillWindow& w) { w.square->visible = false; }},
        {"a timer's change", [](StillWindow& w) {
             w.square->visible = true;
             w.square->alpha = 1;
             w.engine.timers.performWithDelay(1, [&w](const TimerEvent&) { w.square->setFillColor(0, 255, 0); });
         }},
    };
    for (const Case& c : cases) {
        c.change(s);
        EXPECT_TRUE(s.frame()) << c.what;
        EXPECT_EQ(s.presentedOver(10), 0) << c.what;
    }
    // The window holds the last change, though nothing was drawn since.
    EXPECT_TRUE(near(s.middle(), SDL_Color{0, 255, 0, 255})) << str(s.middle());

    // A key the game acts on: the frame it arrives before is presented.
    s.engine.input.addKeyListener([&s](const KeyEvent& k) {
        if (k.down) s.square->setFillColor(255, 255, 0);
        return true;
    });
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    EXPECT_TRUE(s.frame());
    EXPECT_TRUE(near(s.middle(), SDL_Color{255, 255, 0, 255})) << str(s.middle());

    // A tween moves something in every frame: every frame is presented.
    TweenParams slide;
    slide.time = 300;
    slide.x = 600;
    s.engine.tweens.to(s.square, slide);
    EXPECT_EQ(s.presentedOver(9), 9);
    EXPECT_EQ(s.presentedOver(10), 0);  // arrived

    // The window system lost the window's pixels: the same picture once more, then nothing.
    SDL_Event expose{};
    expose.type = SDL_WINDOWEVENT;
    expose.window.event = SDL_WINDOWEVENT_EXPOSED;
    expose.window.windowID = SDL_GetWindowID(s.platform.window());
    ASSERT_EQ(SDL_PushEvent(&expose), 1);
    EXPECT_TRUE(s.frame());
    EXPECT_EQ(s.presentedOver(10), 0);
}

// --- the real executable -------------------------------------------------------------------

std::string executable() {
    // The link points at the running test binary, and the game is expected in the same folder.
    return (fs::read_symlink("/proc/self/exe").parent_path() / "quillhaven").string();
}

// The arguments go into a shell command as they are, so callers put paths in single quotes. The
// result is the exit code, or -1 if the shell did not end normally.
int runGame(const std::string& args) {
    // A run that never ends fails the test instead of holding it.
    const std::string cmd = "timeout 120 '" + executable() + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QuillhavenCommand, HeadlessScreenshotWritesARealPicture) {
    ASSERT_TRUE(fs::exists(executable())) << executable() << " is built with the tests";
    TempDir t;
    const std::string shot = t.file("frame.png");
    ASSERT_EQ(runGame("--headless --screenshot '" + shot + "' --at 1000 --window 1280x640 --data-dir '" +
                      t.file("docs") + "'"),
              0);
    SurfacePtr png = loadRgba(shot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->w, 1280);
    EXPECT_EQ(png->h, 640);
    // Something was drawn: the picture is not one flat colour.
    const SDL_Color first = pixelAt(*png, 0, 0);
    bool varied = false;
    // Samples a coarse grid, at most 18 rows by 32 columns, and stops at the first pixel clearly
    // unlike the corner. The tolerance of 10 keeps slight shading from counting as a picture.
    for (int y = 0; y < png->h && !varied; y += 37)
        for (int x = 0; x < png->w && !varied; x += 41) varied = !near(pixelAt(*png, x, y), first, 10);
    EXPECT_TRUE(varied);

    // In a window, a picture without a time is the first frame too, and the run ends with it.
    const std::string windowed = t.file("windowed.png");
    ASSERT_EQ(runGame("--screenshot '" + windowed + "' --window 480x320 --data-dir '" + t.file("docs") + "'"), 0);
    SurfacePtr shown = loadRgba(windowed);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->w, 480);
}

TEST(QuillhavenCommand, BadOptionsExitWithTwo) {
    ASSERT_TRUE(fs::exists(executable()));
    // Code 2 covers both an unknown option and a bad value for a known one; asking for help is a
    // success.
    EXPECT_EQ(runGame("--bogus"), 2);
    EXPECT_EQ(runGame("--headless --at soon"), 2);
    EXPECT_EQ(runGame("--help"), 0);
}

// What the command prints (stdout and stderr together) and its exit code.
std::pair<int, std::string> runCapture(const std::string& args) {
    // Merging the two streams lets a caller count every line printed. There is no time limit here,
    // so this is for command lines that end by themselves.
    const std::string cmd = "'" + executable() + "' " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        // Closing waits for the command and yields its status, so it comes after the output has
        // been read to its end.
        const int status = pclose(p);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
    return {-1, out};
}

TEST(QuillhavenCommand, ABadValueIsOneLineNamingItsOption) {
    ASSERT_TRUE(fs::exists(executable()));
    TempDir t;
    t.write("afile", "not a folder");
    struct Case {
        std::string args;
        const char* option;
    } cases[] = {
        {"--ad-server ftp://ads/", "--ad-server"},
        {"--window 0x0", "--window"},
        {"--fullscreen=1", "--fullscreen"},
        {"--data-dir '" + t.file("afile") + "' --headless", "--data-dir"},
        {"--data-dir '" + t.file("afile/below") + "' --headless", "--data-dir"},
        {"--resources '" + t.path.string() + "' --headless", "--resources"},
        {"--headless --screenshot '" + t.file("no/shot.png") + "'", "--screenshot"},
    };
    for (const Case& c : cases) {
        auto [rc, out] = runCapture(c.args);
        EXPECT_EQ(rc, 2) << c.args;
        // Exactly one newline means that neither a usage text nor start-up log lines came with the
        // error.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find(c.option), std::string::npos) << out;
    }
    // A scene name is known only once the game has registered its scenes: after the start-up's
    // log lines, but before anything is played.
    {
        auto [rc, out] = runCapture("--headless --answer-alerts 1 --scene nosuch --data-dir '" + t.file("docs") + "'");
        EXPECT_EQ(rc, 2);
        EXPECT_NE(out.find("quillhaven: --scene wants the name of one of the game's scenes, not \"nosuch\"\n"),
                  std::string::npos)
            << out;
    }
    auto [rc, out] = runCapture("--version");
    EXPECT_EQ(rc, 0);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the output begins with the name.
    EXPECT_EQ(out.rfind("quillhaven ", 0), 0u) << out;
}

TEST(QuillhavenCommand, ARunLogsToTheDataFolderAndKeepsTheConfiguredSecretsOut) {
    ASSERT_TRUE(fs::exists(executable()));
    TempDir t;
    const std::string docs = t.file("docs");
    ASSERT_EQ(runGame("--headless --mute --answer-alerts 1 --at 1500 --ad-server http://127.0.0.1:9/ --data-dir '" +
                      docs + "'"),
              0);
    std::ifstream in(fs::path(docs) / "quillhaven.log");
    // If the log could not be opened the text is empty, and the checks for expected lines fail.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("quillhaven "), std::string::npos) << text;
    EXPECT_NE(text.find("starting, data in " + docs), std::string::npos) << text;
    // The shipped configuration's secret is not in it, whatever was logged.
    EXPECT_EQ(text.find("QuillhavenLocalConsumerSecretForTesting01"), std::string::npos);
    // The run also has to leave its settings in the folder it was given.
    EXPECT_TRUE(fs::exists(fs::path(docs) / "settings.json"));
}

}  // namespace
}  // namespace qh::test
