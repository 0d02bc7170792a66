#pragma once
// The scenes by name, and the two moves every scene makes with them: free the scene it came
// from, and leave for the next one through the loading curtain. The scenes themselves are made
// and registered by the app (app/sceneFlow.h), the one place that knows every one of them.

#include <string>

namespace qh {

struct GameState;

namespace scenes {
inline constexpr const char* menu = "menu";
inline constexpr const char* worldScene = "worldScene";
inline constexpr const char* storeScene = "storeScene";
inline constexpr const char* scene = "scene";
inline constexpr const char* gameOver = "gameOver";
inline constexpr const char* tempScene = "tempScene";
inline constexpr const char* optmenu = "optmenu";
inline constexpr const char* scoremenu = "scoremenu";
inline constexpr const char* sliderScene = "sliderScene";
inline constexpr const char* controls = "controls";  // the controls page, off the options
}  // namespace scenes

// Every scene of the game removes the one it came from when it is entered, so only one scene is
// ever alive and each visit builds its scene anew from GameState.
void removePreviousScene(GameState& gs);

// Leaves the current scene through the loading curtain.
void curtainTo(GameState& gs, const std::string& scene);

}  // namespace qh
