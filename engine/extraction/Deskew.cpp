#include "extraction/Deskew.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/Rounding.h"

namespace quillon {

bool deskewAngle(const RegistrationMark& mark, float& angle, std::string& problem) {
    if (!mark.found()) {
        problem = "Registration mark not found: the page is not deskewed";
        return false;
    }
    const std::int32_t dx = mark.armEndX - mark.x, dy = mark.armEndY - mark.y;
    if (dx == 0) {
        problem =
            "The registration mark's top edge ends in the corner's column, so its slope "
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

// The first column after `from`, up to `width`, where a place that is monotone along the row no
// longer has `value`: tried where arithmetic expects it, then moved a column at a time, so that the
// answer is exact whatever the rounding.
template <typename Place>
std::int32_t placeChange(std::int32_t from, std::int32_t width, Place place, std::int64_t value, double expected) {
    std::int32_t end = expected >= width ? width : std::max(from + 1, static_cast<std::int32_t>(std::max(expected, 0.0)));
    while (end < width && place(end) == value) ++end;
    while (end - 1 > from && place(end - 1) != value) --end;
    return end;
}

}  // namespace

void straightenImage(RowArray& image, Angle angle) {
    const double c = std::cos(angle.inRadians()), s = std::sin(angle.inRadians());
    const std::int32_t h = image.height(), w = image.width();
    if (h == 0 || w == 0) return;
    // Each product once: a place's sums are the same doubles as multiplied out pixel by pixel.
    std::vector<double> columnS(static_cast<std::size_t>(w)), columnC(static_cast<std::size_t>(w));
    for (std::int32_t column = 0; column < w; ++column) {
        columnS[static_cast<std::size_t>(column)] = column * s;
        columnC[static_cast<std::size_t>(column)] = column * c;
    }
    // The inverse of turnImage's move: a place's pixel comes from row sourceRow(column) and column
    // column + drift(column). Both change monotonically along a row, so a row is a few runs, each
    // copied from one source row: a tilt of a degree, 40 runs a row.
    const auto sourceRow = [&](double rowC, std::int32_t column) {
        return roundedHalfAway(rowC - columnS[static_cast<std::size_t>(column)]);
    };
    // Rows are written top down over the page itself; each is kept in a ring before it is
    // overwritten, for the rows below that still read it: a band of the page rather than a copy.
    std::int64_t reach = 0;
    for (std::int32_t row = 0; row < h; ++row) reach = std::max(reach, row - std::min(sourceRow(row * c, 0), sourceRow(row * c, w - 1)));
    const auto band = static_cast<std::int32_t>(std::clamp<std::int64_t>(reach + 1, 1, h));
    std::vector<Pixel> ring(static_cast<std::size_t>(band) * static_cast<std::size_t>(w));
    const auto kept = [&](std::int64_t y) { return ring.data() + static_cast<std::size_t>(y % band) * static_cast<std::size_t>(w); };

    for (std::int32_t row = 0; row < h; ++row) {
        const double rowC = row * c, rowS = row * s;
        const auto thisSourceRow = [&](std::int32_t column) { return sourceRow(rowC, column); };
        const auto drift = [&](std::int32_t column) { return roundedHalfAway(rowS + columnC[static_cast<std::size_t>(column)]) - column; };
        Pixel* out = image[row];
        std::copy(out, out + w, kept(row));
        // Each place's next change is found once, and kept until the runs reach it.
        const auto rowChange = [&](std::int32_t from, std::int64_t y) {
            const double expected = s > 0 ? (rowC - (y - 0.5)) / s : s < 0 ? (rowC - (y + 0.5)) / s : w;
            return placeChange(from, w, thisSourceRow, y, std::ceil(expected));
        };
        const auto driftChange = [&](std::int32_t from, std::int64_t d) {
            return placeChange(from, w, drift, d, c < 1 ? std::ceil((rowS - (d - 0.5)) / (1 - c)) : w);
        };
        std::int64_t y = thisSourceRow(0), d = drift(0);
        std::int32_t yEnd = rowChange(0, y), dEnd = driftChange(0, d);
        for (std::int32_t column = 0; column < w;) {
            const std::int32_t end = std::min(yEnd, dEnd);
            // Source columns beyond the page, and every column of a row beyond it, are white.
            const bool rowInside = y >= 0 && y < h;
            const std::int64_t first = rowInside ? std::clamp<std::int64_t>(-d, column, end) : end;
            const std::int64_t last = rowInside ? std::clamp<std::int64_t>(w - d, first, end) : end;
            std::fill(out + column, out + first, Pixel{255});
            if (last > first) {
                const Pixel* source = y <= row ? kept(y) : image[static_cast<std::int32_t>(y)];
                std::copy(source + d + first, source + d + last, out + first);
            }
            std::fill(out + last, out + end, Pixel{255});
            column = end;
            if (column == w) break;
            if (column == yEnd) yEnd = rowChange(column, y = thisSourceRow(column));
            if (column == dEnd) dEnd = driftChange(column, d = drift(column));
        }
    }
}

Angle straightenIfTilted(RowArray& page, std::int32_t threshold, const RegistrationMark& mark) {
    const std::optional<float> measured = measuredDeskewAngle({page.rows(), page.height(), page.width(), threshold}, mark);
    if (!measured || std::abs(*measured) <= kSmallestTiltWorthTurning.inRadians()) return {};
    const Angle angle = Angle::radians(*measured);
    straightenImage(page, angle);
    return angle;
}

}  // namespace quillon
