#include "menus/menu.h"
#include "state/cover.h"

#include <array>
#include <utility>

#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "state/achiev.h"
#include "progress/showFox.h"

namespace qh {

void askQuit(GameState& gs) {
    Engine& engine = gs.svc.engine;
    // "No" is the answer a reflex Enter gives: quitting cannot be taken back.
    engine.alerts.show(
        "Quillhaven", "Quit the game? ", {"Yes", "No"},
        [&engine](int button) {
            if (button == 1) engine.system().exitApp();
        },
        2);
}


namespace {

struct MenuButton {
    const char* frame;
    const char* name;
};
constexpr std::array<MenuButton, 4> kButtons{{{"New game", "gra"},
                                              {"High scores", "punkty"},
                                              {"Options", "opcje"},
                                              {"Quit game", "wyjscie"}}};

}  // namespace

void MenuScene::create(Group& view) {
    Engine& engine = gs_.svc.engine;
    Audio& audio = engine.audio();
    // The achievements record comes up with the first menu and stays for the run.
    if (gs_.svc.gamenet) loadAchiev(gs_, *gs_.svc.gamenet);

    gs_.foxShowed = false;
    gs_.restart();

    // While a scene is being built the scene manager still shows the one being left.
    const std::string& from = engine.scenes.current();
    if (from == scenes::gameOver || from == scenes::scene) {
        // Back from play: the game music gives way to the menu music, from its beginning.
        audio.stop(0);
        audio.rewind(1);
        PlayOptions forever;
        forever.channel = 1;
        forever.loops = -1;
        audio.play(gs_.backgroundMusic, forever);
        gs_.backgroundMusicChannel = 1;
    }

    const Letterbox& lb = engine.letterbox();
    const double cx = Letterbox::kContentW / 2, cy = Letterbox::kContentH / 2;
    newCover(&view, gs_.sheet, lb);
    if (auto house = newImage(&view, gs_.sheet, "kurnik")) {
        house->x = cx - 17;
        house->y = cy - 17;
        house->rotation = -90;
    }
    if (auto logo = newImage(&view, gs_.sheet, "logo")) {
        logo->x = cx;
        logo->y = 100;
    }
    double y = kFirstButtonY;
    for (const MenuButton& b : kButtons) {
        if (auto img = newImage(&view, gs_.sheet1, b.frame)) {
            img->name = b.name;
            img->x = cx;
            img->y = y;
            img->xScale = kButtonWidthScale;
            img->focusDefault = b.name == std::string_view("gra");  // the keyboard starts on playing
            const std::string name = b.name;
            img->onTap = [this, name](const TapEvent&) {
                onButton(name);
                return true;
            };
        }
        y += kButtonStep;
    }

    // The sound toggle: two images on one spot, "unmuteB" above "muteB". A tap reaches both,
    // the upper first; each brings itself on top and calls its operation, and as mute() acts
    // only while sound is on and unmute() only while muted, one of the two does the flip.
    const double tx = Letterbox::kContentW - lb.ox - kToggleInset;
    const double ty = Letterbox::kContentH - lb.oy - kToggleInset;
    auto mute = newImage(&view, gs_.sheet, "muteB");
    auto unmute = newImage(&view, gs_.sheet, "unmuteB");
    for (auto& [img, isMute] : {std::pair{mute, true}, std::pair{unmute, false}}) {
        if (!img) continue;
        img->name = isMute ? "mute" : "unmute";
        img->x = tx;
        img->y = ty;
        std::weak_ptr<Image> self = img;
        img->onTap = [this, self, isMute](const TapEvent&) {
            if (gs_.foxShowed) return true;
            if (auto me = self.lock()) me->toFront();
            if (isMute)
                gs_.mute();
            else
                gs_.unmute();
            return false;  // on to the image below
        };
    }
    muteB_ = mute;
    unmuteB_ = unmute;

    if (!gs_.muted) {
        audio.setVolume(1, gs_.musicVolume);
    } else {
        if (mute) mute->toFront();
        audio.pause(1);
    }
    // The previous scene is removed on entering: while this one is built the manager's
    // "previous" is the scene before the one being left, which may even share this name.
}

void MenuScene::enter() {
    // Silent music looks like muted sound, though a tap on the toggle keeps it on.
    if (gs_.musicVolume == 0)
        if (auto m = muteB_.lock()) m->toFront();
    if (gs_.isFirst) {
        gs_.isFirst = false;
        GameState& gs = gs_;
        gs_.svc.engine.timers.performWithDelay(
            kWelcomeDelayMs, [&gs](const TimerEvent&) { showFox(gs, scenes::menu, 1, 1, kWelcome); }, 1,
            lifetime());
    }
    removePreviousScene(gs_);
}

void MenuScene::exit() {
    // `muted` is written in one go when the menu is left, however it is left.
    const bool muted = gs_.muted;
    gs_.store([muted](nlohmann::json& rec) { rec["muted"] = muted; });
}

void MenuScene::onButton(const std::string& name) {
    if (gs_.foxShowed) return;
    if (name == "gra") {
        gs_.restart();  // at once, before the curtain has closed
        curtainTo(gs_, scenes::worldScene);
    } else if (name == "punkty") {
        curtainTo(gs_, scenes::scoremenu);
    } else if (name == "opcje") {
        curtainTo(gs_, scenes::optmenu);
    } else if (name == "wyjscie") {
        askQuit(gs_);
    }
}

std::unique_ptr<Scene> makeMenuScene(GameState& gs) { return std::make_unique<MenuScene>(gs); }

}  // namespace qh
