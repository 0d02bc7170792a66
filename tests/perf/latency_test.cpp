// A tap or a key press is answered in the frame it arrives in: its note starts and the fox loses
// its slot before the next display frame runs, so the very next picture already shows the hit.
//
// This is proven by the order of events, not by a timer. The input goes through the same SDL
// translation the desktop loop uses (translateKey, Pointers, the letter-box), between two
// frames, exactly where the loop delivers it. One log records, in the order they happen: the
// frame ticks, the arrival of the input, every sound started, and what the fox looks like at
// each of these moments.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/sceneFlow.h"
#include "engine/sdl/sdlEvents.h"
#include "game/button.h"
#include "game/fox.h"
#include "game/game_fixture.h"
#include "game/scene.h"

namespace qh {
namespace {

// The null mixer, with every sound start written into the shared log as it happens.
class LoggingAudio final : public Audio {
public:
    explicit LoggingAudio(std::vector<std::string>& log) : log_(log) {}
    SoundId loadSound(const std::string& p) override { return inner_.loadSound(p); }
    SoundId loadStream(const std::string& p) override { return inner_.loadStream(p); }
    void dispose(SoundId id) override { inner_.dispose(id); }
    int play(SoundId id, const PlayOptions& o) override {
        log_.push_back("note on channel " + std::to_string(o.channel));
        return inner_.play(id, o);
    }
    void stop(int c) override { inner_.stop(c); }
    void pause(int c) override { inner_.pause(c); }
    void resume(int c) override { inner_.resume(c); }
    void rewind(int c) override { inner_.rewind(c); }
    bool isChannelPlaying(int c) const override { return inner_.isChannelPlaying(c); }
    bool isChannelPaused(int c) const override { return inner_.isChannelPaused(c); }
    void setVolume(int c, double v) override { inner_.setVolume(c, v); }
    double getVolume(int c) const override { return inner_.getVolume(c); }
    void setMaxVolume(int c, double v) override { inner_.setMaxVolume(c, v); }
    void setMasterVolume(double v) override { inner_.setMasterVolume(v); }
    double getMasterVolume() const override { return inner_.getMasterVolume(); }
    void update() override { inner_.update(); }

private:
    std::vector<std::string>& log_;
    AudioRecorder inner_;
};

enum class Via { Key, Mouse };

struct LatencyCase {
    const char* name;
    Via via;
    int button;    // 1..8
    int foxSize;   // 1: the hit kills it; 3: the hit clears the first of three slots
};

// Key for button nr, as the game scene reads the keyboard: the right column (1..4) on 7 8 9 0,
// the left one (5..8) on 1 2 3 4.
SDL_Keycode keyFor(int nr) {
    static constexpr SDL_Keycode right[4] = {SDLK_7, SDLK_8, SDLK_9, SDLK_0};
    static constexpr SDL_Keycode left[4] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4};
    return nr <= 4 ? right[nr - 1] : left[nr - 5];
}

struct LatencyFixture {
    std::filesystem::path docs = test::freshDir("latency");
    std::vector<std::string> log;
    LoggingAudio audio{log};
    FakeSystem system;
    Engine engine{audio, system, 3};
    test::AtlasSheets sheets;
    Save save{docs};
    GameState gs{GameServices{engine, sheets, save}};
    Pointers pointers;
    std::shared_ptr<Fox> fox;
    ListenerId probe = 0;

    LatencyFixture() {
        system.documents = docs.string();
        engine.setWindowSize(960, 640);
        gs.gamestyle = 1;
        gs.changeGameStyle();
        gs.emask = sheets.loadImage("graph/terenmaska.png");
        for (size_t i = 0; i < kNoteFiles.size(); ++i)
            gs.soundStash[std::to_string(i + 1)] = audio.loadSound(std::string(kSoundDir) + kNoteFiles[i]);
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::scene, [this] {
            GameSceneOptions o;
            o.keyHints = false;
            return makeGameScene(gs, o);
        });
        engine.scenes.gotoScene(scenes::scene);
        engine.advance(0);
    }
    ~LatencyFixture() {
        if (probe) engine.enterFrame.remove(probe);
        fox.reset();
        engine.scenes.removeAll();
        std::filesystem::remove_all(docs);
    }

