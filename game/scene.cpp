#include "game/scene.h"
#include "state/cover.h"

#include <algorithm>
#include <cmath>

#include "state/replayHooks.h"
#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "game/bear.h"
#include "game/goose.h"
#include "game/guide.h"
#include "game/megaChicken.h"
#include "game/pointSys.h"
#include "game/power.h"
#include "game/skunk.h"
#include "game/transit.h"
#include "state/achiev.h"

namespace qh {

namespace {

constexpr double kDimAlpha = 128.0 / 255.0;
constexpr double kTopBarY = 30;  // the pause button and the sound toggle, below the real top edge
constexpr double kPauseX = 200, kSoundX = 760;
constexpr double kMenuGap = 100;  // between the three pause-menu buttons
constexpr double kSoundMaxVolume = 0.85;
// An achievement banner's board in a game: its top centre, and its size against the menus'.
constexpr double kBannerHostX = 480, kBannerHostTop = 3, kBannerHostScale = 0.7;

std::shared_ptr<Image> frameAt(Group* parent, const SheetPtr& sheet, const char* name, double x, double y) {
    auto img = sheet ? newImage(parent, sheet, name) : nullptr;
    if (img) {
        img->x = x;
        img->y = y;
    }
    return img;
}

// The frame on top of the sound toggle shows the state: "unmuteB" while the sound is on.
bool soundShownOn(const GameScene::Layers& l) {
    if (!l.soundToggle || !l.unmuteB || !l.muteB) return true;
    return l.soundToggle->indexOf(l.unmuteB.get()) > l.soundToggle->indexOf(l.muteB.get());
}

}  // namespace

GameScene::GameScene(GameState& gs, GameSceneOptions options)
    : gs_(gs), engine_(gs.svc.engine), options_(std::move(options)) {}

GameScene::~GameScene() {
    // A scene freed without its destroy (the engine's own teardown) leaves no handler behind.
    if (frameHandler_) engine_.enterFrame.remove(frameHandler_);
    if (keyListener_) engine_.input.removeKeyListener(keyListener_);
    if (touchListener_) engine_.input.removeTouchListener(touchListener_);
}

std::unique_ptr<Scene> makeGameScene(GameState& gs, GameSceneOptions options) {
    return std::make_unique<GameScene>(gs, std::move(options));
}

void GameScene::create(Group& view) {
    Engine& engine = gs_.svc.engine;
    const bool guided = options_.guide;
    if (guided) {
        // The guide's foxes draw from the generators; the game after it starts from the draws
        // as they are now.
        gs_.drawsBeforeGuide = std::array<Random::State, 2>{engine.random.state(), engine.cosmetic.state()};
    } else if (gs_.drawsBeforeGuide) {
        engine.random.setState((*gs_.drawsBeforeGuide)[0]);
        engine.cosmetic.setState((*gs_.drawsBeforeGuide)[1]);
        gs_.drawsBeforeGuide.reset();
    }
    // First: a recording takes the generators as they stand before the game draws anything.
    // The guide is no game: it is not recorded.
    if (gs_.replays && !guided) gs_.replays->gameStarting();
    view_ = &view;
    values_ = SceneValues{};
    tweens_ = std::make_unique<Transit>(engine);
    static_cast<GameSceneState&>(gs_) = GameSceneState{};
    gs_.restart();
    build(view);
    startSound();
    // The guide's foxes come one at a time, when the player has dealt with the last one.
    if (!guided) startTimers();

    gs_.points = std::make_shared<PointSys>(gs_, layers_.hud);
    gs_.score = 0;
    measureRowRoom();  // with the score board in

    frameHandler_ = engine.enterFrame.add([this] { onFrame(); });
    // Banners won in this game come on the fence between the pause button and the sound
    // toggle, smaller, under the rows: over no control and no colour.
    setBannerHost(gs_, BannerHost{layers_.achievBanners, kBannerHostX, kBannerHostTop + engine.letterbox().oy,
                                  kBannerHostScale});

    if (guided) {
        guide_ = std::make_unique<Guide>(*this, layers_.guide);
        return;
    }
    for (size_t i = 0; i < kSurvival.size(); ++i) {
        const char* key = kSurvival[i].key;
        values_.achievTimers[i] = engine.timers.performWithDelay(
            kSurvival[i].ms, [this, key](const TimerEvent&) { showAchiev(gs_, key); }, 1, lifetime());
    }
}

void GameScene::enter() {
    gs_.koniec = false;
    removePreviousScene(gs_);
    if (gs_.points) {
        gs_.points->resetFmn();
        gs_.points->resetTmn();
    }
    Engine& engine = gs_.svc.engine;
    gs_.startGameTime = engine.now();
    if (!keyListener_) keyListener_ = engine.input.addKeyListener([this](const KeyEvent& e) { return onKey(e); });
    // A finger that lifts where nothing takes the touch still lets its button come up.
    if (!touchListener_)
        touchListener_ = engine.input.addTouchListener([this](const TouchEvent& e) {
            if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) releaseFinger(e.id);
            return false;
        });
}

