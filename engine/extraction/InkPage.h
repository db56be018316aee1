#pragma once

#include <cstdint>

#include "image/RowArray.h"

namespace quillon {

// An image seen through a threshold: a pixel is ink (dark) when its value is strictly below it.
// Positions outside the image are light, so every trace ends at the border.
struct InkPage {
    Pixel* const* rows = nullptr;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t threshold = 0;

    bool inside(std::int32_t r, std::int32_t c) const { return r >= 0 && c >= 0 && r < height && c < width; }
    bool inside64(std::int64_t r, std::int64_t c) const { return r >= 0 && c >= 0 && r < height && c < width; }
    bool dark(std::int32_t r, std::int32_t c) const { return inside(r, c) && rows[r][c] < threshold; }
};

}  // namespace quillon
