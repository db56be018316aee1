#include "extraction/RegistrationMark.h"

#include <vector>

#include "extraction/LineTracers.h"

namespace quillon {

namespace {

constexpr std::int32_t kFirstRow = 6;
constexpr std::int32_t kLastColumn = 7;  // columns are searched down to this one
constexpr std::int32_t kMinArmH = 380;   // both lengths must be strictly greater
constexpr std::int32_t kMinArmV = 240;

// Which columns of the band hold any ink: one row-order pass, so that the column-order search
// below only visits columns where a trace can start.
std::vector<bool> columnsWithInk(const InkPage& page, std::int32_t endRow) {
    std::vector<bool> hasInk(static_cast<std::size_t>(page.width), false);
    for (std::int32_t r = kFirstRow; r < endRow; ++r) {
        const Pixel* row = page.rows[r];
        for (std::int32_t c = 0; c < page.width; ++c)
            if (row[c] < page.threshold) hasInk[static_cast<std::size_t>(c)] = true;
    }
    return hasInk;
}

}  // namespace

RegistrationMark locateMark(const InkPage& page, const RegistrationMark& previous) {
    RegistrationMark mark;
    mark.armEndX = previous.armEndX;
    mark.armEndY = previous.armEndY;
    const std::int32_t endRow = std::min(page.height / 5, page.height);
    const std::vector<bool> hasInk = columnsWithInk(page, endRow);

    for (std::int32_t c = page.width - 1; c >= kLastColumn; --c) {
        if (!hasInk[static_cast<std::size_t>(c)]) continue;
        for (std::int32_t r = kFirstRow; r < endRow; ++r) {
            if (!page.dark(r, c)) continue;
            TraceEnd end;
            std::int32_t h = traceRight(page, r, c, &end);
            mark.armEndX = end.x;
            mark.armEndY = end.y;
            std::int32_t v = traceDown(page, r, c);
            if (v < kMinArmV || h < kMinArmH) {
                v = bridgeDown(page, r, c, kRefArmV);
                h = bridgeRight(page, r, c, kRefArmH);
            }
            if (h > kMinArmH && v > kMinArmV) {
                mark.x = c;
                mark.y = r;
                mark.armH = h;
                mark.armV = v;
                return mark;
            }
        }
    }
    return mark;
}

}  // namespace quillon