void GameScene::exit() {
    Engine& engine = gs_.svc.engine;
    dismissGuards();
    gs_.megaChickenT.clear();
    // A Frenzy cut short by leaving: its end timer goes with the scene.
    gs_.frenzyMode = false;
    // Cleared and stopped: a spawn due between leaving and being freed must not add a fox to the
    // next scene's lists.
    engine.timers.cancel(gs_.foxTimer);
    engine.timers.cancel(gs_.levelTimer);
    gs_.foxTimer = gs_.levelTimer = 0;
    if (combat_) combat_->stop();
    setBannerHost(gs_, BannerHost{});
    if (keyListener_) engine.input.removeKeyListener(keyListener_);
    keyListener_ = 0;
    if (touchListener_) engine.input.removeTouchListener(touchListener_);
    touchListener_ = 0;
}

void GameScene::destroy() {
    Engine& engine = gs_.svc.engine;
    if (frameHandler_) engine.enterFrame.remove(frameHandler_);
    frameHandler_ = 0;
    if (keyListener_) engine.input.removeKeyListener(keyListener_);
    keyListener_ = 0;
    if (touchListener_) engine.input.removeTouchListener(touchListener_);
    touchListener_ = 0;
}

// --- the field ------------------------------------------------------------------------------

void GameScene::build(Group& view) {
    Engine& engine = gs_.svc.engine;
    const Letterbox& lb = engine.letterbox();
    const double oy = lb.oy, whW = lb.whW, whH = lb.whH;
    Layers& l = layers_;

    // The hen house is the point every enemy heads for, and the pause menu stands on it.
    gs_.sX = kHenHouseX;
    gs_.sY = kHenHouseY;

    l.dim = newRect(&view, 480, 320, whW, whH);
    l.dim->setFillColor(0, 0, 0);
    l.dim->alpha = kDimAlpha;

    // The field keeps its proportions: scaled evenly to cover the screen, never stretched.
    double cover = 1;
    l.background = newCover(&view, gs_.sheet, lb, "background", &cover);
    l.foxes = newGroup(&view);
    l.skunks = newGroup(&view);
    l.bears = newGroup(&view);

    // The terrain is the background once more, cut by the mask: where the mask lets it through
    // it is drawn over the enemies and their rows, so they pass under bushes and fences. The
    // mask is drawn for the 960 x 640 picture and scales with it, so that its fences and
    // bushes stay on the picture's own: scaled any further on a wide screen, it would hide a
    // fox behind plain grass beside a fence's end and let it walk over the fence's last post.
    l.terrain = newCover(&view, gs_.sheet, lb);
    if (l.terrain) {
        if (gs_.emask) {
            auto m = std::make_shared<MaskSpec>();
            m->image = gs_.emask;
            m->xScale = cover;
            m->yScale = cover;
            l.terrain->mask = m;
        }
    }
    l.kurnik = frameAt(&view, gs_.sheet, "kurnik", gs_.sX, gs_.sY);
    if (l.kurnik) l.kurnik->rotation = -90;
    l.effects = newGroup(&view);
    l.geese = newGroup(&view);

    buildPauseMenu(view, oy);

    l.buttons = newGroup(&view);
    l.keyHints = newGroup(&view);
    l.hud = newGroup(&view);
    l.power = newGroup(&view);
    l.banner = newGroup(&view);
    l.overField = newGroup(&view);
    l.achievBanners = newGroup(&view);
    // The rows are what the player reads to play: over everything of the field and every
    // control, so that no fence, button, badge or banner ever hides a colour. Only the skunk's
    // stink (which is there to hide them) and the pause menu come over them.
    l.rows = newGroup(&view);
    l.bearRows = newGroup(&view);
    l.clouds = newGroup(&view);
    l.guide = newGroup(&view);

    rowRoom_ = std::make_shared<RowRoom>();
    foxCtx_ = FoxContext{l.foxes, l.rows, l.effects,
                         [](const std::shared_ptr<MegaChicken>& hen) {
                             if (hen) hen->del();
                         },
                         rowRoom_};

    CombatContext fight;
    fight.eggLayer = l.effects;
    fight.bearHit = [this](const Tint& tint, int) {
        const auto bear = gs_.bears.empty() ? nullptr : gs_.bears.front();
        return bear && bear->zgas(tint);
    };
    fight.bearKilled = [this] { values_.bearPresent = false; };
    fight.missed = [this](int nr) {
        if (ButtonGroup* g = buttonGroup(nr)) missCue(gs_.svc.engine, *g, gs_.screenShake);
    };
    combat_ = std::make_unique<Combat>(gs_, std::move(fight));
    buildButtons();
    powers_ = std::make_unique<PowerUps>(*this);
    powers_->build(*l.power);
    buildKeyHints();
}

