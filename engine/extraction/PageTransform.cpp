#include "extraction/PageTransform.h"

#include <algorithm>
#include <cmath>

namespace quillon {

namespace {

// Arms scaled more differently than this: the scan is, too (placeBox's rule).
constexpr double kArmDisagreement = 0.03;

std::int32_t rounded(double v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e9, 1e9))); }

// The transform's derivative at a reference point: how a step along x, and along y, moves on the page.
struct Derivative {
    double xx, yx, xy, yy;  // d x'/dx, d y'/dx, d x'/dy, d y'/dy
};

Derivative derivativeAt(const PageTransform::Matrix& h, PagePoint p) {
    const double w = h[6] * p.x + h[7] * p.y + h[8];
    const double x = (h[0] * p.x + h[1] * p.y + h[2]) / w, y = (h[3] * p.x + h[4] * p.y + h[5]) / w;
    return {(h[0] - x * h[6]) / w, (h[3] - y * h[6]) / w, (h[1] - x * h[7]) / w, (h[4] - y * h[7]) / w};
}

}  // namespace

PageTransform PageTransform::ofMark(const RegistrationMark& mark, const ReferenceGeometry& form) {
    // The top arm is longer and so measured more closely than the left; a scanner scales both ways
    // alike unless the two arms plainly disagree.
    const double sx = static_cast<double>(mark.armH) / form.markArms.width;
    const double ownSy = static_cast<double>(mark.armV) / form.markArms.height;
    const double sy = std::abs(ownSy - sx) > kArmDisagreement * sx ? ownSy : sx;
    return PageTransform({sx, 0, mark.x - form.mark.x * sx, 0, sy, mark.y - form.mark.y * sy, 0, 0, 1});
}

PagePoint PageTransform::map(PagePoint p) const {
    const double w = h_[6] * p.x + h_[7] * p.y + h_[8];
    return {(h_[0] * p.x + h_[1] * p.y + h_[2]) / w, (h_[3] * p.x + h_[4] * p.y + h_[5]) / w};
}

BoxPlace PageTransform::place(Rect reference) const {
    const PagePoint corner = map(reference.corner);
    const Derivative d = derivativeAt(h_, {double(reference.corner.x), double(reference.corner.y)});
    return {{rounded(corner.x), rounded(corner.y)},
            {rounded(reference.size.width * std::hypot(d.xx, d.yx)), rounded(reference.size.height * std::hypot(d.xy, d.yy))}};
}

PageTransform PageTransform::turned(Angle angle) const {
    // turnImage moves the pixel at row y, column x to row y cos + x sin, column x cos - y sin.
    const double c = std::cos(angle.inRadians()), s = std::sin(angle.inRadians());
    const Matrix& h = h_;
    return PageTransform({c * h[0] - s * h[3], c * h[1] - s * h[4], c * h[2] - s * h[5], s * h[0] + c * h[3], s * h[1] + c * h[4],
                          s * h[2] + c * h[5], h[6], h[7], h[8]});
}

Angle PageTransform::rotation(PagePoint at) const {
    const Derivative d = derivativeAt(h_, at);
    return Angle::radians(std::atan2(d.yx, d.xx));
}

double PageTransform::scaleX(PagePoint at) const {
    const Derivative d = derivativeAt(h_, at);
    return std::hypot(d.xx, d.yx);
}

double PageTransform::scaleY(PagePoint at) const {
    const Derivative d = derivativeAt(h_, at);
    return std::hypot(d.xy, d.yy);
}

}  // namespace quillon
