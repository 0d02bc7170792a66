/*
 * Fits the content area into a window at one uniform scale, centred, and converts points between
 * the two.
 */
#include "engine/core/letterbox.h"

#include <algorithm>

namespace qh {

Letterbox Letterbox::compute(double windowW, double windowH) {
    Letterbox lb;
    if (windowW <= 0 || windowH <= 0) return lb;  // a minimised window keeps the identity
    lb.scale = std::min(windowW / kContentW, windowH / kContentH);
    lb.whW = windowW / lb.scale;
    lb.whH = windowH / lb.scale;
    // A 1920 x 1080 window gives scale min(2, 1.6875) = 1.6875, whW about 1137.8, ox about -88.9
    // and offsetX 150.
    lb.ox = -(lb.whW - kContentW) / 2;
    lb.oy = -(lb.whH - kContentH) / 2;
    lb.offsetX = -lb.ox * lb.scale;
    lb.offsetY = -lb.oy * lb.scale;
    return lb;
}

void Letterbox::toContent(double px, double py, double& cx, double& cy) const {
    cx = (px - offsetX) / scale;
    cy = (py - offsetY) / scale;
}

void Letterbox::toWindow(double cx, double cy, double& px, double& py) const {
    px = cx * scale + offsetX;
    py = cy * scale + offsetY;
}

}  // namespace qh