void GameScene::measureRowRoom() {
    // Rows keep to the screen this scene is laid out for, and off every control on it: the
    // buttons, their key badges (shown or not: a key press turns them on), the stones, the
    // score board with its multipliers, pause and sound.
    const Layers& l = layers_;
    rowRoom_->screen = gs_.svc.engine.letterbox();
    rowRoom_->controls.clear();
    const TextMetrics& metrics = gs_.svc.engine.metrics();
    for (const Node* n : std::initializer_list<const Node*>{l.buttons.get(), l.keyHints.get(), l.hud.get(),
                                                            l.power.get(), l.pauseB.get(), l.playB.get(),
                                                            l.soundToggle.get()})
        if (n) addControlBoxes(*n, metrics, rowRoom_->controls);
}

void GameScene::buildPauseMenu(Group& view, double oy) {
    Layers& l = layers_;
    l.playB = frameAt(&view, gs_.sheet, "playB", kPauseX, kTopBarY + oy);
    l.pauseB = frameAt(&view, gs_.sheet, "pauseB", kPauseX, kTopBarY + oy);
    // Cemetery's headstone buttons are taller than the bar's height: kept whole on the screen.
    for (const auto& b : {l.playB, l.pauseB})
        if (b) b->y = oy + std::max(kTopBarY, b->height / 2 + 2);
    if (l.playB)
        l.playB->onTap = [this](const TapEvent&) {
            resume();
            return true;
        };
    if (l.pauseB)
        l.pauseB->onTap = [this](const TapEvent&) {
            pause();
            return true;
        };

    l.backToMenu = frameAt(&view, gs_.sheet, "Back to menu", gs_.sX, gs_.sY + kMenuGap);
    l.restart = frameAt(&view, gs_.sheet1, "restart", gs_.sX, gs_.sY);
    l.resume = frameAt(&view, gs_.sheet1, "resume", gs_.sX, gs_.sY - kMenuGap);
    if (l.resume) {
        l.resume->rotation = -90;
        // The keys start on going on with the game: the other two throw it away (if asked twice).
        l.resume->focusDefault = true;
    }
    auto menuButton = [](const std::shared_ptr<Image>& b, std::function<void()> action) {
        if (!b) return;
        b->name = b->sheet->atlas.frameName(b->frame);
        b->visible = false;
        b->onTap = [action = std::move(action)](const TapEvent&) {
            action();
            return true;
        };
    };
    // Either throws the game away (it pays no grains and files no score): the player is asked
    // first, and a reflex Enter keeps the game.
    auto askFirst = [this](const char* message, EndMode mode) {
        Engine& engine = gs_.svc.engine;
        if (engine.alerts.isOpen()) return;
        LifeToken alive = lifetime();
        engine.alerts.show(
            "Quillhaven", message, {"Yes", "No"},
            [this, alive, mode](int button) {
                if (alive.expired() || button != 1 || !gs_.paused) return;
                gameO(mode);
            },
            2);
    };
    menuButton(l.backToMenu, [askFirst] { askFirst(kLeaveQuestion, EndMode::Menu); });
    menuButton(l.restart, [askFirst] { askFirst(kRestartQuestion, EndMode::Restart); });
    menuButton(l.resume, [this] { resume(); });

    l.soundToggle = newGroup(&view);
    l.muteB = frameAt(l.soundToggle.get(), gs_.sheet, "muteB", kSoundX, kTopBarY + oy);
    l.unmuteB = frameAt(l.soundToggle.get(), gs_.sheet, "unmuteB", kSoundX, kTopBarY + oy);
    for (const auto& b : {l.muteB, l.unmuteB})
        if (b)
            b->onTap = [this](const TapEvent&) {
                toggleSound();
                return true;
            };
}

