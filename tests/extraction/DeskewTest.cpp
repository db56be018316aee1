#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "extraction/Deskew.h"

namespace quillon {
namespace {

// The turn written plainly: each place takes the pixel at its source, rounded by std::lround, or
// white beyond the page. Deliberately slow and obvious.
RowArray obviousStraightening(const RowArray& image, Angle angle) {
    const double c = std::cos(angle.inRadians()), s = std::sin(angle.inRadians());
    RowArray turned(image.height(), image.width());
    for (std::int32_t row = 0; row < image.height(); ++row) {
        for (std::int32_t column = 0; column < image.width(); ++column) {
            const long y = std::lround(row * c - column * s), x = std::lround(row * s + column * c);
            const bool inside = y >= 0 && y < image.height() && x >= 0 && x < image.width();
            turned[row][column] = inside ? image[static_cast<std::int32_t>(y)][x] : Pixel{255};
        }
    }
    return turned;
}

// Tilts as scanners leave them, both ways, and a turn of a quarter: every pixel where the obvious
// turn puts it, including the halves and the white beyond the page's edges.
TEST(StraightenImageTest, PutsEveryPixelWhereTheObviousTurnDoes) {
    std::mt19937 random(7);
    RowArray image(301, 257);  // odd sizes: no column count a vector of places divides
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x) image[y][x] = static_cast<Pixel>(random() % 256);
    for (const double degrees : {0.2136, -0.2202, 1.8286, -1.8671, 4.0, -90.0}) {
        RowArray straightened = copyOf(image);
        straightenImage(straightened, Angle::degrees(degrees));
        const RowArray expected = obviousStraightening(image, Angle::degrees(degrees));
        std::int32_t differences = 0;
        for (std::int32_t y = 0; y < image.height(); ++y)
            for (std::int32_t x = 0; x < image.width(); ++x) differences += straightened[y][x] != expected[y][x];
        EXPECT_EQ(differences, 0) << degrees << " degrees";
    }
}

}  // namespace
}  // namespace quillon
