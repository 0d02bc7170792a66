#pragma once
// Letter-box scaling of the 960 x 640 content area into a window of any size. The screen origin
// (ox, oy) is where the window's top-left corner lies in content units (0 or negative); wh is the
// whole window in content units, so backgrounds can stretch into the bands.

namespace qh {

struct Letterbox {
    double scale = 1;       // window pixels per content unit
    double ox = 0, oy = 0;  // screen origin in content units, <= 0
    double whW = 960, whH = 640;
    // Where the content area's (0, 0) lands in window pixels.
    double offsetX = 0, offsetY = 0;

    static constexpr double kContentW = 960;
    static constexpr double kContentH = 640;

    static Letterbox compute(double windowW, double windowH);
    // Window pixels to content units and back.
    void toContent(double px, double py, double& cx, double& cy) const;
    void toWindow(double cx, double cy, double& px, double& py) const;
};

}  // namespace qh
