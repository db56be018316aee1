#include "extraction/ReferenceMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon {

namespace {

// Truncates toward zero; a value beyond the 32-bit range (from a wild definition file) is held at
// its end instead of overflowing.
std::int32_t truncateToInt32(double value) {
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), kLowest, kHighest));
}

}  // namespace

// Single precision throughout, as the stored form definitions were measured with it.
ReferenceMapping::ReferenceMapping(const RegistrationMark& mark, float tolerance, std::int32_t extraColumns, const ReferenceGeometry& form)
    : mark_(mark), referenceMark_(form.mark), extraColumns_(extraColumns) {
    const float shorter = static_cast<float>(form.markArms.width) - static_cast<float>(mark.armH);
    scaling_ = shorter > tolerance;
    if (scaling_) {
        fx_ = static_cast<float>(mark.armH) / static_cast<float>(form.markArms.width);
        fy_ = static_cast<float>(mark.armV) / static_cast<float>(form.markArms.height);
    }
}

Point ReferenceMapping::map(Point p) const {
    if (!scaling_) {
        return {truncateToInt32(double(p.x) + mark_.x - referenceMark_.x), truncateToInt32(double(p.y) + mark_.y - referenceMark_.y)};
    }
    const float ox = static_cast<float>(std::int64_t{referenceMark_.x} - p.x + extraColumns_) * fx_;
    const float oy = static_cast<float>(std::int64_t{referenceMark_.y} - p.y) * fy_;
    return {truncateToInt32(static_cast<float>(mark_.x) - ox), truncateToInt32(static_cast<float>(mark_.y) - oy)};
}

Size ReferenceMapping::scale(Size size) const {
    if (!scaling_) return size;
    return {truncateToInt32(static_cast<float>(size.width) * fx_), truncateToInt32(static_cast<float>(size.height) * fy_)};
}

}  // namespace quillon
