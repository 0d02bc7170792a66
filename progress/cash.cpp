#include "progress/cash.h"

#include "state/achiev.h"
#include "state/sceneNames.h"
#include "engine/core/engine.h"

namespace qh {

bool updateCash(GameState& gs) {
    auto& sm = gs.svc.engine.scenes;
    auto* view = dynamic_cast<CashView*>(sm.scene(sm.current()));
    if (!view) return false;
    view->updateCash();
    return true;
}

void BalanceDisplay::show(int cash) const {
    if (text) text->text = std::to_string(cash);
}

BalanceDisplay newBalance(GameState& gs, Group& view) {
    BalanceDisplay b;
    b.group = newGroup(&view);
    b.group->name = "balance";
    // Along the real top edge: on a tall window the content area's top lies lower, and a board
    // there would sit on the page's title.
    b.group->y = gs.svc.engine.letterbox().oy;
    if (auto label = newImage(b.group.get(), gs.shopSheet, "youHave")) {
        label->x = 200;
        label->y = 45;
    }
    if (auto board = newImage(b.group.get(), gs.shopSheet, "brownBoard")) {
        board->x = 410;
        board->y = 45;
        board->rotation = -90;
    }
    // A small heap of two grains right of the board, the second a little lower.
    const double seeds[2][2] = {{540, 42}, {568, 50}};
    for (const auto& p : seeds)
        if (auto seed = newImage(b.group.get(), gs.shopSheet, "yellowSeed")) {
            seed->x = p[0];
            seed->y = p[1];
        }
    b.text = newText(b.group.get(), std::to_string(gs.cash), 410, 45, gs.font.empty() ? "system-bold" : gs.font, 40,
                     0, 0, TextAlign::Center);
    b.text->name = "cashText";
    b.text->setFillColor(90, 50, 20);
    return b;
}

void hostBannersTopRight(GameState& gs, const GroupPtr& layer) {
    constexpr double kInset = 8;  // the banner's room from the corner
    const Letterbox& lb = gs.svc.engine.letterbox();
    setBannerHost(gs, BannerHost{layer, lb.ox + lb.whW - kInset, lb.oy + kInset, 1, true});
}

std::string notEnoughMessage(const std::string& what, int price, int cash) {
    return "This " + what + " costs " + std::to_string(price) + " grains. \n You need " + std::to_string(price - cash) +
           " more grains.";
}

void notEnoughGrains(GameState& gs, const std::string& what, int price, std::weak_ptr<const void> owner) {
    Engine& engine = gs.svc.engine;
    engine.alerts.show("Not enough grains!", notEnoughMessage(what, price, gs.cash), {"Exit", "Get More"},
                       [&engine, owner](int button) {
                           if (button != 2 || owner.expired()) return;
                           engine.scenes.gotoScene(scenes::sliderScene, SceneEffect::CrossFade);
                       });
}

}  // namespace qh
