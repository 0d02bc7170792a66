#include "menus/optmenu.h"

#include <algorithm>
#include <cmath>

#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "state/achiev.h"
#include "menus/achievView.h"
#include "menus/plank.h"
#include "state/cover.h"
#include "engine/core/log.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"
#include "services/gamenet/gameNetworkSignIn.h"

namespace qh {

namespace {

constexpr double kW = Letterbox::kContentW, kH = Letterbox::kContentH;
constexpr double kCreditsX = 90;
constexpr double kCreditsLine = 24;  // one line of size 19 with its leading
constexpr double kCreditsSize = 19;

int countOf(double volume) {
    return std::clamp(static_cast<int>(std::lround(volume / FeatherRow::kStep)), 0, FeatherRow::kSlots);
}

void showFilled(const FeatherRow& row) {
    for (int i = 0; i < FeatherRow::kSlots; ++i)
        if (auto f = row.filled[static_cast<size_t>(i)].lock()) f->visible = i < row.count;
}

}  // namespace

std::vector<std::string> columnLines(const TextMetrics& metrics, const std::string& font, double size,
                                     const std::string& line, double column) {
    auto width = [&](const std::string& s) {
        double w = 0, h = 0;
        metrics.measure(font, size, s, 0, w, h);
        return w;
    };
    // The pieces a line may break between: its words, and a word too long for the column (a web
    // address) cut after each of its slashes and question marks.
    struct Piece {
        std::string text;
        bool blankBefore;
    };
    std::vector<Piece> pieces;
    size_t at = 0;
    bool blank = false;
    while (at <= line.size()) {
        const size_t end = std::min(line.find(' ', at), line.size());
        const std::string word = line.substr(at, end - at);
        if (!word.empty()) {
            if (width(word) <= column) {
                pieces.push_back({word, blank});
            } else {
                size_t from = 0;
                for (size_t k = 0; k < word.size(); ++k)
                    if ((word[k] == '/' || word[k] == '?') && k + 1 < word.size() && word[k + 1] != '/') {
                        pieces.push_back({word.substr(from, k + 1 - from), from == 0 && blank});
                        from = k + 1;
                    }
                pieces.push_back({word.substr(from), from == 0 && blank});
            }
            blank = true;
        }
        at = end + 1;
    }
    std::vector<std::string> out;
    std::string cur;
    for (const Piece& p : pieces) {
        const std::string joined = cur + (p.blankBefore && !cur.empty() ? " " : "") + p.text;
        if (cur.empty() || width(joined) <= column) {
            cur = joined;
        } else {
            out.push_back(cur);
            cur = p.text;
        }
    }
    out.push_back(cur.empty() ? line : cur);
    return out;
}

std::vector<std::string> creditLines(const std::string& projectPage) {
    // Every picture and sound of the game is our own: drawn and synthesised for it.
    const std::string ours = "made for Quillhaven by Orrowick";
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
            "The Orrowick team",
            "The Quillhaven contributors",
            "Everyone who played it first",
            " ",
            "Graphics:",
            "The Orrowick team,",
            "drawn for every world of the game",
            " ",
            "SOUNDS:",
            "Time Sound ( Steampunk world ):",
            "a wound spring and a striking clock, " + ours,
            "Goose Sound ( Classic world ):",
            "honks and wing beats, " + ours,
            "Goose Sound ( Winter world ):",
            "ravens' caws in a cold wind, " + ours,
            "Frenzy Sound ( Classic world ):",
            "an arpeggio over a snare roll, " + ours,
            "Frenzy Sound ( Winter world ):",
            "bells sweeping up, then a gust, " + ours,
            "Frenzy Sound ( Steampunk world ):",
            "a ratchet, a steam whistle and brass, " + ours,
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
    // The feathers stand upright in the label's well (its right half, 116 units wide), growing
    // from left to right as a volume bar does, so the row reads as a level at every count; the
    // empty slots stay plainly drawn, a darker outline, so an empty row is still eight slots.
    constexpr double kWellX = 64, kPitch = 14;
    for (int i = 1; i <= FeatherRow::kSlots; ++i) {
        const double scale = 0.55 + 0.05 * i;
        for (const char* frame : {"Sound feather", "feather"}) {
            auto f = newImage(&view, gs_.sheet, frame);
            if (!f) continue;
            f->x = cx + kWellX + (i - 4.5) * kPitch;
            f->anchorY = 1;
            f->y = featherY + 14;  // the well's floor
            f->xScale = f->yScale = scale;
            if (frame[0] == 'f') {
                f->visible = false;
                f->name = std::string(label) + " feather " + std::to_string(i);
                row.filled[static_cast<size_t>(i - 1)] = f;
            } else {
                f->setFillColor(70, 46, 24, 200);
            }
        }
    }
}

void OptionsScene::create(Group& view) {
    view_ = &view;
    const double cx = kW / 2, cy = kH / 2;
    newCover(&view, gs_.sheet, gs_.svc.engine.letterbox());
    if (auto house = newImage(&view, gs_.sheet, "kurnik")) {
        house->x = cx - 17;
        house->y = cy - 17;
        house->rotation = -90;
    }
    auto veil = newRect(&view, cx, cy, gs_.wh[0], gs_.wh[1]);
    veil->setFillColor(255, 255, 255, 80);
    veil->x = gs_.svc.engine.letterbox().ox + gs_.wh[0] / 2;
    veil->y = gs_.svc.engine.letterbox().oy + gs_.wh[1] / 2;
    if (auto title = newImage(&view, gs_.sheet1, "Options")) {
        title->x = cx;
        title->y = 90;
        title->scale(1.4, 1.4);
    }

    buildRow(view, sound_, "Sound", 210, 206, [this] { soundStep(-1); }, [this] { soundStep(+1); });
    buildRow(view, music_, "Music", 276, 272, [this] { musicStep(-1); }, [this] { musicStep(+1); });

    const Letterbox& lb = gs_.svc.engine.letterbox();
    // The bottom corners hug the real screen's corners, as the menu's sound toggle does.
    const double bottom = std::min(kH - 70, kH - lb.oy - 45);
    button(view, gs_.sheet, "Back", std::max(80.0, lb.ox + 80), bottom, [this] { curtainTo(gs_, scenes::menu); });
    button(view, gs_.sheet1, "Connect to game center", cx - 130, kNetworkY, [this] { askGameNetwork(); });
    if (auto ach = button(view, gs_.sheet1, "achievementButton", cx + 130, kNetworkY, [this] {
            gs_.svc.engine.system().setActivityIndicator(true);
            showView(gs_, scenes::optmenu);
        }))
        ach->scale(0.93, 0.93);
    if (auto credits = newImage(nullptr, gs_.sheet, "Credits")) {
        const double w = credits->width;
        button(view, gs_.sheet, "Credits", std::min(kW - w / 2 - 10, kW - lb.ox - w / 2 - 20), bottom,
               [this] { openCredits(); });
    }
    buildKeyHintsSwitch(view);
    buildAccessSwitches();
}

std::shared_ptr<Image> OptionsScene::addSwitch(const std::string& name, std::function<std::string()> text,
                                               std::function<void()> onTap) {
    if (!view_ || switches_.size() >= static_cast<size_t>(kSwitchSlots)) return nullptr;
    Plank p = newPlank(gs_, *view_, name, text(), 0, 0, kSwitchW);
    if (!p.board) return nullptr;
    switches_.push_back(Switch{std::move(text), p.board, p.label, p.shadow});
    p.board->onTap = [this, fn = std::move(onTap)](const TapEvent&) {
        if (gs_.showViewOn) return true;
        fn();
        showSwitches();
        return true;
    };
    placeSwitches();
    return p.board;
}

// Two to a row; a row's lone switch stands in the middle.
void OptionsScene::placeSwitches() {
    const size_t n = switches_.size();
    for (size_t i = 0; i < n; ++i) {
        const bool alone = i % 2 == 0 && i + 1 == n;
        const double x = kW / 2 + (alone ? 0 : (i % 2 == 0 ? -kSwitchDx : kSwitchDx));
        const double y = kSwitchY + static_cast<double>(i / 2) * kSwitchStep;
        const Switch& s = switches_[i];
        if (auto b = s.board.lock()) {
            b->x = x;
            b->y = y;
        }
        if (auto l = s.label.lock()) {
            l->x = x;
            l->y = y + (gs_.gamestyle.value_or(1) == 3 ? 2 : 0);
        }
        if (auto l = s.shadow.lock()) {
            l->x = x + 1.5;
            l->y = y + 2 + (gs_.gamestyle.value_or(1) == 3 ? 2 : 0);
        }
    }
}

void OptionsScene::showSwitches() {
    for (const auto& s : switches_) {
        const std::string t = s.text();
        if (auto l = s.label.lock()) l->text = t;
        if (auto l = s.shadow.lock()) l->text = t;
    }
}

void OptionsScene::buildKeyHintsSwitch(Group&) {
    const std::string platform = gs_.svc.engine.system().platformName();
    const bool keyboard = platform != "Android" && platform != "iPhone OS";
    hintsOn_ = gs_.keyHints.value_or(keyboard);
    if (!keyboard) return;  // a phone has no keys to hint at
    addSwitch("key hints", [this] { return std::string(hintsOn_ ? "Key hints: on" : "Key hints: off"); },
              [this] { toggleKeyHints(); });
}

// For players who tell colours apart with difficulty, or whom a moving field troubles, and
// for those who want other keys: stored the moment they change, and shown in every world.
void OptionsScene::buildAccessSwitches() {
    addSwitch("colour symbols",
              [this] { return std::string(gs_.colourSymbols ? "Colour symbols: on" : "Colour symbols: off"); },
              [this] {
                  const bool on = gs_.colourSymbols = !gs_.colourSymbols;
                  gs_.store([on](nlohmann::json& rec) { rec["colourSymbols"] = on; });
              });
    addSwitch("screen shake",
              [this] { return std::string(gs_.screenShake ? "Screen shake: on" : "Screen shake: off"); },
              [this] {
                  const bool on = gs_.screenShake = !gs_.screenShake;
                  gs_.store([on](nlohmann::json& rec) { rec["screenShake"] = on; });
              });
    addSwitch("controls", [] { return std::string("Controls"); }, [this] { curtainTo(gs_, scenes::controls); });
    // The guided first game, once more: the next game the player starts is the guide.
    addSwitch("guide again",
              [this] { return std::string(gs_.tutorial ? kGuideAgain : kGuideNext); },
              [this] {
                  if (!gs_.tutorial) return;
                  gs_.tutorial = false;
                  gs_.store([](nlohmann::json& rec) { rec["tutorial"] = false; });
              });
}

void OptionsScene::toggleKeyHints() {
    hintsOn_ = !hintsOn_;
    gs_.keyHints = hintsOn_;
    showSwitches();
    const bool on = hintsOn_;
    gs_.store([on](nlohmann::json& rec) { rec["keyHints"] = on; });
}

void OptionsScene::enter() {
    removePreviousScene(gs_);
    if (!overlayKeys_)
        overlayKeys_ = gs_.svc.engine.input.addKeyListener([this](const KeyEvent& e) { return onOverlayKey(e); });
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
    LifeToken alive = lifetime();
    gs_.svc.engine.alerts.show(kNetworkName, "Your achievements and best score, kept by the " + std::string(kNetworkName) + ".",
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
    auto heading = newText(panel.get(), std::string(kNetworkName) + (achievements ? ": Achievements" : ": High Score"),
                           kW / 2, 100, "system-bold", 28, 0, 0, TextAlign::Center);
    heading->setFillColor(30, 30, 30);

    std::vector<std::string> lines;
    if (achievements) {
        // Named as the player knows them: the name the achievements view shows, never the id
        // the network files it under. An id our record lacks is left out, with a log line.
        for (const auto& id : net->unlockedAchievements()) {
            std::string shown;
            if (gs_.achiev)
                for (const auto& [key, a] : gs_.achiev->record().achievements)
                    if (a.id == id) shown = achievementTitle(key) + ": " + a.description;
            if (shown.empty()) {
                log("optmenu: the game network holds an achievement we do not know: " + id);
                continue;
            }
            lines.push_back(shown);
        }
        if (lines.empty()) lines.push_back("No achievements unlocked yet.");
    } else {
        auto best = net->highScore(GameNetwork::kHighScore);
        lines.push_back(best ? "Your best: " + std::to_string(*best) : "No score on the board yet.");
    }
    // Line under line from the heading down to the closing hint; a line wider than the card (a
    // long description) wraps onto a second one, and what no longer fits is counted instead.
    constexpr double kLineRoom = 620 - 2 * 24, kFirstTop = 139, kLastBottom = 546, kLineGap = 0;
    const TextMetrics& metrics = gs_.svc.engine.metrics();
    auto heightOf = [&metrics](const std::string& s) {
        double w = 0, h = 0;
        metrics.measure("system", 18, s, kLineRoom, w, h);
        return h;
    };
    double top = kFirstTop;
    size_t shown = 0;
    for (; shown < lines.size(); ++shown) {
        const double h = heightOf(lines[shown]);
        // The last line that fits leaves room for the count of those after it.
        const double after = shown + 1 < lines.size() ? heightOf("... and 99 more") + kLineGap : 0;
        if (top + h + after > kLastBottom) break;
        auto t = newText(panel.get(), lines[shown], kW / 2, top, "system", 18, kLineRoom, 0, TextAlign::Center);
        t->anchorY = 0;
        t->setFillColor(40, 40, 40);
        top += h + kLineGap;
    }
    if (shown < lines.size()) {
        auto more = newText(panel.get(), "... and " + std::to_string(lines.size() - shown) + " more", kW / 2, top,
                            "system", 18, 0, 0, TextAlign::Center);
        more->anchorY = 0;
        more->setFillColor(40, 40, 40);
    }
    auto hint = newText(panel.get(), "Tap to close", kW / 2, 560, "system", 18, 0, 0, TextAlign::Center);
    hint->setFillColor(90, 90, 90);
    std::weak_ptr<Group> weak = panel;
    networkPanel_ = panel;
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
    const Letterbox& lb = gs_.svc.engine.letterbox();
    // A solid dark board over the whole screen: the credits are read, not glimpsed through.
    auto black = newRect(panel.get(), lb.ox + gs_.wh[0] / 2, lb.oy + gs_.wh[1] / 2, gs_.wh[0], gs_.wh[1]);
    black->name = "credits panel";
    black->setFillColor(24, 20, 18);
    auto text = [&](const std::string& s, double x, double y, double size, Color c) {
        auto t = newText(panel.get(), s, x, y, gs_.font2, size);
        t->anchorX = 0;
        t->anchorY = 0;
        t->color = c;
        return t;
    };
    const Color heading{255, 222, 160, 255}, body{245, 240, 230, 255};
    text("CREDITS:", kCreditsX, 24, 30, heading);
    // Two columns: the game and its crew on the left, the sounds on the right.
    const auto lines = creditLines(hooks_.projectPage);
    const size_t split = std::find(lines.begin(), lines.end(), "SOUNDS:") - lines.begin();
    double y = 64;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == split) y = 64;
        const bool left = i < split;
        const std::string& line = lines[i];
        const bool head = !line.empty() && line.back() == ':';
        // A line longer than its column (the store's address, a sound's long credit) goes on in
        // the next line: set smaller it could not be read, and it must not run into the next
        // column.
        const double column = left ? kW / 2 - 30 - kCreditsX : kW - (kW / 2 - 10) - 20 - lb.ox;
        const auto parts = columnLines(gs_.svc.engine.metrics(), gs_.font2, kCreditsSize, line, column);
        std::string shown;
        for (const auto& part : parts) shown += (shown.empty() ? "" : "\n") + part;
        text(shown, left ? kCreditsX : kW / 2 - 10, y, kCreditsSize, head ? heading : body);
        const double step = left ? kCreditsLine : kCreditsLine * 1.08;
        y += step * static_cast<double>(parts.size());
    }
    auto hint = newText(panel.get(), "Tap anywhere to close", kW / 2, std::min(kH - 26, kH - lb.oy - 26), gs_.font2, 20,
                        0, 0, TextAlign::Center);
    hint->name = "credits hint";
    hint->color = Color{200, 190, 170, 255};
    panel->alpha = 1;

