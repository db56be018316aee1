#pragma once

#include <cstdint>

#include "image/RowArray.h"

namespace quillon::test {

// Gray levels of the synthetic pages: printed lines and ink at 0, paper at 230, and a small
// mid-gray patch so that Otsu's threshold lands above the ink (at 40) as it does on a real scan.
constexpr Pixel kPaper = 230;
constexpr Pixel kInk = 0;
constexpr Pixel kPatchGray = 40;

RowArray blankPage(std::int32_t height, std::int32_t width);
// A page with the threshold patch in its bottom-left corner.
RowArray scanLikePage(std::int32_t height, std::int32_t width);

void fillRect(RowArray& page, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, Pixel value);
// A corner: a top edge of `armH` pixels running right and a left edge of `armV` pixels running
// down from (x, y), each `thickness` pixels thick.
void drawCorner(RowArray& page, std::int32_t x, std::int32_t y, std::int32_t armH, std::int32_t armV, std::int32_t thickness = 1);
// A box frame of the given outer size with its top-left corner at (x, y).
void drawBox(RowArray& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t thickness = 2);
// Handwriting: a checkerboard of 0 and 10, so that a cut-out's own threshold sees it as ink.
void drawInk(RowArray& page, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

}  // namespace quillon::test
