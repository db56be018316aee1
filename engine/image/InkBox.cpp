/*
 * Builds the operator's notice for a thin ink box; bounds are inclusive, so a difference of 1
 * already means two rows.
 */
#include "image/InkBox.h"

#include <cstdio>

namespace quillon {

std::optional<Notice> thinInkBoxNotice(const InkBox& box) {
    if (box.maxRow - box.minRow >= 1 && box.maxCol - box.minCol >= 1) return std::nullopt;
    char line[160];
    std::snprintf(line, sizeof line, "maxRow->%d  ,minRow ->%d ,MAxCol ->%d  ,MinCol->%d \n", box.maxRow, box.minRow, box.maxCol,
                  box.minCol);
    return Notice{"Error In Max Col/Row", line};
}

}  // namespace quillon
