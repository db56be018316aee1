#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/Notice.h"
#include "image/RowArray.h"

namespace quillon {

// The square a convolutional model reads, and the part of it the character is scaled into.
constexpr int kConvolutionSide = 32;
constexpr int kConvolutionFit = 26;

// Darkness 0 (paper) to 255 (the image's darkest ink), row after row.
using ConvolutionInput = std::array<std::uint8_t, kConvolutionSide * kConvolutionSide>;

// A field image as a convolutional model reads it, whatever the pen and the paper: each pixel's
// darkness against the image's own paper and darkest ink, cropped to the ink, scaled to fit
// kConvolutionFit pixels keeping its proportions (each output pixel the mean of the area it
// covers), centred. The training sets are written through this very function, so training and
// recognition see the same input. An image without ink gives nothing and a notice.
std::optional<ConvolutionInput> convolutionInput(const Pixel* const* rows, std::int32_t width, std::int32_t height, Notices& notices);

}  // namespace quillon
