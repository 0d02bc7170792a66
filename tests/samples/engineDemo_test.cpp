/*
 * Runs the demo scene on a real engine with a recording audio device and a fake system, so that
 * sounds and the wish to exit can be read back. Each test builds a Demo, which registers the
 * scene, enters it and lets it settle before the first tap or key. Taps are then judged by the
 * recorded calls and the scene's children, the back key by its dialog.
 */
#include "samples/engineDemo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"
#include "engine/sdl/sdlSheets.h"
#include "engine/sdl/sdl_fixture.h"

namespace qh {
namespace {

// The engine is built from audio and system, so both are declared before it and outlive it. The
// resource folder is set before the scene is registered and entered.
struct Demo {
    AudioRecorder audio;
    FakeSystem system;
    Engine engine{audio, system, 7};
    SdlSheetLoader sheets;
    explicit Demo(const std::string& resources) : sheets(resources) {
        system.resources = resources;
        EngineDemo::registerWith(engine, sheets);
        engine.scenes.gotoScene(EngineDemo::kName);
        engine.advance(100);
    }
    EngineDemo* scene() { return static_cast<EngineDemo*>(engine.scenes.scene(EngineDemo::kName)); }
};

TEST(EngineDemo, TapsPlayTheNotesInTurnOnTheButtonChannels) {
    Demo d(QH_SOURCE_DIR);
    ASSERT_NE(d.scene(), nullptr);
    // Drops the calls made while the scene was loading, so that only those caused by taps are
    // left.
    d.audio.clearCalls();
    // Nine taps for eight notes: tap i uses note i % 8 on channel 2 + i % 8, so the ninth is back
    // at D4 on channel 2. No time passes between them, so all nine ripples are still there to be
    // counted.
    for (int i = 0; i < 9; ++i) d.engine.input.tap(300 + i * 10, 200);
    std::vector<std::pair<int, std::string>> played;
    for (const auto& c : d.audio.calls())
        if (c.op == "play") played.emplace_back(c.channel, std::filesystem::path(c.path).filename().string());
    ASSERT_EQ(played.size(), 9u);
    EXPECT_EQ(played[0], (std::pair<int, std::string>{2, "D4.mp3"}));
    EXPECT_EQ(played[7], (std::pair<int, std::string>{9, "D5.mp3"}));
    EXPECT_EQ(played[8], (std::pair<int, std::string>{2, "D4.mp3"}));  // and round again
    // Each tap leaves a ripple that fades and removes itself.
    const int withRipples = d.engine.sceneLayer().child(0)->type() == NodeType::Group
                                ? static_cast<Group&>(*d.engine.sceneLayer().child(0)).numChildren()
                                : 0;
    d.engine.advance(1000);
    EXPECT_EQ(static_cast<Group&>(*d.engine.sceneLayer().child(0)).numChildren(), withRipples - 9);
}

TEST(EngineDemo, EscapeAsksBeforeQuitting) {
    struct Case {
        int button;
        // 1 is "YES", 2 is "NO" and 0 closes the dialog without a button; only the first may exit.
        bool exits;
    } cases[] = {{1, true}, {2, false}, {0, false}};
    for (const Case& c : cases) {
        Demo d(QH_SOURCE_DIR);
        EXPECT_TRUE(d.engine.key(KeyEvent{"back"}));
        ASSERT_TRUE(d.engine.alerts.isOpen());
        EXPECT_EQ(d.engine.alerts.top()->title, "Quit the game? ");
        EXPECT_EQ(d.engine.alerts.top()->buttons, (std::vector<std::string>{"YES", "NO"}));
        d.engine.alerts.answer(c.button);
        EXPECT_EQ(d.system.exited, c.exits) << c.button;
        EXPECT_FALSE(d.engine.alerts.isOpen());
    }
}

TEST(EngineDemo, WithoutTheArtItDrawsShapesAndStillPlays) {
    test::TempDir empty;  // a resource folder with no graph/ and no sounds
    // Must exist before the Demo, whose constructor already causes the messages looked for below.
    LogCapture logged;
    Demo d(empty.path.string());
    EXPECT_TRUE(logged.contains("drawing shapes only"));
    EXPECT_TRUE(logged.contains("taps stay silent"));
    d.engine.input.tap(300, 200);
    // The note counts as played although there is no sound file for it.
    EXPECT_EQ(d.scene()->notesPlayed(), 1);
}

TEST(EngineDemo, LeavingTheSceneLetsGoOfItsSoundsAndKeys) {
    Demo d(QH_SOURCE_DIR);
    d.engine.scenes.removeScene(EngineDemo::kName);
    int disposed = 0;
    // The comparison adds 1 for each dispose call; eight are due, one per note.
    for (const auto& c : d.audio.calls()) disposed += c.op == "dispose";
    EXPECT_EQ(disposed, 8);
    EXPECT_FALSE(d.engine.key(KeyEvent{"back"}));  // nobody listens any more
    EXPECT_FALSE(d.engine.alerts.isOpen());
}

}  // namespace
}  // namespace qh