void GameScene::buildButtons() {
    TouchHandler shoot = combat_->touchHandler();
    LifeToken alive = lifetime();
    buttons_ = placeButtons(gs_, *layers_.buttons, [this, alive, shoot](const TouchEvent& e) {
        if (alive.expired()) return shoot(e);
        trackPress(e);
        // The guide sees a press before the game does, and may keep a wrong one from it.
        auto* g = dynamic_cast<ButtonGroup*>(e.target);
        if (guide_ && g && e.phase == TouchPhase::Ended && !gs_.paused && !guide_->press(g->nr)) {
            missCue(gs_.svc.engine, *g, gs_.screenShake);
            return true;
        }
        const bool taken = shoot(e);
        if (guide_ && e.phase == TouchPhase::Ended) guide_->pressed();
        return taken;
    });
}

ButtonGroup* GameScene::buttonGroup(int nr) const {
    for (const auto& b : buttons_)
        if (b.g && b.g->nr == nr) return b.g.get();
    return nullptr;
}

void GameScene::trackPress(const TouchEvent& e) {
    if (e.phase == TouchPhase::Began) {
        auto* g = dynamic_cast<ButtonGroup*>(e.target);
        if (!g) return;
        g->setPressed(true);
        held_.emplace_back(e.id, std::static_pointer_cast<ButtonGroup>(g->shared_from_this()));
    } else if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
        releaseFinger(e.id);
    }
}

void GameScene::keyPress(ButtonGroup& g) {
    Engine& engine = gs_.svc.engine;
    const int nr = g.nr;
    // A key comes down and up at once; the button stays down a few frames so the press is seen.
    for (auto it = keyPresses_.begin(); it != keyPresses_.end();)
        if (it->first == nr) {
            engine.timers.cancel(it->second);
            it = keyPresses_.erase(it);
        } else {
            ++it;
        }
    g.setPressed(true);
    const TimerId t = engine.timers.performWithDelay(
        kKeyPressMs,
        [this, nr](const TimerEvent&) {
            std::erase_if(keyPresses_, [nr](const auto& k) { return k.first == nr; });
            ButtonGroup* b = buttonGroup(nr);
            if (!b) return;
            const bool fingerHolds =
                std::any_of(held_.begin(), held_.end(), [b](const auto& h) { return h.second.lock().get() == b; });
            if (!fingerHolds) b->setPressed(false);
        },
        1, lifetime());
    keyPresses_.emplace_back(nr, t);
}

void GameScene::releaseFinger(int64_t touchId) {
    // The finger may lift on another button or on the field: its button comes up all the same.
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->first != touchId) {
            ++it;
            continue;
        }
        auto g = it->second.lock();
        it = held_.erase(it);
        if (!g) continue;
        const bool stillHeld = std::any_of(held_.begin(), held_.end(),
                                           [&](const auto& h) { return h.second.lock() == g; });
        const bool keyHolds = std::any_of(keyPresses_.begin(), keyPresses_.end(),
                                          [&](const auto& k) { return k.first == g->nr; });
        if (!stillHeld && !keyHolds) g->setPressed(false);
    }
}

// --- sound ----------------------------------------------------------------------------------

