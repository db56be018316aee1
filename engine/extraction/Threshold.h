#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "image/RowArray.h"

namespace quillon {

// The threshold answered for an image without pixels.
constexpr std::int32_t kEmptyImageThreshold = 160;

// How many pixels have each gray level.
using GrayHistogram = std::array<std::int64_t, 256>;

// The histogram of columns 0..width-1 of rows 0..height-1.
GrayHistogram countGrayLevels(const Pixel* const* rows, std::int32_t width, std::int32_t height);

// Otsu's level over a histogram: the darkest class is the levels up to and including the answer.
// Among equal maxima the smallest level wins; nothing when fewer than two levels are present.
std::optional<std::int32_t> otsuLevel(const GrayHistogram& counts);

// Otsu's threshold (largest between-class variance over the 256-bin histogram) of columns
// 0..width-1 of rows 0..height-1. A pixel is ink when its value is strictly below the result. Among equal
// maxima the smallest level wins; an image of one gray level gives 1 and an empty one 160 (with a
// note on standard error).
std::int32_t selectThreshold(const Pixel* const* rows, std::int32_t width, std::int32_t height);

// The page threshold after opening: a high threshold is raised halfway towards white, so that
// faint pencil on a light page still counts as ink.
std::int32_t adjustPageThreshold(std::int32_t threshold);

// The threshold a page is worked with once opened: its Otsu threshold, adjusted.
std::int32_t openedPageThreshold(const RowArray& page);

// The threshold a batch reads a page with: the opened page's, unless that leaves no pixel of the
// page dark while it has more than one gray level. A bi-level scan (black 0, paper 255) is such a
// page: Otsu's level is its black, and only a pixel strictly below the threshold is ink; its black
// is then taken as ink.
std::int32_t readingPageThreshold(const RowArray& page);

}  // namespace quillon
