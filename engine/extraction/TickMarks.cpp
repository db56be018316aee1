#include "extraction/TickMarks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "extraction/AdaptiveCleanup.h"

namespace quillon {

namespace {

// Ink lies this share of the way from the page's paper to its print: a pencil's stroke does, a
// letter printed faintly in the box to say what it stands for (a drop-out tint) does not.
constexpr float kInkShareOfContrast = 0.3f;
// A box filled in is dark all over; a broad pen's cross or tick, however much ink, leaves parts
// of the box bare. The inside is weighed in a grid of cells, each dark when this share is ink.
constexpr int kCells = 4;
constexpr float kDarkCell = 0.4f;
// The inside left out beyond the frame's lines: their blur, and a frame found a pixel off.
constexpr std::int32_t kInset = 2;

}  // namespace

const char* tickStatusName(TickStatus status) {
    switch (status) {
        case TickStatus::Empty:
            return "empty";
        case TickStatus::Marked:
            return "marked";
        case TickStatus::Cancelled:
            return "cancelled";
        case TickStatus::Unsure:
            return "unsure";
        case TickStatus::NotJudged:
            return "not-judged";
    }
    return "not-judged";
}

namespace {

TickStatus statusOf(float fill, bool filledIn, bool cancelling, const TickLevels& at) {
    if (fill < at.emptyBelow) return TickStatus::Empty;
    if (fill < at.markedFrom) return TickStatus::Unsure;
    if (cancelling && filledIn) return TickStatus::Cancelled;
    return TickStatus::Marked;
}

// The inside's middle quarter: the 2 x 2 cells at the centre of the grid.
float centreShare(const std::array<std::int64_t, kCells * kCells>& ink, const std::array<std::int64_t, kCells * kCells>& area) {
    std::int64_t dark = 0, all = 0;
    for (const std::size_t cell : {5u, 6u, 9u, 10u}) dark += ink[cell], all += area[cell];
    return all > 0 ? static_cast<float>(static_cast<double>(dark) / static_cast<double>(all)) : 0.0f;
}

// A ring is looked for this share of the bubble around where the mapping put it, along this many
// points of its circle.
constexpr float kRingSearchShare = 0.2f;
constexpr int kRingPoints = 72;

}  // namespace

TickReading readTickCircle(const RowArray& page, Point corner, Size size, const PageLevels& levels, float lineShare, bool cancelling,
                           const TickLevels& at) {
    TickReading reading;
    const std::int32_t search = std::max(1, static_cast<std::int32_t>(std::lround(kRingSearchShare * static_cast<float>(size.height))));
    if (size.width <= 0 || size.height <= 0 || corner.x - search < 0 || corner.y - search < 0 ||
        std::int64_t{corner.x} + size.width + search > page.width() || std::int64_t{corner.y} + size.height + search > page.height())
        return reading;  // not wholly on the page: not judged
    const double line = std::max(1.0, static_cast<double>(lineShare) * size.height);
    const double rx = size.width / 2.0 - line / 2, ry = size.height / 2.0 - line / 2;  // through the middle of the ring
    std::array<Point, kRingPoints> ring{};
    for (int i = 0; i < kRingPoints; ++i) {
        const double a = 2 * std::numbers::pi * i / kRingPoints;
        ring[static_cast<std::size_t>(i)] = {static_cast<std::int32_t>(std::lround(rx * std::cos(a))),
                                             static_cast<std::int32_t>(std::lround(ry * std::sin(a)))};
    }
    // The centre whose circle is darkest: the printed ring, not a stroke across the bubble, which
    // darkens a few of its points only.
    Point best{corner.x + size.width / 2, corner.y + size.height / 2};
    std::int64_t darkest = -1;
    for (std::int32_t dy = -search; dy <= search; ++dy)
        for (std::int32_t dx = -search; dx <= search; ++dx) {
            const Point centre{corner.x + size.width / 2 + dx, corner.y + size.height / 2 + dy};
            std::int64_t darkness = 0;
            for (const Point& p : ring) darkness += 255 - page[centre.y + p.y][centre.x + p.x];
            if (darkness > darkest) darkest = darkness, best = centre;
        }
    reading.frameCorner = {best.x - size.width / 2, best.y - size.height / 2};
    // The inside: within the ring less its line and the blur beside it.
    const double ix = rx - line / 2 - kInset, iy = ry - line / 2 - kInset;
    if (ix <= 1 || iy <= 1) return reading;
    const auto inkBelow =
        static_cast<std::int32_t>(std::lround(levels.paper - kInkShareOfContrast * static_cast<float>(levels.contrast())));
    std::int64_t ink = 0, area = 0;
    std::array<std::int64_t, kCells * kCells> cellInk{}, cellArea{};
    for (auto y = static_cast<std::int32_t>(-iy); y <= static_cast<std::int32_t>(iy); ++y)
        for (auto x = static_cast<std::int32_t>(-ix); x <= static_cast<std::int32_t>(ix); ++x) {
            if ((x * x) / (ix * ix) + (y * y) / (iy * iy) > 1.0) continue;
            const bool dark = page[best.y + y][best.x + x] < inkBelow;
            const auto cell =
                static_cast<std::size_t>(std::clamp(static_cast<int>((y + iy) * kCells / (2 * iy + 1)), 0, kCells - 1) * kCells +
                                         std::clamp(static_cast<int>((x + ix) * kCells / (2 * ix + 1)), 0, kCells - 1));
            ink += dark, ++area;
            cellInk[cell] += dark, ++cellArea[cell];
        }
    reading.fill = area > 0 ? static_cast<float>(static_cast<double>(ink) / static_cast<double>(area)) : 0.0f;
    int darkCells = 0, cells = 0;
    for (std::size_t cell = 0; cell < cellInk.size(); ++cell) {
        if (cellArea[cell] == 0) continue;
        ++cells;
        darkCells += cellInk[cell] >= kDarkCell * static_cast<float>(cellArea[cell]);
    }
    // The cells the round inside reaches, each dark: as many of them as a filled square's.
    reading.filledIn = reading.fill >= at.cancelledFrom && darkCells * kCells * kCells >= at.darkCellsFilled * cells;
    reading.centreFill = centreShare(cellInk, cellArea);
    reading.status = statusOf(reading.fill, reading.filledIn, cancelling, at);
    return reading;
}

TickReading readTickBox(const RowArray& page, Point corner, Size size, const PageLevels& levels, float lineShare, bool cancelling,
                        const TickLevels& at) {
    TickReading reading;
    const BoxFrame frame = findBoxFrame(page, corner, size, levels, lineShare);
    if (!frame.judged) return reading;
    reading.frameCorner = frame.corner;
    const std::int32_t line = std::max(1, static_cast<std::int32_t>(std::lround(lineShare * static_cast<float>(size.height))));
    const std::int32_t left = std::max(0, frame.corner.x + line + kInset), top = std::max(0, frame.corner.y + line + kInset);
    const std::int32_t right = std::min(page.width(), frame.corner.x + size.width - line - kInset);
    const std::int32_t bottom = std::min(page.height(), frame.corner.y + size.height - line - kInset);
    if (right <= left || bottom <= top) return reading;
    const auto inkBelow =
        static_cast<std::int32_t>(std::lround(levels.paper - kInkShareOfContrast * static_cast<float>(levels.contrast())));
    std::int64_t ink = 0;
    std::array<std::int64_t, kCells * kCells> cellInk{}, cellArea{};
    const std::int32_t width = right - left, height = bottom - top;
    // The columns of each cell, worked out once: cell c holds the columns x with x * kCells / width == c.
    std::array<std::int32_t, kCells + 1> columnStart{};
    for (std::size_t c = 0; c <= kCells; ++c) columnStart[c] = (static_cast<std::int32_t>(c) * width + kCells - 1) / kCells;
    for (std::int32_t y = top; y < bottom; ++y) {
        const std::size_t cellRow = static_cast<std::size_t>((y - top) * kCells / height) * kCells;
        const Pixel* row = page[y] + left;
        for (std::size_t c = 0; c < kCells; ++c) {
            std::int64_t dark = 0;
            for (std::int32_t x = columnStart[c]; x < columnStart[c + 1]; ++x) dark += row[x] < inkBelow;
            cellInk[cellRow + c] += dark;
            cellArea[cellRow + c] += columnStart[c + 1] - columnStart[c];
            ink += dark;
        }
    }
    reading.fill = static_cast<float>(static_cast<double>(ink) / (static_cast<double>(width) * height));
    int darkCells = 0;
    for (std::size_t cell = 0; cell < cellInk.size(); ++cell) darkCells += cellInk[cell] >= kDarkCell * static_cast<float>(cellArea[cell]);
    reading.filledIn = reading.fill >= at.cancelledFrom && darkCells >= at.darkCellsFilled;
    reading.centreFill = centreShare(cellInk, cellArea);
    reading.status = statusOf(reading.fill, reading.filledIn, cancelling, at);
    return reading;
}

void judgeAgainstBlank(TickReading& reading, float blank, bool cancelling, const TickLevels& at) {
    if (reading.status == TickStatus::NotJudged) return;
    reading.blank = std::clamp(blank, 0.0f, reading.fill);
    reading.status = statusOf(reading.fill - reading.blank, reading.filledIn, cancelling, at);
}

}  // namespace quillon
