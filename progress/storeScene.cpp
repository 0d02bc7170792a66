/*
 * Runs the power-up shop screen: it draws the boards once in create() and afterwards only changes
 * frames, texts, sizes and visibility. select() is the hub, since it stores the chosen id in
 * selected_, and the level, unlock and slot actions all read their target or redraw from it.
 * Purchases change cash and the power-up in GameState first, then store both in one call, then
 * refresh the display. Slot changes stay in GameState until saveShop() runs on the way out through
 * the back or play button.
 */
#include "progress/storeScene.h"

#include <algorithm>
#include "state/cover.h"

#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "progress/showFox.h"

namespace qh {

namespace {

// The image takes its frame name as its own name, so callers that place the same frame more than
// once rename the result. Null when no image could be made, which is why callers test before use.
std::shared_ptr<Image> place(Group* parent, const SheetPtr& sheet, const char* frame, double x, double y) {
    auto img = newImage(parent, sheet, frame);
    if (img) {
        img->x = x;
        img->y = y;
        img->name = frame;
    }
    return img;
}

// A frame name that the sheet lacks leaves the old picture in place. Width and height are not
// touched here, so a caller that swaps frames of different sizes must set them itself, as
// drawHands() does.
void setFrame(const std::shared_ptr<Image>& img, const char* frame) {
    if (!img || !img->sheet) return;
    if (auto f = img->sheet->frameOf(frame)) img->frame = *f;
}

template <class Fn>
void onTap(const std::shared_ptr<Image>& img, Fn fn) {
    if (!img) return;
    img->onTap = [fn](const TapEvent&) {
        fn();
        return true;
    };
}

// The pointer leads into the constant table and so stays valid. Null means the id is no shop item,
// which is also how drawHands() recognises a slot with nothing to show.
const ShopItem* item(const std::string& id) {
    for (const auto& it : kShopItems)
        if (id == it.id) return &it;
    return nullptr;
}

}  // namespace

// With a cost of 50, a locked power-up reads "COST 500" and an unlocked one at level 3 reads "COST
// 150".
std::string costText(const PowerEntry& p, bool firstView) {
    if (!isUnlocked(p)) return "COST " + std::to_string(unlockPrice(p));
    if (p.level < kMaxLevel) return "COST " + std::to_string(levelUpPrice(p));
    return firstView ? "MAX LEVEL" : "LEVEL MAX ";
}

// Uses find rather than the index operator, so asking for an unknown id gives null and does not
// add an entry that saveShop() would then write out.
PowerEntry* StoreScene::entry(const std::string& id) {
    auto it = gs_.powers.find(id);
    return it == gs_.powers.end() ? nullptr : &it->second;
}

void StoreScene::create(Group& view) {
    const Letterbox& lb = gs_.svc.engine.letterbox();
    const SheetPtr& shop = gs_.shopSheet;

    newCover(&view, gs_.sheet, lb);
    auto veil = newRect(&view, 480, 320, lb.whW, lb.whH);
    veil->setFillColor(255, 255, 255, 80);

    balance_ = newBalance(gs_, view);
    if (auto more = place(&view, shop, "getMoreBoard", 800, 45)) {
        more->rotation = -90;
        onTap(more, [this] {
            if (gs_.foxShowed) return;
            gs_.svc.engine.scenes.gotoScene(scenes::sliderScene, SceneEffect::CrossFade);
        });
    }

    // The row of seven boards, the selected one lit from behind.
    selectedMark_ = newRoundedRect(&view, 0, 0, 10, 10, 5);
    selectedMark_->name = "selectedMark";
    selectedMark_->setFillColor(255, 226, 120, 230);
    selectedMark_->setStrokeColor(255, 250, 215, 255);
    selectedMark_->strokeWidth = 3;
    for (size_t i = 0; i < kShopItems.size(); ++i) {
        const ShopItem& it = kShopItems[i];
        // Seven boards 115 apart run from x = 135 to x = 825, which centres the row on 480.
        const double x = 135 + 115 * static_cast<double>(i), y = 135;
        auto board = place(&view, shop, it.round ? "circleBoard" : "mediumBoard", x, y);
        if (board) board->name = std::string("board:") + it.id;
        rowBoards_[i] = board;
        rowIcons_[i] = place(&view, shop, it.icon, x, y);
        // The active value doubles as the opacity: 1 shows the icon fully, 0 leaves the board
        // empty until unlock() sets the alpha to 1.
        if (const PowerEntry* p = entry(it.id); p && rowIcons_[i]) rowIcons_[i]->alpha = p->active;
        const std::string id = it.id;
        onTap(board, [this, id] { select(id); });  // taps on the icon fall through to its board
        // The keyboard's ring and the glow are one mark along the row: the ring selects as it
        // passes, and it comes up on the selected board.
        if (board)
            board->onFocus = [this, id] {
                if (selected_ != id) select(id);
            };
    }

    // The description board.
    place(&view, shop, "bigBoard", 240, 335);
    icon_ = place(&view, shop, "bulletTimeIcon", 385, 250);
    if (icon_) icon_->name = "descIcon";
    const std::string& body = gs_.font2.empty() ? std::string("system") : gs_.font2;
    // The texts start empty and are filled by the select() call at the end of create().
    caption_ = newText(&view, "", 45, 240, body, 30);
    caption_->anchorX = 0;
    caption_->name = "caption";
    desc_ = newText(&view, "", 45, 275, body, 30, 443 * 0.75, 274 * 2.0 / 3);
    desc_->anchorX = 0;
    desc_->anchorY = 0;
    desc_->name = "desc";
    unlockBtn_ = place(&view, shop, "unlock", 360, 440);
    onTap(unlockBtn_, [this] { askUnlock(); });

    // The level board.
    place(&view, shop, "bigBoard", 720, 335);
    const std::string& display = gs_.font.empty() ? std::string("system-bold") : gs_.font;
    auto label = newText(&view, "power-up level", 720, 235, display, 34, 0, 0, TextAlign::Center);
    label->setFillColor(90, 50, 20);
    for (int i = 0; i < kMaxLevel; ++i) {
        // Nine seeds centred on the board's x of 720: i = 0 lands on 564, i = 4 on 720 and i = 8
        // on 876.
        pips_[static_cast<size_t>(i)] = place(&view, shop, "brownSeed", 720 + (i - 4) * 39.0, 295);
        if (pips_[static_cast<size_t>(i)]) pips_[static_cast<size_t>(i)]->name = "pip" + std::to_string(i + 1);
    }
    cost_ = newText(&view, "", 720, 360, display, 40, 0, 0, TextAlign::Center);
    cost_->setFillColor(90, 50, 20);
    cost_->name = "cost";
    levelUpBtn_ = place(&view, shop, "levelUp", 720, 430);
    onTap(levelUpBtn_, [this] { levelUp(); });

    // The two slots under the boards, label on the inner side of each.
    slots_ = newGroup(&view);
    slots_->name = "slots";
    auto leftBoard = place(slots_.get(), shop, "smallBoard", 240, 527);
    auto leftText = place(slots_.get(), shop, "leftSlotText", 380, 527);
    auto rightText = place(slots_.get(), shop, "rightSlotText", 580, 527);
    auto rightBoard = place(slots_.get(), shop, "smallBoard", 720, 527);
    if (leftBoard) leftBoard->name = "leftSlot";
    if (rightBoard) rightBoard->name = "rightSlot";
    // Each board shows the power-up it holds; the hand in its outer corner says whether that is
    // the selected one (thumb up) or where a tap would put it (open hand).
    leftIcon_ = place(slots_.get(), shop, "bulletTimeIcon", 240, 527);
    rightIcon_ = place(slots_.get(), shop, "bulletTimeIcon", 720, 527);
    if (leftIcon_) leftIcon_->name = "leftSlotIcon";
    if (rightIcon_) rightIcon_->name = "rightSlotIcon";
    leftHand_ = place(slots_.get(), shop, "leftHand", 240 - kSlotHandDx, 527 + kSlotHandDy);
    rightHand_ = place(slots_.get(), shop, "rightHand", 720 + kSlotHandDx, 527 + kSlotHandDy);
    if (leftHand_) leftHand_->name = "leftSlotHand";
    if (rightHand_) rightHand_->name = "rightSlotHand";
    for (const auto& img : {leftBoard, leftText}) onTap(img, [this] { assignSlot(false); });
    for (const auto& img : {rightBoard, rightText}) onTap(img, [this] { assignSlot(true); });

    auto back = place(&view, shop, "backBtn", lb.ox + 60, lb.whH + lb.oy - 60);
    onTap(back, [this] {
        if (gs_.foxShowed) return;
        // Has to come before leaving, because this is where the slot choice reaches the stored
        // record.
        saveShop();
        curtainTo(gs_, scenes::worldScene);
    });
    auto play = place(&view, shop, "play", lb.whW + lb.ox - 105, lb.whH + lb.oy - 50);
    onTap(play, [this] {
        if (gs_.foxShowed) return;
        saveShop();
        curtainTo(gs_, scenes::scene);
    });

    // Every visit starts on Time Stop.
    select(powerups::BulletTime, true);
}

void StoreScene::enter() {
    removePreviousScene(gs_);
    // The first visit of the shop greets the player once. The hint waits only for the shop's own
    // first-visit flag: the first-start flag is always cleared by the menu before anyone can
    // get here, so asking for both would never show it.
    if (!gs_.isFirstStore) return;
    // The callback holds the game state rather than the scene, as that is all it needs.
    GameState& gs = gs_;
    gs_.svc.engine.timers.performWithDelay(
        kFirstVisitHintMs,
        [&gs](const TimerEvent&) {
            // Tested again because the flag may have been cleared during the delay.
            if (!gs.isFirstStore) return;
            showFox(gs, scenes::storeScene, 1, 1, kFirstVisitHint);
            gs.isFirstStore = false;
            const int cash = gs.cash;
            gs.store([cash](nlohmann::json& rec) {
                rec["isFirstStore"] = false;
                rec["cash"] = cash;
            });
        },
        1, lifetime());
}

// The flag lives in GameState and outlasts the scene. Left set, it would make the exits and slot
// taps of the next visit do nothing.
void StoreScene::destroy() { gs_.foxShowed = false; }

void StoreScene::updateCash() { balance_.show(gs_.cash); }

void StoreScene::select(const std::string& id, bool firstView) {
    const ShopItem* it = item(id);
    PowerEntry* p = entry(id);
    // Both lookups must succeed before anything is drawn, so an unknown id leaves the previous
    // selection whole.
    if (!it || !p) return;
    setFrame(icon_, it->icon);
    drawPips(p->level);
    // Set before drawHands() and showCost(), which read selected_ and not the id passed in here.
    selected_ = id;
    for (size_t i = 0; i < kShopItems.size(); ++i) {
        const auto& board = rowBoards_[i];
        // Runs for each board, ahead of the skip below, so that the previously selected one loses
        // the default focus.
        if (board) board->focusDefault = id == kShopItems[i].id;
        if (!board || id != kShopItems[i].id) continue;
        selectedMark_->x = board->x;
        selectedMark_->y = board->y;
        // The mark stands out 7 on each side. A round board 100 wide gives a mark 114 wide with
        // radius 57, a full circle; a square one gets corners of 14.
        selectedMark_->width = board->width + 14;
        selectedMark_->height = board->height + 14;
        selectedMark_->cornerRadius = kShopItems[i].round ? selectedMark_->width / 2 : 14;
    }
    slots_->visible = it->slotted;
    if (it->slotted) drawHands();
    caption_->text = p->name;
    desc_->text = p->desc;
    if (unlockBtn_) unlockBtn_->visible = !isUnlocked(*p);
    showCost(firstView);
}

// Also called after each purchase, because a new level changes the price and reaching level 9
// removes the button.
void StoreScene::showCost(bool firstView) {
    const PowerEntry* p = entry(selected_);
    if (!p) return;
    cost_->text = costText(*p, firstView);
    if (levelUpBtn_) levelUpBtn_->visible = isUnlocked(*p) && p->level < kMaxLevel;
}

void StoreScene::drawPips(int level) {
    for (int i = 0; i < kMaxLevel; ++i) setFrame(pips_[static_cast<size_t>(i)], i < level ? "blackSeed" : "brownSeed");
}

void StoreScene::drawHands() {
    // The slots' own power-ups, each held to its board's size.
    for (auto [icon, id] : {std::pair{leftIcon_, gs_.slot.left}, std::pair{rightIcon_, gs_.slot.right}}) {
        if (!icon) continue;
        const ShopItem* held = item(id);
        icon->visible = held != nullptr;
        if (!held) continue;
        setFrame(icon, held->icon);
        if (icon->sheet) {
            const FrameRect& f = icon->sheet->atlas.frame(icon->frame);
            // Starts again from the atlas size on each redraw; scaling the current size would
            // shrink the icon further every time.
            icon->width = f.width;
            icon->height = f.height;
            // A 124 by 80 frame gets the factor 0.5 and becomes 62 by 40, while a 40 by 30 one
            // keeps its size because the factor is capped at 1. The inner lower bound of 1 avoids
            // a division by zero.
            const double s = std::min(1.0, kSlotIconSize / std::max<double>(1, std::max(f.width, f.height)));
            icon->width *= s;
            icon->height *= s;
        }
    }
    if (!leftHand_ || !rightHand_) return;
    // The hands point at where the selected power-up rides.
    if (gs_.slot.left == selected_) {
        setFrame(leftHand_, "leftHand");
        setFrame(rightHand_, "rightHand");
        leftHand_->xScale = rightHand_->xScale = 1;
    } else if (gs_.slot.right == selected_) {
        // The "leftHand" frame is the thumb and "rightHand" the open hand, each drawn for its own
        // side. When the thumb moves to the right slot the frames trade places, and an xScale of
        // -1 mirrors both to face the correct way.
        setFrame(leftHand_, "rightHand");
        setFrame(rightHand_, "leftHand");
        leftHand_->xScale = rightHand_->xScale = -1;
    } else {
        setFrame(leftHand_, "rightHand");
        setFrame(rightHand_, "rightHand");
        leftHand_->xScale = -1;
        rightHand_->xScale = 1;
    }
    for (const auto& hand : {leftHand_, rightHand_}) {
        if (!hand->sheet) continue;
        const FrameRect& f = hand->sheet->atlas.frame(hand->frame);
        hand->width = f.width * kSlotHandScale;
        hand->height = f.height * kSlotHandScale;
    }
}

void StoreScene::levelUp() {
    PowerEntry* p = entry(selected_);
    if (!p || !isUnlocked(*p) || p->level >= kMaxLevel) return;
    // Taken before the level rises, since the price depends on the current level: at cost 50,
    // going from level 2 to 3 takes 100, not 150.
    const int price = levelUpPrice(*p);
    // A balance equal to the price is enough and leaves 0.
    if (gs_.cash - price < 0) {
        // A tap that cannot buy says why, with what is missing.
        notEnoughGrains(gs_, "level", price, lifetime());
        return;
    }
    gs_.cash -= price;
    p->level += 1;
    // Copies of the values go into the callback, and cash and level are written together so the
    // record does not hold one without the other.
    gs_.store([id = selected_, cash = gs_.cash, level = p->level](nlohmann::json& rec) {
        rec["cash"] = cash;
        rec["powers"][id]["level"] = level;
    });
    updateCash();
    drawPips(p->level);
    showCost();
}

void StoreScene::askUnlock() {
    const PowerEntry* p = entry(selected_);
    if (!p || isUnlocked(*p)) return;
    // Asking to spend what the player does not have would be a question with no yes: say first
    // how many grains are missing.
    if (gs_.cash < unlockPrice(*p)) {
        notEnoughGrains(gs_, "power-up", unlockPrice(*p), lifetime());
        return;
    }
    // The dialog may still be open when the scene is gone, so the answer checks this token before
    // it touches the scene. The id is copied too: the "Yes" applies to the power-up that was asked
    // about, even if another has been selected since.
    LifeToken alive = lifetime();
    const std::string id = selected_;
    gs_.svc.engine.alerts.show(
        p->name, "Would you like to spend " + std::to_string(unlockPrice(*p)) + " grains to unlock this power-up?",
        {"No", "Yes"}, [this, alive, id](int button) {
            // Buttons count from 1, so 2 is "Yes".
            if (button == 2 && !alive.expired()) unlock(id);
        });
}

void StoreScene::unlock(const std::string& id) {
    PowerEntry* p = entry(id);
    // A second dialog for the same power-up may still be open: it must not charge again.
    if (!p || isUnlocked(*p)) return;
    // The balance is checked again, as other purchases may have lowered it since the question was
    // put.
    const int price = unlockPrice(*p);
    if (gs_.cash - price < 0) {
        notEnoughGrains(gs_, "power-up", price, lifetime());
        return;
    }
    gs_.cash -= price;
    p->active = 1;
    gs_.store([id, cash = gs_.cash](nlohmann::json& rec) {
        rec["cash"] = cash;
        rec["powers"][id]["active"] = 1;
    });
    updateCash();
    for (size_t i = 0; i < kShopItems.size(); ++i)
        if (id == kShopItems[i].id && rowIcons_[i]) rowIcons_[i]->alpha = 1;
    // The boards describe the selected power-up, so they change only if that is the one just
    // unlocked. The pips need no redraw because unlocking leaves the level alone.
    if (id == selected_) {
        if (unlockBtn_) unlockBtn_->visible = false;
        showCost();
    }
}

void StoreScene::assignSlot(bool right) {
    const ShopItem* it = item(selected_);
    const PowerEntry* p = entry(selected_);
    if (gs_.foxShowed || !it || !it->slotted || !p || !isUnlocked(*p)) return;
    Slot& s = gs_.slot;
    // Taking the power-up from the other slot swaps the two, so both never hold the same one.
    if (right) {
        // Must run before s.right is overwritten. With Nuke left and Frenzy right, putting Nuke on
        // the right moves Frenzy to the left. If the selected one rides in neither slot, it simply
        // replaces what was there.
        if (s.left == selected_) s.left = s.right;
        s.right = selected_;
    } else {
        if (s.right == selected_) s.right = s.left;
        s.left = selected_;
    }
    drawHands();
}

// Writes the current state of all power-ups, including levels and unlocks already stored at
// purchase, so repeating it does no harm. Other keys in the record are left as they are.
void StoreScene::saveShop() {
    gs_.store([this](nlohmann::json& rec) {
        rec["slot"]["left"] = gs_.slot.left;
        rec["slot"]["right"] = gs_.slot.right;
        for (const auto& [id, p] : gs_.powers) {
            rec["powers"][id]["level"] = p.level;
            rec["powers"][id]["active"] = p.active;
        }
        rec["cash"] = gs_.cash;
    });
}

// The scene keeps a reference to gs, so the game state must outlive it.
std::unique_ptr<Scene> makeStoreScene(GameState& gs) { return std::make_unique<StoreScene>(gs); }

}  // namespace qh
