/*
 * Scales pictures evenly to cover the screen: newCover makes the image, coverScreen sizes and
 * centres it, coverScale finds the factor.
 */
#include "state/cover.h"

#include <algorithm>

#include "engine/core/atlas.h"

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

std::shared_ptr<Image> newCover(Group* parent, const SheetPtr& sheet, const Letterbox& lb, const char* frame,
                                double* scale) {
    auto img = sheet ? newImage(parent, sheet, frame) : nullptr;
    if (!img) return nullptr;
    const double s = coverScreen(lb, *img);
    if (scale) *scale = s;
    return img;
}

}  // namespace qh