    Tweens& tweens = gs_.svc.engine.tweens;
    TweenParams down;
    down.time = kCreditsSlideMs;
    down.y = 0;
    down.alpha = kCreditsAlpha;
    tweens.to(panel, down);

    std::weak_ptr<Group> weak = panel;
    black->onTap = [this, weak](const TapEvent&) {
        closeCredits();
        return true;
    };
    credits_ = panel;
}

void OptionsScene::closeCredits() {
    auto p = credits_.lock();
    if (!p || closing_) return;
    closing_ = true;
    std::weak_ptr<Group> weak = p;
    LifeToken alive = lifetime();
    TweenParams up;
    up.time = kCreditsSlideMs;
    up.y = -kH - gs_.wh[1] / 2;
    up.alpha = 0;
    up.onComplete = [this, weak, alive] {
        if (auto q = weak.lock()) q->removeSelf();
        if (alive.expired()) return;
        creditsOpen_ = false;
        closing_ = false;
    };
    gs_.svc.engine.tweens.cancelAll(p.get());
    gs_.svc.engine.tweens.to(p, up);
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

bool OptionsScene::onOverlayKey(const KeyEvent& e) {
    const bool closes = e.keyName == "back" || e.keyName == "enter" || e.keyName == "space";
    if (!closes || e.alt || e.ctrl) return false;
    // The network's screen opens over the credits' button row, the credits over everything.
    if (auto panel = networkPanel_.lock(); panel && !panel->removed()) {
        if (e.down) panel->removeSelf();
        return true;
    }
    if (credits_.lock() && creditsOpen_) {
        if (e.down) closeCredits();
        return true;
    }
    return false;
}

void OptionsScene::exit() {
    storeVolumes();
    if (overlayKeys_) gs_.svc.engine.input.removeKeyListener(overlayKeys_);
    overlayKeys_ = 0;
}

// A scene torn down without leaving (the end of the run) keeps the volumes too.
void OptionsScene::destroy() { exit(); }

std::unique_ptr<Scene> makeOptionsScene(GameState& gs, OptionsHooks hooks) {
    return std::make_unique<OptionsScene>(gs, std::move(hooks));
}

}  // namespace qh
