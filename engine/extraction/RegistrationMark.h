#pragma once

#include <cstdint>

#include "extraction/InkPage.h"
#include "extraction/ReferenceGeometry.h"

namespace quillon {

// The printed corner every field position is measured from: a top edge running right and a left
// edge running down from (x, y). All zero when no mark was found.
struct RegistrationMark {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t armH = 0;     // top edge length as measured from the corner
    std::int32_t armV = 0;     // left edge length
    std::int32_t armEndX = 0;  // where the last simple rightward trace stopped
    std::int32_t armEndY = 0;

    bool found() const { return armH > 0; }  // a found mark has a top edge over 380
};

// Whether a found mark is shaped as the reference page's: neither edge more than a fifth longer than
// the reference's (the search already refuses edges much shorter), and the two edges in the
// reference's proportion within a fifth. A black page or noise can give a "corner" of any shape.
bool hasReferenceShape(const RegistrationMark& mark, const ReferenceGeometry& form = kForm0420);

// Finds the corner in the top fifth of the page that lies furthest right (topmost within its
// column) with a top edge over 380 and a left edge over 240 pixels. `previous` supplies the arm
// end kept when the search meets no dark pixel at all.
RegistrationMark locateMark(const InkPage& page, const RegistrationMark& previous);

}  // namespace quillon