void GameScene::startSound() {
    Audio& audio = gs_.svc.engine.audio();
    audio.stop(0);
    if (!gs_.muted) {
        PlayOptions music;
        music.channel = 1;
        music.loops = -1;
        music.fadeInMs = 500;
        if (gs_.backgroundMusic2) audio.play(gs_.backgroundMusic2, music);
        gs_.backgroundMusicChannel = 1;
        audio.setVolume(1, gs_.musicVolume);
    } else {
        if (layers_.muteB) layers_.muteB->toFront();
        audio.pause(1);
    }
    for (int ch = 2; ch <= Audio::kChannels; ++ch) {
        audio.setMaxVolume(ch, kSoundMaxVolume);
        audio.setVolume(ch, gs_.muted ? 0.0 : gs_.soundVolume);
    }
}

void GameScene::toggleSound() {
    // Works paused and after the end too; the stored `muted` is the main menu's to write.
    if (soundShownOn(layers_)) {
        gs_.mute();
        gs_.muted = true;
        if (layers_.muteB) layers_.muteB->toFront();
    } else {
        gs_.unmute();
        gs_.muted = false;
        if (layers_.unmuteB) layers_.unmuteB->toFront();
    }
}

// --- pause and resume -----------------------------------------------------------------------

void GameScene::pause() {
    if (gs_.koniec || gs_.paused) return;
    Engine& engine = gs_.svc.engine;
    Layers& l = layers_;
    if (l.dim) l.dim->toFront();
    if (l.playB) l.playB->toFront();
    gs_.paused = true;
    // With a bear on the field the two round timers already stand still, and a Time Stop's end
    // runs on: the bear keeps its own count of them.
    if (!values_.bearPresent) {
        engine.timers.pause(gs_.foxTimer);
        engine.timers.pause(gs_.levelTimer);
        if (values_.timeStopTimer) engine.timers.pause(values_.timeStopTimer);
    }
    engine.audio().pause(1);
    for (const auto& b : {l.resume, l.restart, l.backToMenu})
        if (b) {
            b->visible = true;
            b->toFront();
        }
    for (const auto& f : gs_.foxes)
        if (f && f->hasDisplay()) f->pause();
    pauseOthers();
    for (TimerId t : values_.achievTimers) engine.timers.pause(t);
}

void GameScene::resume() {
    if (gs_.koniec || !gs_.paused) return;
    Engine& engine = gs_.svc.engine;
    Layers& l = layers_;
    if (l.dim) l.dim->toBack();
    if (l.pauseB) l.pauseB->toFront();
    // The pause button came to the front with it; the rows and the stink go back over it.
    for (const auto& layer : {l.achievBanners, l.rows, l.bearRows, l.clouds, l.guide})
        if (layer) layer->toFront();
    for (const auto& b : {l.resume, l.restart, l.backToMenu})
        if (b) b->visible = false;
    if (!values_.bearPresent) {
        engine.timers.resume(gs_.foxTimer);
        engine.timers.resume(gs_.levelTimer);
        if (values_.timeStopTimer) engine.timers.resume(values_.timeStopTimer);
    }
    engine.audio().resume(1);
    for (const auto& f : gs_.foxes)
        if (f && f->hasDisplay() && !f->bt) f->play();
    resumeOthers();
    for (TimerId t : values_.achievTimers) engine.timers.resume(t);
    gs_.paused = false;
    if (values_.bearDue) {
        values_.bearDue = false;
        bearArrival();
    }
}

// --- keyboard -------------------------------------------------------------------------------

bool GameScene::onKey(const KeyEvent& e) {
    // What a control does comes from the player's controls, given in one place on the way in
    // (Engine::setKeyMap); a control that does nothing in play is left to whatever is below.
    if (guide_ && !gs_.paused && !e.alt && !e.ctrl && guide_->onKey(e)) return true;
    if (!e.down || e.alt || e.ctrl || e.action.empty()) return false;
    const std::string& a = e.action;
    if (a == "hints") {
        setKeyHints(!hintsOn_);
        return true;
    }
    if (a == "pause") {
        if (gs_.paused)
            resume();
        else
            pause();
        return true;
    }
    // Behind the pause menu the colours and slots do nothing, and their keys are the menu's.
    if (gs_.paused) return false;
    if (a == "powerLeft" || a == "powerRight") {
        pressPowerSlot(a == "powerLeft" ? PowerUps::Left : PowerUps::Right);
        return true;
    }
    for (int nr = 1; nr <= 8; ++nr) {
        if (a != Button::colourName(nr)) continue;
        pressButton(nr);
        return true;
    }
    return false;
}

