#pragma once

#include <cstdint>

#include "image/RowArray.h"

namespace quillon {

// What blank paper and printed black scan as on one page, and how much the sensor's gray wanders
// on paper: the levels adaptive extraction judges ink against, whatever the scanner, the paper or
// the pen.
struct PageLevels {
    std::int32_t paper = 255;  // the commonest light gray
    std::int32_t print = 0;    // the middle gray of the dark pixels (print, mark, ink)
    float noise = 1.0f;        // the spread of paper's gray, one standard deviation

    std::int32_t contrast() const { return paper > print ? paper - print : 1; }
};

// Measured from the page's histogram: paper is the peak above the Otsu threshold, print the
// median below it, the noise the spread of the paper peak on its light side (where no ink lies).
PageLevels measurePageLevels(const RowArray& page);

}  // namespace quillon
