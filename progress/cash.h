#pragma once
// What the world selection and the shop share about grains: the balance display at the top of
// the screen, the `updateCash()` that the free-grains rewards call on whichever scene is
// current, and the "Not enough grains!" alert that sends the player to earn more.

#include <memory>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"

namespace qh {

// A scene whose view shows the balance. The social rewards change `cash` and then ask the
// current scene to show it, without knowing which scene that is.
class CashView {
public:
    virtual ~CashView() = default;
    virtual void updateCash() = 0;
};

// Calls updateCash() on the current scene when it shows a balance; false when it shows none.
bool updateCash(GameState& gs);

// The label "youHave", the balance on its board and two grains beside it.
struct BalanceDisplay {
    GroupPtr group;
    std::shared_ptr<Text> text;
    void show(int cash) const;
};
BalanceDisplay newBalance(GameState& gs, Group& view);

// The balance holds the top-left corner, where the achievements' banners slide in elsewhere: the
// free-grains screen and the world selection take them in `layer` at the real top-right corner
// instead, which nothing else takes there. (The shop has no free corner: its banners keep their
// usual path.) Undone by setBannerHost(gs, {}) when the scene goes.
void hostBannersTopRight(GameState& gs, const GroupPtr& layer);

// "This theme costs 1000 grains. \n You need 1 more grains." — `what` is "theme" or "power-up".
std::string notEnoughMessage(const std::string& what, int price, int cash);

// The alert with "Exit" and "Get More"; "Get More" cross-fades to the free-grains screen. The
// answer is dropped when the scene that asked (its lifetime) has gone meanwhile.
void notEnoughGrains(GameState& gs, const std::string& what, int price, std::weak_ptr<const void> owner);

}  // namespace qh
