#pragma once

#include "common/Geometry.h"

namespace quillon {

// What a form's reference page says of where things lie on it: the page, its resolution, the
// printed registration mark every position is measured from, and the size of a character box.
// Every position here is on the reference page.
struct ReferenceGeometry {
    Size page;
    double dotsPerInch = 0.0;  // the sizes here hold at it
    Point mark;                // the mark's corner
    Size markArms;             // its top edge's length (width) and its left edge's (height)
    Size box;                  // a nominal character box
    std::int32_t frameLine;    // how wide a box's printed lines are
};

// Form 0420: A4 at 300 dpi.
constexpr ReferenceGeometry kForm0420{{2480, 3508}, 300.0, {1376, 256}, {441, 286}, {49, 53}, 2};

}  // namespace quillon
