#include "extraction/Deskew.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon {

bool deskewAngle(const RegistrationMark& mark, float& angle, std::string& problem) {
    if (!mark.found()) {
        problem = "Registration mark not found: the page is not deskewed";
        return false;
    }
    const std::int32_t dx = mark.armEndX - mark.x, dy = mark.armEndY - mark.y;
    if (dx == 0) {
        problem = "The registration mark's top edge ends in the corner's column, so its slope "
                  "cannot be measured: the page is not deskewed";
        return false;
    }
    angle = static_cast<float>(std::atan(static_cast<double>(-dy) / static_cast<double>(dx)));
    return true;
}

void turnImage(RowArray& image, float angle) {
    const auto c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const std::int32_t h = image.height(), w = image.width();
    RowArray turned(h, w);
    std::fill_n(turned.data(), static_cast<std::size_t>(h) * static_cast<std::size_t>(w), Pixel{255});
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const auto row = static_cast<std::int64_t>(y * static_cast<double>(c) + x * static_cast<double>(s));
            const auto column = static_cast<std::int64_t>(x * static_cast<double>(c) - y * static_cast<double>(s));
            if (column >= 0 && column < w && row >= 0 && row < h) turned[static_cast<std::int32_t>(row)][column] = image[y][x];
        }
    }
    for (std::int32_t y = 0; y < h; ++y) std::copy(turned[y], turned[y] + w, image[y]);
}

std::optional<float> measuredDeskewAngle(const InkPage& page, const RegistrationMark& mark) {
    // The ends of the edge are left out: the corner's own column and the rounded line end.
    constexpr std::int32_t kEndMargin = 20;
    // How far the line's top may lie from the corner's row at either end: a tilt of 2 degrees
    // over a 441-pixel edge moves it 15 rows.
    constexpr std::int32_t kSearchRows = 20;
    if (!mark.found() || mark.armH <= 3 * kEndMargin) return std::nullopt;
    double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    std::int32_t expected = mark.y;  // the line's top in the last column measured
    for (std::int32_t c = mark.x + kEndMargin; c < mark.x + mark.armH - kEndMargin; ++c) {
        std::int32_t top = -1;
        for (std::int32_t r = expected - 2; r <= expected + 2 && top < 0; ++r)
            if (page.dark(r, c) && !page.dark(r - 1, c)) top = r;
        if (top < 0 || std::abs(top - mark.y) > kSearchRows) continue;
        expected = top;
        const double x = c - mark.x;
        n += 1, sumX += x, sumY += top, sumXX += x * x, sumXY += x * top;
    }
    const double spread = n * sumXX - sumX * sumX;
    if (n < mark.armH / 2 || spread <= 0) return std::nullopt;
    const double slope = (n * sumXY - sumX * sumY) / spread;
    return static_cast<float>(std::atan(-slope));
}

namespace {

// std::lround's value (halves away from zero) without its library call, which cost more than the
// rest of a page's turn: the truncation is exact, and so is the remainder for any place on a page.
inline std::int64_t roundedPlace(double v) {
    const auto whole = static_cast<std::int64_t>(v);
    const double rest = v - static_cast<double>(whole);
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

}  // namespace

void straightenImage(RowArray& image, Angle angle) {
    const double c = std::cos(angle.inRadians()), s = std::sin(angle.inRadians());
    const std::int32_t h = image.height(), w = image.width();
    RowArray turned(h, w);
    // Each product once: a place's sums are the same doubles as multiplied out pixel by pixel.
    std::vector<double> columnS(static_cast<std::size_t>(w)), columnC(static_cast<std::size_t>(w));
    for (std::int32_t column = 0; column < w; ++column) {
        columnS[static_cast<std::size_t>(column)] = column * s;
        columnC[static_cast<std::size_t>(column)] = column * c;
    }
    for (std::int32_t row = 0; row < h; ++row) {
        const double rowC = row * c, rowS = row * s;
        for (std::int32_t column = 0; column < w; ++column) {
            // The inverse of turnImage's move: where this place's pixel came from.
            const std::int64_t y = roundedPlace(rowC - columnS[static_cast<std::size_t>(column)]);
            const std::int64_t x = roundedPlace(rowS + columnC[static_cast<std::size_t>(column)]);
            turned[row][column] = y >= 0 && y < h && x >= 0 && x < w ? image[static_cast<std::int32_t>(y)][x] : Pixel{255};
        }
    }
    for (std::int32_t y = 0; y < h; ++y) std::copy(turned[y], turned[y] + w, image[y]);
}

Angle straightenIfTilted(RowArray& page, std::int32_t threshold, const RegistrationMark& mark) {
    const std::optional<float> measured = measuredDeskewAngle({page.rows(), page.height(), page.width(), threshold}, mark);
    if (!measured || std::abs(*measured) <= kSmallestTiltWorthTurning.inRadians()) return {};
    const Angle angle = Angle::radians(*measured);
    straightenImage(page, angle);
    return angle;
}

}  // namespace quillon