    GameScene& scene() { return *dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene)); }

    // One fox of the button's colour walking in, the only one on the field.
    void foxFor(int button, int size) {
        engine.timers.cancel(gs.foxTimer);  // no other fox comes to take the lock
        gs.foxTimer = 0;
        fox = Fox::create(gs, scene().foxContext(), 0, 320, 2000);
        const std::string c = Button::colourName(button);
        std::vector<std::string> scarf(6, c);
        if (size == 3) {
            // Its other two slots carry other colours, so one hit cannot be mistaken for three.
            const std::string other = Button::colourName(button % 8 + 1), third = Button::colourName((button + 1) % 8 + 1);
            scarf = {c, c, other, other, third, third};
        }
        fox->makeScarf(scarf);
        fox->makeRect(size);
        gs.foxes.push_back(fox);
        engine.advanceToNextFrame();
        engine.advanceToNextFrame();
        // From here on every frame writes what it finds into the log, before anything is drawn.
        probe = engine.enterFrame.add([this] { log.push_back("frame " + std::to_string(engine.frameCount()) + ": " + look()); });
    }

    // What the player would see of the fox: its first slot, and whether it is done for.
    std::string look() const {
        const auto square = fox->slots().empty() ? nullptr : fox->slots().front().square.lock();
        const bool shown = square && square->visible;
        return std::string(shown ? "slot 1 shown" : "slot 1 cleared") + (fox->dead ? ", dead" : "");
    }

    // What the desktop loop does with an SDL event that has arrived: the same translation.
    void deliver(const SDL_Event& ev) {
        if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
            if (auto k = translateKey(ev.key)) engine.key(*k);
            return;
        }
        if (auto p = pointers.translate(ev, 1, 1, 960, 640)) {
            double cx, cy;
            engine.letterbox().toContent(p->x, p->y, cx, cy);
            engine.touch(p->phase, p->id, cx, cy);
        }
    }

    void press(Via via, int button) {
        log.push_back("input arrives: " + look());
        SDL_Event down{}, up{};
        if (via == Via::Key) {
            down.type = SDL_KEYDOWN;
            down.key.type = SDL_KEYDOWN;
            down.key.keysym.sym = keyFor(button);
            up = down;
            up.type = up.key.type = SDL_KEYUP;
        } else {
            const Letterbox& lb = engine.letterbox();
            const ButtonPlace at = buttonPlace(button, lb.ox, lb.oy);
            double px, py;
            lb.toWindow(at.x, at.y, px, py);
            down.type = SDL_MOUSEBUTTONDOWN;
            down.button.type = SDL_MOUSEBUTTONDOWN;
            down.button.button = SDL_BUTTON_LEFT;
            down.button.which = 0;
            down.button.x = static_cast<int>(px);
            down.button.y = static_cast<int>(py);
            up = down;
            up.type = up.button.type = SDL_MOUSEBUTTONUP;
        }
        deliver(down);
        deliver(up);
        log.push_back("input handled: " + look());
    }
};

const LatencyCase kCases[] = {
    {"key, cyan, one slot", Via::Key, 1, 1},      {"key, magenta, one slot", Via::Key, 2, 1},
    {"key, yellow, one slot", Via::Key, 3, 1},    {"key, black, one slot", Via::Key, 4, 1},
    {"key, red, one slot", Via::Key, 5, 1},       {"key, green, one slot", Via::Key, 6, 1},
    {"key, blue, one slot", Via::Key, 7, 1},      {"key, white, one slot", Via::Key, 8, 1},
    {"mouse, cyan, one slot", Via::Mouse, 1, 1},  {"mouse, black, one slot", Via::Mouse, 4, 1},
    {"mouse, red, one slot", Via::Mouse, 5, 1},   {"mouse, white, one slot", Via::Mouse, 8, 1},
    {"key, blue, three slots", Via::Key, 7, 3},   {"mouse, magenta, three slots", Via::Mouse, 2, 3},
};

TEST(Latency, TheHitIsHeardAndShownInTheFrameItArrivesIn) {
    for (const LatencyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        LatencyFixture f;
        f.foxFor(c.button, c.foxSize);
        f.engine.advanceToNextFrame();
        const int64_t arrivedAfter = f.engine.frameCount();
        f.log.clear();
        f.press(c.via, c.button);
        f.engine.advanceToNextFrame();

        const std::string hit = c.foxSize == 1 ? "slot 1 cleared, dead" : "slot 1 cleared";
        const std::vector<std::string> expected = {
            "input arrives: slot 1 shown",
            "note on channel " + std::to_string(c.button + 1),
            "input handled: " + hit,
            "frame " + std::to_string(arrivedAfter + 1) + ": " + hit,
        };
        // The kill may start more (an egg's flight); nothing else may come before the next frame.
        ASSERT_GE(f.log.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(f.log.begin(), f.log.begin() + expected.size()), expected);
    }
}

}  // namespace
}  // namespace qh