bool GameScene::pressButton(int nr) {
    for (const auto& b : buttons_) {
        if (b.g->nr != nr || b.g->removed() || !b.g->onTouch) continue;
        // A key is a finger that lands on the button and lifts at once: its touch handler sees
        // the same began and ended a tap gives it.
        auto handler = b.g->onTouch;
        TouchEvent e;
        e.id = kKeyTouchId;
        e.x = e.xStart = b.g->xx;
        e.y = e.yStart = b.g->yy;
        e.target = b.g.get();
        e.phase = TouchPhase::Began;
        handler(e);
        e.phase = TouchPhase::Ended;
        handler(e);
        keyPress(*b.g);
        return true;
    }
    return false;
}

bool GameScene::pressPowerSlot(int side) {
    if (!powers_) return false;
    auto stone = powers_->stone(side == PowerUps::Left ? PowerUps::Left : PowerUps::Right);
    if (!stone || !stone->onTap) return false;
    // The stone's own tap handler, as a finger on it would reach it.
    TapEvent e;
    e.x = stone->x;
    e.y = stone->y;
    e.target = stone.get();
    stone->onTap(e);
    return true;
}

void GameScene::buildKeyHints() {
    Layers& l = layers_;
    if (!l.keyHints) return;
    l.keyHints->removeAll();
    const std::string platform = gs_.svc.engine.system().platformName();
    hintsOn_ = options_.keyHints.value_or(platform != "Android" && platform != "iPhone OS");
    l.keyHints->visible = hintsOn_;
    const std::string font = gs_.font.empty() ? "system-bold" : gs_.font;
    // A plate as wide as its key's name: "1" fits the small square, "Space" needs more.
    auto hint = [&](const std::string& action, double x, double y, bool growsLeft) {
        const std::string label = controlLabel(gs_.bindings.of(action).key);
        const double w = 24 + 10.0 * (static_cast<double>(std::max<size_t>(label.size(), 1)) - 1);
        const double cx = x + (growsLeft ? -1 : 1) * (w - 24) / 2;
        auto plate = newRoundedRect(l.keyHints.get(), cx, y, w, 24, 6);
        plate->setFillColor(0, 0, 0, 150);
        auto t = newText(l.keyHints.get(), label, cx, y, font, 18, 0, 0, TextAlign::Center);
        t->setFillColor(255, 255, 255);
    };
    for (const auto& b : buttons_) {
        const bool left = b.g->nr >= 5;
        // On the inner lower corner of the button, where no thumb covers it.
        hint(Button::colourName(b.g->nr), b.g->xx + (left ? 48 : -48), b.g->yy + 44, !left);
    }
    // The two power-up slots: just off the stone's inner side, since the stones lie above the
    // hints and would hide them, and level with its middle, clear of the lowest colour key.
    for (PowerUps::Side side : {PowerUps::Left, PowerUps::Right}) {
        auto stone = powers_ ? powers_->stone(side) : nullptr;
        if (!stone) continue;
        const bool left = side == PowerUps::Left;
        hint(left ? "powerLeft" : "powerRight", stone->x + (left ? 80 : -80), stone->y, !left);
    }
}

void GameScene::setKeyHints(bool on) {
    hintsOn_ = on;
    if (layers_.keyHints) layers_.keyHints->visible = on;
}

bool GameScene::keyHints() const { return hintsOn_; }

// --- the guided first game ------------------------------------------------------------------

bool GameScene::stonesHeld() const { return guide_ && guide_->stonesHeld(); }

void GameScene::stoneFired() {
    if (guide_) guide_->stoneFired();
}

void GameScene::guideDone() {
    gs_.tutorial = true;
    gs_.store([](nlohmann::json& rec) { rec["tutorial"] = true; });
    // The relay frees this scene and builds the game afresh: score, lives and waves from their
    // beginning, recorded from its first moment.
    curtainTo(gs_, scenes::tempScene);
}

}  // namespace qh
