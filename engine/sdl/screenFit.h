#pragma once
// What a window resize does to the scene on show. A scene lays itself out once, when it is
// built, for the screen of that moment: backgrounds stretched to `wh`, edge controls at the
// screen origin. Building it again would replay its creation (a game would start over, a game
// over would pay its grains twice), so the scene on show keeps its layout and its whole screen is
// scaled, uniformly, to fit the new window; the next scene is built for the new size.
//
// Fitting the whole old screen rather than the content area matters when the window gets
// narrower: the colour buttons that hugged the old edges stay in view.
//
// Where the window reaches past that screen, nothing of the scene is drawn there but its
// backdrop, carried on past the screen's edges, and the veils over the whole scene (the
// renderer's bands, sdlRenderer.h): its actors, rows and effects stay on the screen it was laid
// out for. Laying the scene out again would mean every scene and overlay moving its edge
// controls, stretching its backgrounds and its terrain mask while it runs; the bands give the
// same calm picture for all of them at once.

#include "engine/core/display.h"
#include "engine/core/letterbox.h"

namespace qh {

// The letter-box that shows `builtFor`'s whole screen (origin ox, oy, size whW x whH, in
// content units) centred in a window of w x h pixels. With the window the scene was built for,
// it is `builtFor` itself.
Letterbox fitScreen(const Letterbox& builtFor, double w, double h);

// The scene's backdrop: the first picture in drawing order, the view's own or one in its shown
// groups, that covers the whole of its screen (lb's ox, oy, whW, whH) and is shown; nothing when
// none does.
const Image* backdropOf(const Group& view, const Letterbox& lb);

}  // namespace qh
