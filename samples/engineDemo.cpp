/*
 * Fills a scene with a small animated farmyard and answers taps with notes and ripples. The create
 * step loads the sounds, builds the picture from the sheet or from plain shapes, then lays the
 * texts over it and starts the clock and the key listener. Movement comes from tweens whose
 * completion starts the next one, so each chain runs until its node is gone. Taps on the field
 * read the notes and the view that create stored, and destroy gives both up again.
 */
#include "samples/engineDemo.h"

#include <filesystem>

#include "engine/core/log.h"
#include "state/cover.h"

namespace qh {

namespace {
// The eight notes of the colour buttons, played in turn by the taps.
const char* const kNotes[] = {"D4.mp3", "E4.mp3", "F4.mp3", "G4.mp3", "A4.mp3", "B4.mp3", "C5.mp3", "D5.mp3"};
constexpr double kFoxY = 604;  // along the bottom grass, where the terrain mask covers the fox
}  // namespace

EngineDemo::EngineDemo(Engine& engine, SheetLoader& sheets) : engine_(engine), sheets_(sheets) {}

// The factory keeps references to both arguments, so the engine and the loader must outlive the
// registration.
void EngineDemo::registerWith(Engine& engine, SheetLoader& sheets) {
    engine.scenes.registerScene(kName, [&engine, &sheets] { return std::make_unique<EngineDemo>(engine, sheets); });
}

void EngineDemo::create(Group& view) {
    view_ = &view;
    const std::filesystem::path res = engine_.system().resourceDir();
    // Only files that exist are loaded, so an index in notes_ is a position among the notes found.
    // Without E4.mp3, for instance, F4 takes index 1.
    for (const char* n : kNotes) {
        const auto file = res / "soundsWithBooost" / n;
        if (std::filesystem::exists(file)) notes_.push_back(engine_.audio().loadSound(file.string()));
    }
    if (notes_.empty()) log("demo: no note sounds in " + (res / "soundsWithBooost").string() + ", taps stay silent");

    sheet_ = sheets_.loadSheet("graph/tmap1.png", "graph/tmap1.json");
    if (sheet_) {
        buildField(view);
    } else {
        log("demo: graph/tmap1 is not there, drawing shapes only");
        buildShapesOnly(view);
    }

    // Texts over everything, on a soft panel.
    const Letterbox& lb = engine_.letterbox();
    // Centred on y 470 with height 124, the panel spans 408 to 532. The body text wraps at 420
    // inside its 470, which leaves 25 on either side.
    auto panel = newRoundedRect(&view, 480, 470, 470, 124, 22);
    panel->setFillColor(255, 250, 235, 215);
    panel->setStrokeColor(120, 78, 40);
    panel->strokeWidth = 3;
    auto title = newText(&view, "Engine demo", 480, 436, "Lavanderia-Sturdy", 38, 0, 0, TextAlign::Center);
    title->setFillColor(150, 70, 20);
    auto body = newText(&view, "Tap anywhere to play the next note. Escape asks whether to quit.", 480, 458,
                        "Cambria Italic", 22, 420, 0, TextAlign::Center);
    body->anchorY = 0;
    body->setFillColor(60, 40, 25);
    // The game clock, hugging the real top-right corner of the window whatever its shape.
    auto clock = newText(&view, "0.0 s", 960 - lb.ox - 12, lb.oy + 10, "system-bold", 18, 0, 0, TextAlign::Right);
    // With the anchor on the right edge, the text grows leftwards when "9.9 s" becomes "10.0 s"
    // and keeps its distance from the window's edge.
    clock->anchorX = 1;
    clock->anchorY = 0;
    clock->setFillColor(255, 255, 255, 220);
    std::weak_ptr<Text> clockHandle = clock;
    engine_.timers.performWithDelay(
        100,
        [this, clockHandle](const TimerEvent&) {
            if (auto c = clockHandle.lock()) {
                // Whole tenths in integer arithmetic: 12345 ms gives 123, shown as "12.3 s".
                const int64_t tenths = engine_.now() / 100;
                c->text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
            }
        },
        0, lifetime());

    keyListener_ = engine_.input.addKeyListener([this](const KeyEvent& e) { return key(e); });
}

void EngineDemo::buildField(Group& view) {
    const Letterbox& lb = engine_.letterbox();
    // The field covering the whole window, bands included, at its own proportions.
    double cover = 1;
    // newCover also reports the scale it chose; the mask below needs the same one to line up with
    // the picture.
    auto field = newCover(&view, sheet_, lb, "background", &cover);
    if (field) {
        field->onTap = [this](const TapEvent& e) { return tapped(e); };
    }

    auto hut = newImage(&view, sheet_, "kurnik");
    if (hut) {
        hut->x = 463;
        hut->y = 303;
        hut->rotation = -90;
    }

    auto fox = newSprite(&view, engine_.sprites, sheet_, {{"walk", {"fox1", "fox2", "fox3"}, 360, 0}});
    fox->play();
    walk(fox, kFoxY, 9000);

    // The terrain again, cut by the mask: the fox walks under the grass tufts and the bushes.
    mask_ = sheets_.loadImage("graph/terenmaska.png");
    // Created after the fox so that it is drawn over it. Without the field or the mask image this
    // layer is left out and the fox walks uncovered.
    if (field && mask_) {
        auto terrain = newCover(&view, sheet_, lb);
        auto cut = std::make_shared<MaskSpec>();
        cut->image = mask_;
        cut->xScale = cover;
        cut->yScale = cover;
        terrain->mask = cut;
    }

    if (auto logo = newImage(&view, sheet_, "logo")) {
        logo->x = 480;
        logo->y = 70 + lb.oy / 2;
        breathe(logo, true);
    }
    if (auto feather = newImage(&view, sheet_, "feather")) {
        feather->x = 150;
        feather->y = 150;
        feather->anchorY = 0.1;  // swings from its quill
        feather->xScale = 2;
        feather->yScale = 2.6;
        swing(feather, 25);
    }
}

void EngineDemo::buildShapesOnly(Group& view) {
    const Letterbox& lb = engine_.letterbox();
    auto field = newRect(&view, 480, 320, lb.whW, lb.whH);
    field->setFillColor(118, 186, 82);
    field->onTap = [this](const TapEvent& e) { return tapped(e); };
    auto yard = newCircle(&view, 463, 303, 200);
    yard->setFillColor(226, 196, 140);
    yard->setStrokeColor(170, 130, 80);
    yard->strokeWidth = 6;
    auto hut = newRoundedRect(&view, 463, 303, 96, 116, 10);
    hut->setFillColor(190, 50, 40);
    hut->rotation = -90;
    // 150 wide, so half of it is 75 and the 100 units walk leaves beyond each edge hide it
    // completely.
    auto fox = newRoundedRect(&view, 0, kFoxY, 150, 46, 20);
    fox->setFillColor(235, 120, 40);
    walk(fox, kFoxY, 9000);
    auto feather = newRoundedRect(&view, 150, 150, 24, 110, 12);
    feather->setFillColor(245, 245, 240);
    feather->anchorY = 0.1;
    swing(feather, 25);
}

// One crossing from left to right; completion calls walk again, which puts the walker back at the
// left. The time is fixed, so a wider window makes it walk faster.
void EngineDemo::walk(const NodePtr& walker, double y, int64_t time) {
    const Letterbox& lb = engine_.letterbox();
    walker->x = lb.ox - 100;
    walker->y = y;
    TweenParams p;
    p.time = time;
    p.x = lb.ox + lb.whW + 100;
    // The callback holds the node weakly: once the node is gone the lock fails and no further
    // crossing starts.
    std::weak_ptr<Node> handle = walker;
    p.onComplete = [this, handle, y, time] {
        if (auto w = handle.lock()) walk(w, y, time);
    };
    engine_.tweens.to(walker, std::move(p));
}

// Each completion swings to the opposite angle. The first swing covers 25 degrees from rest, the
// later ones 50, all in 1400 ms.
void EngineDemo::swing(const NodePtr& node, double angle) {
    TweenParams p;
    p.time = 1400;
    p.rotation = angle;
    p.transition = Easing::InOutExpo;
    std::weak_ptr<Node> handle = node;
    p.onComplete = [this, handle, angle] {
        if (auto n = handle.lock()) swing(n, -angle);
    };
    engine_.tweens.to(node, std::move(p));
}

// Alternates between scale 1.08 and 1.0, 1200 ms each way. The targets are absolute, so a node
// with another scale of its own would lose it.
void EngineDemo::breathe(const NodePtr& node, bool out) {
    TweenParams p;
    p.time = 1200;
    p.xScale = out ? 1.08 : 1.0;
    p.yScale = out ? 1.08 : 1.0;
    p.transition = out ? Easing::OutExpo : Easing::InExpo;
    std::weak_ptr<Node> handle = node;
    p.onComplete = [this, handle, out] {
        if (auto n = handle.lock()) breathe(n, !out);
    };
    engine_.tweens.to(node, std::move(p));
}

bool EngineDemo::tapped(const TapEvent& e) {
    if (!notes_.empty()) {
        const int n = nextNote_;
        // Wraps by the number of notes loaded: with all eight, index 7 is followed by 0.
        nextNote_ = (nextNote_ + 1) % static_cast<int>(notes_.size());
        // Button n's note goes to channel n + 1, as in the game.
        PlayOptions o;
        // The index counts from 0 and the buttons from 1, so the first note uses channel 2 and the
        // eighth channel 9.
        o.channel = n + 2;
        engine_.audio().play(notes_[static_cast<size_t>(n)], o);
    }
    // Counts every tap, including those made while no sound is loaded.
    ++notesPlayed_;
    if (view_) {
        auto ripple = newCircle(view_, e.x, e.y, 18);
        ripple->setFillColor(255, 255, 255, 60);
        ripple->setStrokeColor(255, 255, 255, 230);
        ripple->strokeWidth = 4;
        TweenParams p;
        p.time = 600;
        // The radius grows from 18 to 63 while the ring fades out; the completion then removes it,
        // so taps don't pile up invisible circles.
        p.xScale = 3.5;
        p.yScale = 3.5;
        p.alpha = 0;
        p.transition = Easing::OutQuad;
        std::weak_ptr<Node> handle = ripple;
        p.onComplete = [handle] {
            if (auto r = handle.lock()) r->removeSelf();
        };
        engine_.tweens.to(ripple, std::move(p));
    }
    return true;
}

bool EngineDemo::key(const KeyEvent& e) {
    // Key releases and other keys are reported as not handled.
    if (!e.down || e.keyName != "back") return false;
    System& system = engine_.system();
    // Buttons are numbered from 1, so 1 is "YES". The callback captures the System rather than the
    // scene, so the answer needs nothing from the scene.
    engine_.alerts.show("Quit the game? ", "", {"YES", "NO"}, [&system](int button) {
        if (button == 1) system.exitApp();
    });
    return true;
}

void EngineDemo::destroy() {
    // The listener captures this scene, so it must be removed before the scene goes. Resetting the
    // id and clearing the notes makes a second call harmless.
    if (keyListener_) engine_.input.removeKeyListener(keyListener_);
    keyListener_ = 0;
    for (SoundId id : notes_) engine_.audio().dispose(id);
    notes_.clear();
    view_ = nullptr;
}

}  // namespace qh
