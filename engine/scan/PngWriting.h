#pragma once

#include <cstdint>
#include <vector>

#include "image/RowArray.h"

namespace quillon {

// A gray image as the bytes of an 8-bit gray PNG file, for a page that shows it inline (a
// report's pictures); empty when libpng cannot make it.
std::vector<std::uint8_t> grayPngBytes(const RowArray& image);

}  // namespace quillon
