#include "state/cover.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace qh {

double coverScale(const Letterbox& lb, double w, double h) {
    if (w <= 0 || h <= 0) return 1;
    return std::max(lb.whW / w, lb.whH / h);
}

double coverScreen(const Letterbox& lb, Image& img) {
    double fw = Letterbox::kContentW, fh = Letterbox::kContentH;
    if (img.sheet) {
        const FrameRect& f = img.sheet->atlas.frame(img.frame);
        if (f.width > 0 && f.height > 0) {
            fw = f.width;
            fh = f.height;
        }
    }
    const double s = coverScale(lb, fw, fh);
    img.width = fw * s;
    img.height = fh * s;
    img.x = lb.ox + lb.whW / 2;
    img.y = lb.oy + lb.whH / 2;
    return s;
}

double coverScreen(GameState& gs, Image& img) { return coverScreen(gs.svc.engine.letterbox(), img); }

}  // namespace qh
