#pragma once
// A small scene that shows the engine at work until the game's own scenes take over the start:
// the play field from the first sheet, a fox walking under the masked terrain, the hen house, a
// swinging feather, the logo breathing, texts in the display and body fonts, and a tap anywhere
// that plays the next note with a ripple where it landed. Escape asks whether to quit.
//
// Without the art (a checkout whose graph/ has not been generated) it draws the same scene from
// plain shapes, so the engine can still be looked at.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scenes.h"
#include "engine/core/sheets.h"

namespace qh {

class EngineDemo final : public Scene {
public:
    static constexpr const char* kName = "demo";

    EngineDemo(Engine& engine, SheetLoader& sheets);
    // Registers the scene under kName.
    static void registerWith(Engine& engine, SheetLoader& sheets);

    void create(Group& view) override;
    void destroy() override;

    // For tests: how many notes the taps have played.
    int notesPlayed() const { return notesPlayed_; }

private:
    void buildField(Group& view);
    void buildShapesOnly(Group& view);
    void walk(const NodePtr& walker, double y, int64_t time);
    void swing(const NodePtr& node, double angle);
    void breathe(const NodePtr& node, bool out);
    bool tapped(const TapEvent& e);
    bool key(const KeyEvent& e);

    Engine& engine_;
    SheetLoader& sheets_;
    Group* view_ = nullptr;
    SheetPtr sheet_, mask_;
    std::vector<SoundId> notes_;
    int nextNote_ = 0;
    int notesPlayed_ = 0;
    ListenerId keyListener_ = 0;
};

}  // namespace qh
