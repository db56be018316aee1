#pragma once

#include <cstdint>

namespace quillon {

// std::lround's value (halves away from zero) without its library call, which costs more than the
// arithmetic around it in a loop over pixels: the truncation is exact, and so is the remainder,
// for any value within 2^52.
inline std::int64_t roundedHalfAway(double v) {
    const auto whole = static_cast<std::int64_t>(v);
    const double rest = v - static_cast<double>(whole);
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

}  // namespace quillon
