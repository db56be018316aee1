#pragma once

#include <array>

#include "common/Angle.h"
#include "common/Geometry.h"
#include "extraction/ReferenceGeometry.h"
#include "extraction/ReferenceMapping.h"
#include "extraction/RegistrationMark.h"

namespace quillon {

// A position to a fraction of a pixel.
struct PagePoint {
    double x = 0.0;
    double y = 0.0;
};

// Carries points of the reference page onto the straightened page: a plane projective transform,
// x' = (h0 x + h1 y + h2) / w and y' = (h3 x + h4 y + h5) / w with w = h6 x + h7 y + h8. A scanner's
// shift, scale, stretch one way and turn, and a photo's remaining perspective, are all of this form.
class PageTransform {
public:
    using Matrix = std::array<double, 9>;  // row by row

    PageTransform() = default;  // the identity
    explicit PageTransform(const Matrix& h) : h_(h) {}
    // The mapping the adaptive clean-up has always placed boxes by from a located mark (placeBox).
    static PageTransform ofMark(const RegistrationMark& mark, const ReferenceGeometry& form);

    const Matrix& matrix() const { return h_; }
    PagePoint map(PagePoint reference) const;
    PagePoint map(Point reference) const { return map(PagePoint{double(reference.x), double(reference.y)}); }
    // A box of the reference page on the page: its corner carried over and rounded, its width and
    // height each scaled by how much the transform stretches its own direction at the corner.
    BoxPlace place(Rect reference) const;
    // The same page turned in place as turnImage turns one (about its top-left pixel, by `angle`).
    PageTransform turned(Angle angle) const;
    // How far the reference page's rows are turned on the page at a reference point (positive:
    // clockwise, with y down).
    Angle rotation(PagePoint at) const;
    // How much longer a reference length along x, and along y, is on the page at a reference point.
    double scaleX(PagePoint at) const;
    double scaleY(PagePoint at) const;

private:
    Matrix h_{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

}  // namespace quillon
