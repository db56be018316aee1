// Rounding without the library call gives std::lround's value: halves away from zero.
#include <gtest/gtest.h>

#include <cmath>

#include "common/Rounding.h"

namespace quillon {
namespace {

TEST(Rounding, GivesLroundsValueHalvesIncluded) {
    for (const double v : {0.0, 0.49999999999999994, 0.5, 1.5, 2.5, 254.5, 2.4999, 3.5000001, -0.5, -1.5, -2.5, -2.4999,
                           -0.49999999999999994, 1e9 + 0.5, -1e9 - 0.5, 123456789.25})
        EXPECT_EQ(roundedHalfAway(v), std::lround(v)) << v;
}

}  // namespace
}  // namespace quillon
