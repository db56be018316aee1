/*
 * Cuts boxes and printed-line regions out of a scanned page as separate pixel arrays. Each cut
 * takes a predicted position, either mapped from the reference page or already placed by the
 * caller, searches the ink near it for the real corner or line start, then copies a rectangle. Box
 * cuts only read the page. Line-region cuts change it: they replace its threshold and whiten the
 * printed line, so cuts made afterwards from the same page see the altered pixels and threshold.
 */
#include "extraction/Cutters.h"

#include <algorithm>

#include "extraction/LineTracers.h"
#include "extraction/Threshold.h"

namespace quillon {

namespace {

constexpr std::int32_t kBoxExtraColumns = 3;
constexpr float kBoxTolerance = 0.0f;
constexpr float kLineTolerance = 0.0f;
constexpr float kLongLineTolerance = 11.0f;
// Radius 8 covers columns x-8 to x+7 and the same span of rows, a 16 by 16 square around the
// prediction.
constexpr std::int32_t kLargestCornerRadius = 8;
constexpr std::int32_t kBoxMinTopWall = 35;  // both strictly exceeded by a box corner
constexpr std::int32_t kBoxMinLeftWall = 40;
constexpr std::int32_t kLineStartReach = 10;
constexpr std::int32_t kLongLineMinLength = 500;
constexpr std::int32_t kLineBandRows = 9;

// Measures the ink running right and down from the pixel. If either plain trace comes out short,
// both lengths are taken again with the bridging variants, and the second pair replaces the first
// even where one of them was long enough.
bool isBoxCorner(const InkPage& page, std::int32_t r, std::int32_t c, Size size) {
    std::int32_t h = traceRightLimited(page, r, c, size.width);
    std::int32_t v = traceDownLimited(page, r, c, size.height);
    if (v < kBoxMinLeftWall || h < kBoxMinTopWall) {
        v = bridgeDown(page, r, c, size.height);
        h = bridgeRight(page, r, c, size.width);
    }
    return h > kBoxMinTopWall && v > kBoxMinLeftWall;
}

// Squares of growing radius around the prediction, column by column; a pixel of a smaller square
// has already failed, so each pixel is tested once.
Point searchBoxCorner(const InkPage& page, Point predicted, Size size) {
    // 64-bit coordinates keep the additions from overflowing when a mapped point lies near the
    // 32-bit limits; they are narrowed only after the inside test.
    const std::int64_t px = predicted.x, py = predicted.y;
    for (std::int64_t k = 1; k <= kLargestCornerRadius; ++k) {
        for (std::int64_t c = px - k; c <= px + k - 1; ++c) {
            for (std::int64_t r = py - k; r <= py + k - 1; ++r) {
                // Square k spans px-k to px+k-1, so its interior is exactly square k-1. With px =
                // 100 and k = 3 the columns are 97 to 102, and 98 to 101 were covered at k = 2.
                const bool testedBefore = c > px - k && c < px + k - 1 && r > py - k && r < py + k - 1;
                if (testedBefore || !page.inside64(r, c)) continue;
                const auto row = static_cast<std::int32_t>(r), column = static_cast<std::int32_t>(c);
                if (page.dark(row, column) && isBoxCorner(page, row, column, size)) return {column, row};
            }
        }
    }
    return predicted;
}

// A long line must run more than 500 pixels to the right, so shorter ink near the start is not
// taken for it. An ordinary line needs only two pixels each way, which rejects single specks.
bool isLineStart(const InkPage& page, std::int32_t r, std::int32_t c, bool longLine) {
    if (longLine) return walkRight(page, r, c) > kLongLineMinLength && runDown(page, r, c) > 1;
    return runRight(page, r, c) > 1 && runDown(page, r, c) > 1;
}

// Scans a fixed window of 20 by 20 pixels, from 10 before the mapped point to 9 after it. Unlike
// the box search it takes the leftmost match, then the topmost, rather than the nearest; the
// mapped point is returned if nothing matches.
Point searchLineStart(const InkPage& page, Point mapped, bool longLine) {
    const std::int64_t sx = mapped.x, sy = mapped.y;
    for (std::int64_t c = sx - kLineStartReach; c < sx + kLineStartReach; ++c) {
        for (std::int64_t r = sy - kLineStartReach; r < sy + kLineStartReach; ++r) {
            if (!page.inside64(r, c)) continue;
            const auto row = static_cast<std::int32_t>(r), column = static_cast<std::int32_t>(c);
            if (page.dark(row, column) && isLineStart(page, row, column, longLine)) return {column, row};
        }
    }
    return mapped;
}

// Rows from the top: a band pixel stays black only where ink reaches it without a break from the
// row above the band; the printed line, with paper above it, turns white.
void eraseLineBand(InkPage& page, Point start, Point bottomRight) {
    for (std::int64_t r = start.y; r < std::int64_t{start.y} + kLineBandRows; ++r) {
        for (std::int64_t c = std::int64_t{start.x} - 1; c <= std::int64_t{bottomRight.x} - 2; ++c) {
            if (!page.inside64(r, c)) continue;
            const auto row = static_cast<std::int32_t>(r), column = static_cast<std::int32_t>(c);
            const bool keep = page.dark(row, column) && page.dark(row - 1, column);
            // Each pixel visited ends as pure black or pure white, so grey paper in the band turns
            // to 255 as well.
            page.rows[row][column] = keep ? 0 : 255;
        }
    }
}

}  // namespace

// Returns null for an empty or negative size, so callers must be ready for a cut without an image.
// Otherwise the result owns its pixels and does not follow later changes to the page.
SharedRows copyCutOut(const InkPage& page, Point topLeft, Size size) {
    if (size.width <= 0 || size.height <= 0) return nullptr;
    auto cut = std::make_shared<RowArray>(size.height, size.width);
    // Two opposite corners inside the page mean the whole rectangle is, so rows can be copied in
    // one go without testing each pixel.
    const bool wholeInside = page.inside64(topLeft.y, topLeft.x) &&
                             page.inside64(std::int64_t{topLeft.y} + size.height - 1, std::int64_t{topLeft.x} + size.width - 1);
    if (wholeInside) {
        for (std::int32_t i = 0; i < size.height; ++i) std::copy_n(page.rows[topLeft.y + i] + topLeft.x, size.width, (*cut)[i]);
        return cut;
    }
    for (std::int32_t i = 0; i < size.height; ++i) {
        Pixel* out = (*cut)[i];
        const std::int64_t r = std::int64_t{topLeft.y} + i;
        for (std::int32_t j = 0; j < size.width; ++j) {
            const std::int64_t c = std::int64_t{topLeft.x} + j;
            out[j] = page.inside64(r, c) ? page.rows[r][c] : 255;
        }
    }
    return cut;
}

// The size is scaled by the same mapping as the corner, and the search needs it because it limits
// how far the walls are traced.
BoxCut cutBox(const InkPage& page, const RegistrationMark& mark, Rect reference, const ReferenceGeometry& form) {
    const ReferenceMapping mapping(mark, kBoxTolerance, kBoxExtraColumns, form);
    BoxCut box;
    box.predicted = mapping.map(reference.corner);
    box.size = mapping.scale(reference.size);
    box.corner = searchBoxCorner(page, box.predicted, box.size);
    box.image = copyCutOut(page, box.corner, box.size);
    return box;
}

BoxCut cutPlacedBox(const InkPage& page, BoxPlace place) {
    BoxCut box;
    box.predicted = place.corner;
    box.size = place.size;
    box.corner = searchBoxCorner(page, box.predicted, box.size);
    box.image = copyCutOut(page, box.corner, box.size);
    return box;
}

namespace {

// Copies the region, takes its threshold for the page's and erases its line.
void cutRegion(InkPage& page, LineRegionCut& region, Point bottomRight) {
    // No larger than the page: what lies beyond it is white anyway, and a region file may claim
    // a region of any size.
    region.size = {std::min(region.size.width, page.width), std::min(region.size.height, page.height)};
    // This first copy serves only to measure the threshold, while the line is still in it. It is
    // separate from the page, so the erasing below does not reach it and a second copy is taken
    // afterwards.
    region.image = copyCutOut(page, region.topLeft, region.size);
    region.threshold =
        region.image ? selectThreshold(region.image->rows(), region.size.width, region.size.height) : selectThreshold(nullptr, 0, 0);
    // Must come before the erasing, whose dark tests are meant to use the region's threshold
    // rather than the page's earlier one.
    page.threshold = region.threshold;
    eraseLineBand(page, region.start, bottomRight);
    region.image = copyCutOut(page, region.topLeft, region.size);
}

}  // namespace

// The line start is searched with the threshold the page has on entry, since cutRegion replaces it
// only later. Cutting several regions from one page therefore depends on their order.
LineRegionCut cutLineRegion(InkPage& page, const RegistrationMark& mark, const LineRegionPoints& reference, bool longLine,
                            const ReferenceGeometry& form) {
    const ReferenceMapping mapping(mark, longLine ? kLongLineTolerance : kLineTolerance, 0, form);
    LineRegionCut region;
    region.start = mapping.map(reference.start);
    region.topLeft = mapping.map(reference.topLeft);
    const Point bottomRight = mapping.map(reference.bottomRight);
    // The size comes from the reference corners, not from the mapped ones; the mapped bottom-right
    // point only sets where the erased band ends on the right.
    region.size = mapping.scale({reference.bottomRight.x - reference.topLeft.x, reference.bottomRight.y - reference.topLeft.y});
    // When the mapping does not scale, the mapped start is used as it is. cutPlacedLineRegion, by
    // contrast, searches every time.
    if (mapping.scaling()) region.start = searchLineStart(page, region.start, longLine);
    cutRegion(page, region, bottomRight);
    return region;
}

LineRegionCut cutPlacedLineRegion(InkPage& page, const LineRegionPoints& onPage, Size size, bool longLine) {
    LineRegionCut region;
    region.start = searchLineStart(page, onPage.start, longLine);
    region.topLeft = onPage.topLeft;
    region.size = size;
    cutRegion(page, region, onPage.bottomRight);
    return region;
}

}  // namespace quillon
