#pragma once

#include <cstdint>

#include "extraction/InkPage.h"

namespace quillon {

// The printed corner every field position is measured from: a top edge running right and a left
// edge running down from (x, y). All zero when no mark was found.
struct RegistrationMark {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t armH = 0;  // top edge length as measured from the corner
    std::int32_t armV = 0;  // left edge length
    std::int32_t armEndX = 0;  // where the last simple rightward trace stopped
    std::int32_t armEndY = 0;

    bool found() const { return armH > 0; }  // a found mark has a top edge over 380
};

// The reference page's mark, which the form definition is measured against.
constexpr std::int32_t kRefMarkX = 1376;
constexpr std::int32_t kRefMarkY = 256;
constexpr std::int32_t kRefArmH = 441;
constexpr std::int32_t kRefArmV = 286;
// The reference page's resolution, in dots per inch: the sizes above hold at it.
constexpr double kReferenceDotsPerInch = 300.0;

// Whether a found mark is shaped as the reference's: neither edge more than a fifth longer than
// the reference's (the search already refuses edges much shorter), and the two edges in the
// reference's proportion within a fifth. A black page or noise can give a "corner" of any shape.
bool hasReferenceShape(const RegistrationMark& mark);

// Finds the corner in the top fifth of the page that lies furthest right (topmost within its
// column) with a top edge over 380 and a left edge over 240 pixels. `previous` supplies the arm
// end kept when the search meets no dark pixel at all.
RegistrationMark locateMark(const InkPage& page, const RegistrationMark& previous);

}  // namespace quillon
