#include "menus/controls.h"

#include <algorithm>

#include "state/bindings.h"
#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "game/button.h"
#include "game/symbols.h"
#include "state/cover.h"

namespace qh {

namespace {

constexpr double kW = Letterbox::kContentW, kH = Letterbox::kContentH;
// Two halves of six rows hold the twelve actions; a thirteenth would make columnX read past
// kColumnX.
constexpr int kRowsPerColumn = 6;
constexpr double kTopRow = 188, kRowStep = 50;
constexpr double kColumnX[2] = {30, 490};           // where each half of the table starts
constexpr double kKeyDx = 240, kKeyW = 100;          // the key boards
constexpr double kPadDx = 376, kPadW = 160;          // the pad boards
constexpr double kBoardH = 42, kBoardFont = 20;
constexpr double kResetY = 520, kResetW = 300;

// Action 8, for example, is row 2 of the right half: y = 188 + 2 * 50 = 288, x = 490.
double rowY(size_t action) { return kTopRow + kRowStep * static_cast<double>(action % kRowsPerColumn); }
double columnX(size_t action) { return kColumnX[action / kRowsPerColumn]; }

// The colour an action stands for, by its name (the tints are keyed by colour name too).
int buttonNumber(const std::string& action) {
    // Gives 1 to 8 for a colour and 0 for other actions, which create() uses as "no swatch".
    for (int nr = 1; nr <= 8; ++nr)
        if (action == Button::colourName(nr)) return nr;
    return 0;
}

}  // namespace

std::string actionLabel(const std::string& action) {
    if (action == "powerLeft") return "Left power-up";
    if (action == "powerRight") return "Right power-up";
    if (action == "pause") return "Pause";
    if (action == "hints") return "Key hints";
    std::string s = action;
    // Expects a lower-case ASCII letter, as in "red"; any other first character would be shifted
    // into something else.
    if (!s.empty()) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

ControlsScene::ControlsScene(GameState& gs) : gs_(gs), engine_(gs.svc.engine) {}

ControlsScene::~ControlsScene() {
    // exit() sets keys_ to 0, so this acts only when the scene goes while still listening.
    if (keys_) engine_.input.removeKeyListener(keys_);
}

std::unique_ptr<Scene> makeControlsScene(GameState& gs) { return std::make_unique<ControlsScene>(gs); }

void ControlsScene::create(Group& view) {
    const double cx = kW / 2;
    newCover(&view, gs_.sheet, gs_.svc.engine.letterbox());
    const Letterbox& lb = gs_.svc.engine.letterbox();
    auto veil = newRect(&view, lb.ox + gs_.wh[0] / 2, lb.oy + gs_.wh[1] / 2, gs_.wh[0], gs_.wh[1]);
    veil->setFillColor(255, 255, 255, 80);

    newPlank(gs_, view, "controls title", "Controls", cx, 62, 300, 64, 34);
    // One dark card under the table, so its words read the same over every world's ground.
    auto card = newRoundedRect(&view, cx, 300, 930, 386, 22);
    card->setFillColor(30, 20, 12, 190);
    const std::string font = gs_.font.empty() ? "system-bold" : gs_.font;
    auto words = [&](const std::string& s, double x, double y, double size, TextAlign align) {
        auto t = newText(&view, s, x, y, font, size, 0, 0, align);
        t->setFillColor(255, 244, 220);
        return t;
    };
    words("Tap a board, then press the new key or pad button. Escape keeps the old one.", cx, 124, 18,
          TextAlign::Center);
    for (size_t c = 0; c < 2; ++c) {
        words("Key", kColumnX[c] + kKeyDx, 148, 18, TextAlign::Center);
        words("Pad", kColumnX[c] + kPadDx, 148, 18, TextAlign::Center);
    }

    const SheetPtr symbols = wearsSymbols(gs_) ? symbolSheet(gs_) : nullptr;
    cells_.clear();
    marks_.clear();
    for (size_t a = 0; a < Bindings::kCount; ++a) {
        const std::string action = Bindings::kActions[a];
        const double x0 = columnX(a), y = rowY(a);
        // A colour's row starts with its swatch, with its symbol where the world shows one.
        if (const int nr = buttonNumber(action)) {
            auto sw = newRoundedRect(&view, x0 + 16, y, 26, 26, 6);
            if (auto it = gs_.colors.find(action); it != gs_.colors.end())
                sw->setFillColor(static_cast<uint8_t>(it->second.r), static_cast<uint8_t>(it->second.g),
                                 static_cast<uint8_t>(it->second.b));
            sw->setStrokeColor(255, 244, 220);
            sw->strokeWidth = 2;
            if (auto s = symbols ? newImage(&view, symbols, "C_s" + std::to_string(nr)) : nullptr) {
                s->x = x0 + 16;
                s->y = y;
                s->xScale = s->yScale = 0.27;
            }
        }
        words(actionLabel(action), x0 + 36, y, 20, TextAlign::Left)->anchorX = 0;
        for (bool pad : {false, true}) {
            const int cell = cellOf(a, pad);
            const double x = x0 + (pad ? kPadDx : kKeyDx), w = pad ? kPadW : kKeyW;
            auto mark = newRoundedRect(&view, x, y, w + 10, kBoardH + 10, 12);
            mark->setFillColor(0, 0, 0, 0);
            mark->setStrokeColor(255, 214, 90);
            mark->strokeWidth = 4;
            marks_.push_back(mark);
            Plank p = newPlank(gs_, view, action + (pad ? " pad" : " key"), cellText(cell), x, y, w, kBoardH, kBoardFont);
            if (p.board)
                p.board->onTap = [this, cell](const TapEvent&) {
                    activate(cell);
                    return true;
                };
            cells_.push_back(p);
        }
    }
    auto mark = newRoundedRect(&view, cx, kResetY, kResetW + 10, 56 + 10, 14);
    mark->setFillColor(0, 0, 0, 0);
    mark->setStrokeColor(255, 214, 90);
    mark->strokeWidth = 4;
    marks_.push_back(mark);
    Plank reset = newPlank(gs_, view, "reset controls", "Reset to defaults", cx, kResetY, kResetW);
    if (reset.board)
        reset.board->onTap = [this](const TapEvent&) {
            activate(kReset);
            return true;
        };
    cells_.push_back(reset);

    const double bottom = std::min(kH - 70, kH - lb.oy - 45);
    if (auto back = newImage(&view, gs_.sheet, "Back")) {
        back->x = std::max(80.0, lb.ox + 80);
        back->y = bottom;
        back->name = "Back";
        back->onTap = [this](const TapEvent&) {
            curtainTo(gs_, scenes::optmenu);
            return true;
        };
    }
    focus_ = 0;
    waiting_ = -1;
    marked_ = false;
    show();
}

void ControlsScene::enter() {
    removePreviousScene(gs_);
    // The check keeps a repeated enter() from adding a second listener, which would handle each
    // key twice.
    if (!keys_) keys_ = gs_.svc.engine.input.addKeyListener([this](const KeyEvent& e) { return onKey(e); });
}

void ControlsScene::exit() {
    if (keys_) engine_.input.removeKeyListener(keys_);
    // Cleared so that a later exit(), reached through destroy() or not, does not remove the same
    // listener again.
    keys_ = 0;
    waiting_ = -1;
}

void ControlsScene::destroy() { exit(); }

std::string ControlsScene::cellText(int cell) const {
    // Must come first: 24 is even and would otherwise be read as the key of action 12, one past
    // the last.
    if (cell == kReset) return "Reset to defaults";
    const bool pad = cell % 2 == 1;
    if (cell == waiting_) return pad ? "Press a button" : "Press a key";
    const Binding& b = gs_.bindings.of(Bindings::kActions[static_cast<size_t>(cell / 2)]);
    return controlLabel(pad ? b.pad : b.key);
}

void ControlsScene::show() {
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i].setText(cellText(static_cast<int>(i)));
    for (size_t i = 0; i < marks_.size(); ++i)
        if (auto m = marks_[i].lock())
            m->visible = (marked_ && static_cast<int>(i) == focus_) || static_cast<int>(i) == waiting_;
}

void ControlsScene::store() {
    // The table is turned into JSON here and captured by value, so what gets written is the state
    // at this moment.
    gs_.store([table = gs_.bindings.toJson()](nlohmann::json& rec) { rec["bindings"] = table; });
}

void ControlsScene::activate(int cell) {
    if (cell < 0 || cell > kReset) return;
    focus_ = cell;
    marked_ = true;  // the board the player just chose is where the eye is
    if (cell == kReset) {
        waiting_ = -1;
        gs_.bindings.reset();
        store();
    } else {
        // A second tap on the board that waits is a change of mind: it keeps what it had.
        waiting_ = waiting_ == cell ? -1 : cell;
    }
    show();
}

void ControlsScene::moveFocus(int dx, int dy) {
    // The grid: four columns (left half key, pad; right half key, pad), six rows, and the reset
    // board as a seventh row across the whole width.
    int col = 0, row = kRowsPerColumn;
    // Cell 17, for example, is action 8's pad board: column 3, row 2. Moving down gives row 3,
    // action 9, cell 19. The reset board counts as column 0, so going up from it lands on action
    // 5's key, cell 10.
    if (focus_ != kReset) {
        const int a = focus_ / 2;
        col = (a / kRowsPerColumn) * 2 + focus_ % 2;
        row = a % kRowsPerColumn;
    }
    // Clamping stops the focus at the edges instead of wrapping; on the reset row, left and right
    // change nothing.
    col = std::clamp(col + dx, 0, 3);
    row = std::clamp(row + dy, 0, kRowsPerColumn);
    focus_ = row == kRowsPerColumn ? kReset : cellOf(static_cast<size_t>((col / 2) * kRowsPerColumn + row), col % 2 == 1);
    show();
}

bool ControlsScene::onKey(const KeyEvent& e) {
    if (!e.down) return waiting_ >= 0;
    const std::string& k = e.keyName;
    if (waiting_ >= 0) {
        const bool pad = waiting_ % 2 == 1;
        const std::string action = Bindings::kActions[static_cast<size_t>(waiting_ / 2)];
        if (k == "back") {
            waiting_ = -1;  // the old control stays
        } else if (pad ? gs_.bindings.assignPad(action, k) : gs_.bindings.assignKey(action, k)) {
            waiting_ = -1;
            store();
        }
        // Anything else (a pad button while a key is asked for, a key that cannot be bound) is
        // not taken as the answer, and goes nowhere else either.
        show();
        return true;
    }
    // The page moves its own frame over its table; the keys and the pad's d-pad alike, so the
    // engine's ring never comes up beside it. The first of them only shows where the frame is.
    const bool moves = k == "up" || k == "down" || k == "left" || k == "right" || k == "tab" ||
                       k.rfind("pad:dp", 0) == 0;
    const bool presses = k == "enter" || k == "space" || k == "pad:a";
    if (!moves && !presses) return false;  // the back key goes on to the scene flow: back to the options
    if (!marked_) {
        marked_ = true;
        show();
        return true;
    }
    if (k == "up" || k == "pad:dpup") moveFocus(0, -1);
    else if (k == "down" || k == "pad:dpdown") moveFocus(0, 1);
    else if (k == "left" || k == "pad:dpleft") moveFocus(-1, 0);
    else if (k == "right" || k == "pad:dpright") moveFocus(1, 0);
    else if (k == "tab") {
        focus_ = (focus_ + (e.shift ? kReset : 1)) % (kReset + 1);
        show();
    } else if (presses) activate(focus_);
    return true;
}

}  // namespace qh
