#include "extraction/TickMarks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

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
        case TickStatus::Empty: return "empty";
        case TickStatus::Marked: return "marked";
        case TickStatus::Cancelled: return "cancelled";
        case TickStatus::Unsure: return "unsure";
        case TickStatus::NotJudged: return "not-judged";
    }
    return "not-judged";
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
    const auto inkBelow = static_cast<std::int32_t>(std::lround(levels.paper - kInkShareOfContrast * static_cast<float>(levels.contrast())));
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
    const bool filledIn = reading.fill >= at.cancelledFrom && darkCells >= at.darkCellsFilled;
    if (reading.fill < at.emptyBelow) reading.status = TickStatus::Empty;
    else if (reading.fill < at.markedFrom) reading.status = TickStatus::Unsure;
    else if (cancelling && filledIn) reading.status = TickStatus::Cancelled;
    else reading.status = TickStatus::Marked;
    return reading;
}

}  // namespace quillon
