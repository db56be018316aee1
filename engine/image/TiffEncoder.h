#pragma once

#include <cstdint>
#include <iosfwd>

#include "image/RowArray.h"

namespace quillon {

// Where the parts of a written file lie (the pixels start at Tiff::kPixelOffset).
constexpr std::uint32_t kWrittenXResolutionOffset = 230;
constexpr std::uint32_t kWrittenYResolutionOffset = 238;
constexpr std::uint32_t kWrittenMakerTextOffset = 246;

// Streams rows (height rows of width bytes) as the little-endian 8-bit file that Tiff::WriteImage
// saves: fixed header, 18-entry directory, resolutions, maker text, pixels from offset 298.
// Sizes must be positive. False if the stream failed.
bool writeTiffImage(std::ostream& out, const Pixel* const* rows, std::int32_t width, std::int32_t height, std::uint16_t maxSampleValue);

}  // namespace quillon
