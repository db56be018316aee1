#pragma once

#include <array>
#include <cstdint>

#include "common/Angle.h"

namespace quillon {

// A place on the photo as decoded and stood upright, to a fraction of a pixel.
struct PhotoPoint {
    double x = 0.0;
    double y = 0.0;
};

// Where the sheet of paper lies on a photo: its corners top-left, top-right, bottom-right,
// bottom-left, and how far its top edge is turned from level (positive clockwise, as y grows down).
struct PhotoSheet {
    std::array<PhotoPoint, 4> corners;
    Angle turnedBy;
    std::int32_t photoWidth = 0;  // the photo the corners are on
    std::int32_t photoHeight = 0;
};

}  // namespace quillon
