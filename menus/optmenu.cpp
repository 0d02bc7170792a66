#include "menus/optmenu.h"

#include <algorithm>
#include <cmath>

#include "app/sceneflow.h"
#include "engine/core/Engine.h"
#include "menus/achiev.h"
#include "services/config/Config.h"
#include "services/gamenet/GameNetwork.h"
#include "services/gamenet/GameNetworkSignIn.h"

namespace qh {

namespace {

constexpr double kW = Letterbox::kContentW, kH = Letterbox::kContentH;
constexpr double kCreditsX = 100;
constexpr double kCreditsLine = 17;  // one line of size 14 with its leading

int countOf(double volume) {
    return std::clamp(static_cast<int>(std::lround(volume / FeatherRow::kStep)), 0, FeatherRow::kSlots);
}

void showFilled(const FeatherRow& row) {
    for (int i = 0; i < FeatherRow::kSlots; ++i)
        if (auto f = row.filled[static_cast<size_t>(i)].lock()) f->visible = i < row.count;
}

}  // namespace

std::vector<std::string> creditLines(const std::string& projectPage) {
    const std::string recipes = "tools/gen_sound/sfx.py, ";
    return {" ",
            "Quillhaven : Yardwatch",
            " ",
            "Developed by Orrowick 2013",
            "Website:",
            projectPage,
            " ",
            "CREW:",
            " ",
            "Programmers:",
            "The Quillhaven contributors,",
            "everyone in the project's history",
            "(git log in the repository names them all)",
            " ",
            "Graphics:",
            "The Quillhaven contributors,",
            "drawn by our own generators in tools/gen_art",
            " ",
            "SOUNDS:",
            "Time Sound ( Steampunk world ):",
            "a wound spring and a striking clock, synthesised: " + recipes + "stop_time_steampunk",
            "Goose Sound ( Classic world ):",
            "synthesised honks and wing beats: " + recipes + "geese_classic",
            "Goose Sound ( Winter world ):",
            "synthesised ravens' caws in a cold wind: " + recipes + "ravens_winter",
            "Frenzy Sound ( Classic world ):",
            "a synthesised arpeggio over a snare roll: " + recipes + "frenzy_classic",
            "Frenzy Sound ( Winter world ):",
            "synthesised bells sweeping up, then a gust: " + recipes + "frenzy_winter",
            "Frenzy Sound ( Steampunk world ):",
            "a synthesised ratchet, steam whistle and brass: " + recipes + "frenzy_steampunk",
            " "};
}

OptionsScene::OptionsScene(GameState& gs, OptionsHooks hooks) : gs_(gs), hooks_(std::move(hooks)) {
    if (hooks_.projectPage.empty()) hooks_.projectPage = Config().storeLink();
}

std::shared_ptr<Image> OptionsScene::button(Group& view, SheetPtr sheet, const char* frame, double x, double y,
                                           std::function<void()> action) {
    auto img = newImage(&view, std::move(sheet), frame);
    if (!img) return nullptr;
    img->x = x;
    img->y = y;
    img->name = frame;
    // Every button is inert while the achievements view lies over the screen.
    img->onTap = [this, fn = std::move(action)](const TapEvent&) {
        if (!gs_.showViewOn) fn();
        return true;
    };
    return img;
}

void OptionsScene::buildRow(Group& view, FeatherRow& row, const char* label, double y, double featherY,
                            std::function<void()> minus, std::function<void()> plus) {
    const double cx = kW / 2;
    // Cemetery's plus and minus are wider-rimmed and would touch the label.
    const double reach = gs_.gamestyle.value_or(1) == 4 ? 200 : 180;
    if (auto l = newImage(&view, gs_.sheet1, label)) {
        l->x = cx;
        l->y = y;
    }
    button(view, gs_.sheet1, "Sub", cx - reach, y, std::move(minus));
    button(view, gs_.sheet1, "Add", cx + reach, y, std::move(plus));
    for (int i = 1; i <= FeatherRow::kSlots; ++i) {
        for (const char* frame : {"Sound feather", "feather"}) {
            auto f = newImage(&view, gs_.sheet, frame);
            if (!f) continue;
            f->x = cx + 15 * i;
            f->y = featherY;
            f->rotation = -45;
            if (frame[0] == 'f') {
                f->visible = false;
                f->name = std::string(label) + " feather " + std::to_string(i);
                row.filled[static_cast<size_t>(i - 1)] = f;
            }
        }
    }
}

void OptionsScene::create(Group& view) {
    view_ = &view;
    const double cx = kW / 2, cy = kH / 2;
    if (auto bg = newImage(&view, gs_.sheet, "background")) {
        bg->x = cx;
        bg->y = cy;
        bg->width = gs_.wh[0];
        bg->height = gs_.wh[1];
    }
    if (auto house = newImage(&view, gs_.sheet, "kurnik")) {
        house->x = cx - 17;
        house->y = cy - 17;
        house->rotation = -90;
    }
    newRect(&view, cx, cy, gs_.wh[0], gs_.wh[1])->setFillColor(255, 255, 255, 80);
    if (auto title = newImage(&view, gs_.sheet1, "Options")) {
        title->x = cx;
        title->y = 100;
        title->scale(1.5, 1.5);
    }

    buildRow(view, sound_, "Sound", 240, 236, [this] { soundStep(-1); }, [this] { soundStep(+1); });
    buildRow(view, music_, "Music", 300, 295, [this] { musicStep(-1); }, [this] { musicStep(+1); });

    button(view, gs_.sheet, "Back", 80, kH - 70, [this] { curtainTo(gs_, scenes::menu); });
    button(view, gs_.sheet1, "Connect to game center", cx - 130, 400, [this] { askGameNetwork(); });
    if (auto ach = button(view, gs_.sheet1, "achievementButton", cx + 130, 400, [this] {
            gs_.svc.engine.system().setActivityIndicator(true);
            showView(gs_, scenes::optmenu);
        }))
        ach->scale(0.93, 0.93);
    double creditsW = 80;
    if (auto probe = newImage(nullptr, gs_.sheet, "??")) creditsW = probe->width;
    button(view, gs_.sheet, "??", kW - creditsW - 10, kH - 70, [this] { openCredits(); });
    buildKeyHintsSwitch(view);
}

void OptionsScene::buildKeyHintsSwitch(Group& view) {
    const std::string platform = gs_.svc.engine.system().platformName();
    const bool keyboard = platform != "Android" && platform != "iPhone OS";
    hintsOn_ = gs_.keyHints.value_or(keyboard);
    if (!keyboard) return;  // a phone has no keys to hint at
    // Drawn rather than taken from a sheet: no world's art has a plank for it. Wood like the
    // buttons above, the text in the signs' cream.
    auto plank = newRoundedRect(&view, kW / 2, kHintsY, 300, 56, 14);
    plank->name = "key hints";
    plank->setFillColor(150, 96, 48);
    plank->setStrokeColor(84, 50, 22);
    plank->strokeWidth = 4;
    auto label = newText(&view, "", kW / 2, kHintsY, gs_.font.empty() ? "system-bold" : gs_.font, 28, 0, 0,
                         TextAlign::Center);
    label->setFillColor(255, 240, 214);
    hintsLabel_ = label;
    plank->onTap = [this](const TapEvent&) {
        if (!gs_.showViewOn) toggleKeyHints();
        return true;
    };
    showKeyHints();
}

void OptionsScene::showKeyHints() {
    if (auto l = hintsLabel_.lock()) l->text = hintsOn_ ? "Key hints: on" : "Key hints: off";
}

void OptionsScene::toggleKeyHints() {
    hintsOn_ = !hintsOn_;
    gs_.keyHints = hintsOn_;
    showKeyHints();
    const bool on = hintsOn_;
    gs_.store([on](nlohmann::json& rec) { rec["keyHints"] = on; });
}

void OptionsScene::enter() {
    removePreviousScene(gs_);
    sound_.count = countOf(gs_.soundVolume);
    music_.count = countOf(gs_.musicVolume);
    showFilled(sound_);
    showFilled(music_);
}

void OptionsScene::soundStep(int delta) {
    if (delta < 0 && sound_.count == 0) return;
    sound_.count = std::clamp(sound_.count + delta, 0, FeatherRow::kSlots);
    showFilled(sound_);
    gs_.soundVolume = sound_.volume();
    // Effects take the new volume when a game starts; only the music is heard changing here.
    if (!gs_.muted) gs_.svc.engine.audio().setVolume(kMusicChannel, gs_.musicVolume);
}

void OptionsScene::musicStep(int delta) {
    if (delta < 0 && music_.count == 0) return;
    const int before = music_.count;
    music_.count = std::clamp(music_.count + delta, 0, FeatherRow::kSlots);
    showFilled(music_);
    gs_.musicVolume = music_.volume();
    Audio& audio = gs_.svc.engine.audio();
    if (music_.count == 0 && before > 0) audio.pause(kMusicChannel);
    if (music_.count == 1 && before == 0) audio.resume(kMusicChannel);
    // Muted, the music runs on at volume 0; a step here must not make it heard.
    if (!gs_.muted) audio.setVolume(kMusicChannel, gs_.musicVolume);
}

void OptionsScene::askGameNetwork() {
    std::weak_ptr<const void> alive = lifetime();
    gs_.svc.engine.alerts.show("Quillhaven Yardwatch", "Welcome to Google Play Game Services",
                               {"Achievements", "High Score", "Exit"}, [this, alive](int button) {
                                   if (alive.expired()) return;
                                   if (button > 0 && gs_.loggedInStatus == GameNetworkSignIn::kSignedIn) {
                                       if (button == 1) showNetworkScreen(true);
                                       if (button == 2) showNetworkScreen(false);
                                       return;
                                   }
                                   if (hooks_.signInAgain) hooks_.signInAgain();
                               });
}

// The game network's own screens, as our local network keeps them: the achievements it has on
// record, or the best score on its leaderboard. A tap anywhere closes them.
void OptionsScene::showNetworkScreen(bool achievements) {
    GameNetwork* net = gs_.svc.gamenet;
    if (!net || !view_) return;
    if (!(achievements ? net->showAchievements() : net->showLeaderboards())) return;

    auto panel = newGroup(view_);
    panel->name = achievements ? "network achievements" : "network leaderboard";
    auto shade = newRect(panel.get(), kW / 2, kH / 2, gs_.wh[0], gs_.wh[1]);
    shade->setFillColor(0, 0, 0, 200);
    auto card = newRoundedRect(panel.get(), kW / 2, kH / 2, 620, 520, 24);
    card->setFillColor(245, 245, 240);
    card->setStrokeColor(60, 60, 60);
    card->strokeWidth = 3;
    auto heading = newText(panel.get(), achievements ? "Google Play Games: Achievements" : "Google Play Games: High Score",
                           kW / 2, 100, "system-bold", 28, 0, 0, TextAlign::Center);
    heading->setFillColor(30, 30, 30);

    std::vector<std::string> lines;
    if (achievements) {
        // Named as the player knows them; an id our record lacks is shown as it stands.
        for (const auto& id : net->unlockedAchievements()) {
            std::string shown = id;
            if (gs_.achiev)
                for (const auto& [key, a] : gs_.achiev->record().achievements)
                    if (a.id == id) shown = key + ": " + a.description;
            lines.push_back(shown);
        }
        if (lines.empty()) lines.push_back("No achievements unlocked yet.");
    } else {
        auto best = net->highScore(GameNetwork::kHighScore);
        lines.push_back(best ? "Your best: " + std::to_string(*best) : "No score on the board yet.");
    }
    const size_t shown = std::min<size_t>(lines.size(), 18);
    for (size_t i = 0; i < shown; ++i) {
        auto t = newText(panel.get(), lines[i], kW / 2, 150 + 22 * static_cast<double>(i), "system", 18, 0, 0,
                         TextAlign::Center);
        t->setFillColor(40, 40, 40);
    }
    if (lines.size() > shown) {
        auto more = newText(panel.get(), "... and " + std::to_string(lines.size() - shown) + " more", kW / 2,
                            150 + 22 * static_cast<double>(shown), "system", 18, 0, 0, TextAlign::Center);
        more->setFillColor(40, 40, 40);
    }
    auto hint = newText(panel.get(), "Tap to close", kW / 2, 560, "system", 18, 0, 0, TextAlign::Center);
    hint->setFillColor(90, 90, 90);
    std::weak_ptr<Group> weak = panel;
    shade->onTap = [weak](const TapEvent&) {
        if (auto p = weak.lock()) p->removeSelf();
        return true;
    };
}

void OptionsScene::openCredits() {
    if (creditsOpen_ || !view_) return;
    creditsOpen_ = true;
    auto panel = newGroup(view_);
    panel->name = "credits";
    panel->y = -kH;  // one content height above the screen; it slides down over it
    const double top = kH / 2 - gs_.wh[1] / 2;
    auto black = newRect(panel.get(), kW / 2, kH / 2, gs_.wh[0], gs_.wh[1]);
    black->setFillColor(0, 0, 0);
    auto text = [&](const std::string& s, double y, double size) {
        auto t = newText(panel.get(), s, kCreditsX, y, gs_.font2, size);
        t->anchorX = 0;
        t->anchorY = 0;
        t->setFillColor(255, 255, 255);
    };
    text("CREDITS:", top, 16);
    double y = top + kCreditsLine;
    for (const auto& line : creditLines(hooks_.projectPage)) {
        text(line, y, 14);
        y += kCreditsLine;
    }
    panel->alpha = 1;

    Tweens& tweens = gs_.svc.engine.tweens;
    TweenParams down;
    down.time = kCreditsSlideMs;
    down.y = 0;
    down.alpha = kCreditsAlpha;
    tweens.to(panel, down);

    std::weak_ptr<Group> weak = panel;
    std::weak_ptr<const void> alive = lifetime();
    bool* open = &creditsOpen_;
    black->onTap = [this, weak, alive, open](const TapEvent&) {
        auto p = weak.lock();
        if (!p) return true;
        TweenParams up;
        up.time = kCreditsSlideMs;
        up.y = -kH - gs_.wh[1] / 2;
        up.alpha = 0;
        up.onComplete = [weak, alive, open] {
            if (auto q = weak.lock()) q->removeSelf();
            if (!alive.expired()) *open = false;
        };
        gs_.svc.engine.tweens.cancelAll(p.get());
        gs_.svc.engine.tweens.to(p, up);
        return true;
    };
}

void OptionsScene::storeVolumes() {
    if (stored_) return;
    stored_ = true;
    const double sound = gs_.soundVolume, music = gs_.musicVolume;
    gs_.store([sound, music](nlohmann::json& rec) {
        rec["soundVolume"] = sound;
        rec["musicVolume"] = music;
    });
}

void OptionsScene::exit() { storeVolumes(); }

// A scene torn down without leaving (the end of the run) keeps the volumes too.
void OptionsScene::destroy() { storeVolumes(); }

std::unique_ptr<Scene> makeOptionsScene(GameState& gs, OptionsHooks hooks) {
    return std::make_unique<OptionsScene>(gs, std::move(hooks));
}

}  // namespace qh
