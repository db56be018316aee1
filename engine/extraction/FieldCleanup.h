#pragma once

#include <cstdint>
#include <memory>

#include "common/Notice.h"
#include "image/InkBox.h"
#include "image/RowArray.h"

namespace quillon {

// Gray levels the clean-up paints: background to every later step.
constexpr Pixel kMarginGray = 214;  // blank margin and right frame
constexpr Pixel kFrameGray = 204;   // left frame and bottom rows

// Erases the printed frame of a box cut-out in place. Dark is below the page threshold; a stroke
// of handwriting that comes down onto the bottom frame line survives.
void cleanBox(RowArray& cut, std::int32_t pageThreshold);

// Crops a cut-out to the pixels below its own Otsu threshold; with fewer than ten of them the whole
// cut-out is kept. A single-row or single-column ink box is added to `notices` and cropped all the
// same.
SharedRows cropToInk(const RowArray& cut, InkBox& box, Notices& notices);

// Pixels darker than 50, whatever the thresholds: a box with fewer than 50 holds no writing.
std::int32_t countInk(const RowArray& crop);
constexpr std::int32_t kMinInkPixels = 50;

}  // namespace quillon
