#pragma once
// storeScene: the power-up shop between the world selection and the game. Grains unlock the
// locked power-ups and raise each one's level from 1 to 9; the five power-ups that are
// triggered in play are put into the left and the right slot.
//
// Every purchase is written to "settings.json" the moment the grains are taken, so no way out of
// the scene (the back key, the free-grains screen, the application closing) can lose grains that
// were spent. The slot choice is not a purchase: it is stored with the rest of the shop's state
// when the player leaves through "play" or "backBtn", and lives in GameState until then.

#include <array>
#include <memory>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/scenes.h"
#include "progress/cash.h"

namespace qh {

struct ShopItem {
    const char* id;
    const char* icon;  // frame in the shop atlas
    bool round;        // round board in the row, else square
    bool slotted;      // can ride in a slot; the passive ones cannot
};
// The row, left to right.
inline constexpr std::array<ShopItem, 7> kShopItems{{
    {"BulletTime", "bulletTimeIcon", true, true},
    {"GooseSquadron", "gooseSquadronIcon", true, true},
    {"HenGuard", "henGuardIcon", true, true},
    {"Frenzy", "frenzyIcon", true, true},
    {"Nuke", "nukeIcon", true, true},
    {"multiPoints", "cash", false, false},
    {"CDD", "cdd", false, false},
}};
inline constexpr int kMaxLevel = 9;

// Prices follow from the price unit alone.
inline int unlockPrice(const PowerEntry& p) { return 10 * p.cost; }
inline int levelUpPrice(const PowerEntry& p) { return p.cost * p.level; }
inline bool isUnlocked(const PowerEntry& p) { return p.active == 1; }

// The cost text for a power-up; firstView is the scene's first look at Time Stop, which has its
// own wording at the top level.
std::string costText(const PowerEntry& p, bool firstView);

class StoreScene : public Scene, public CashView {
public:
    explicit StoreScene(GameState& gs) : gs_(gs) {}
    void create(Group& view) override;
    void enter() override;
    void destroy() override;
    void updateCash() override;

    const std::string& selected() const { return selected_; }
    void select(const std::string& id, bool firstView = false);
    void levelUp();
    void askUnlock();
    void assignSlot(bool right);
    // Slots, levels, ownership and balance into "settings.json".
    void saveShop();

private:
    PowerEntry* entry(const std::string& id);
    void unlock(const std::string& id);
    void drawPips(int level);
    void drawHands();
    void showCost(bool firstView = false);

    GameState& gs_;
    std::string selected_;
    BalanceDisplay balance_;
    std::array<std::shared_ptr<Image>, kShopItems.size()> rowIcons_{};
    std::shared_ptr<Image> icon_, unlockBtn_, levelUpBtn_;
    std::shared_ptr<Text> caption_, desc_, cost_;
    std::array<std::shared_ptr<Image>, kMaxLevel> pips_{};
    GroupPtr slots_;  // both slot boards, their labels and hands: hidden for the passive ones
    std::shared_ptr<Image> leftHand_, rightHand_;
    // What rides in each slot, drawn on its board, and the mark behind the selected board.
    std::shared_ptr<Image> leftIcon_, rightIcon_;
    std::shared_ptr<Shape> selectedMark_;
    std::array<std::shared_ptr<Image>, kShopItems.size()> rowBoards_{};
};

// The slot boards: the held power-up's icon at most this size in the middle, the hand at half
// size on the board's outer lower corner.
inline constexpr double kSlotIconSize = 62, kSlotHandDx = 40, kSlotHandDy = 28, kSlotHandScale = 0.5;

inline constexpr int64_t kFirstVisitHintMs = 1000;
inline constexpr const char* kFirstVisitHint = "Choose your weapons wisely!";

std::unique_ptr<Scene> makeStoreScene(GameState& gs);

}  // namespace qh
