#pragma once

#include <cstdint>
#include <optional>

#include "common/Notice.h"

namespace quillon {

// Rows and columns of the ink, both ends included.
struct InkBox {
    std::int32_t minRow = 0;
    std::int32_t maxRow = 0;
    std::int32_t minCol = 0;
    std::int32_t maxCol = 0;
    std::int32_t height() const { return maxRow - minRow + 1; }
    std::int32_t width() const { return maxCol - minCol + 1; }
};

// An ink box of a single row or a single column (or none at all) is reported to the operator as
// "Error In Max Col/Row", after a diagnostic line with its four bounds; nothing for a sound one.
std::optional<Notice> thinInkBoxNotice(const InkBox& box);

}  // namespace quillon
