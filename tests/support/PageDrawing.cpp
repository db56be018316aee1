/*
 * Draws synthetic gray pages: a page starts as plain paper, and patches, corners and frames are
 * laid over it as filled rectangles, a later one overwriting an earlier one. Those shapes all go
 * through fillRect, which clips to the page; drawInk writes its pixels directly, so its rectangle
 * must lie inside the page.
 */
#include "PageDrawing.h"

#include <algorithm>

namespace quillon::test {

RowArray blankPage(std::int32_t height, std::int32_t width) {
    RowArray page(height, width);
    std::fill(page.data(), page.data() + std::size_t(height) * std::size_t(width), kPaper);
    return page;
}

RowArray scanLikePage(std::int32_t height, std::int32_t width) {
    RowArray page = blankPage(height, width);
    fillRect(page, 0, height - 12, 12, 12, kPatchGray);
    return page;
}

void fillRect(RowArray& page, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, Pixel value) {
    // Clipping cuts the rectangle and does not shift it: left -2 with width 5 fills columns 0 to
    // 2. A zero width or height draws nothing.
    for (std::int32_t y = std::max(top, 0); y < std::min(top + height, page.height()); ++y)
        for (std::int32_t x = std::max(left, 0); x < std::min(left + width, page.width()); ++x) page[y][x] = value;
}

void drawCorner(RowArray& page, std::int32_t x, std::int32_t y, std::int32_t armH, std::int32_t armV, std::int32_t thickness) {
    fillRect(page, x, y, armH, thickness, kInk);
    fillRect(page, x, y, thickness, armV, kInk);
}

void drawBox(RowArray& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t thickness) {
    fillRect(page, x, y, width, thickness, kInk);
    // Taking off the thickness keeps the frame within its outer size: y 500, height 53 and
    // thickness 2 put the bottom edge on rows 551 and 552.
    fillRect(page, x, y + height - thickness, width, thickness, kInk);
    fillRect(page, x, y, thickness, height, kInk);
    fillRect(page, x + width - thickness, y, thickness, height, kInk);
}

void drawInk(RowArray& page, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    for (std::int32_t y = top; y < top + height; ++y)
        for (std::int32_t x = left; x < left + width; ++x) page[y][x] = (x + y) % 2 == 0 ? 0 : 10;
}

}  // namespace quillon::test
