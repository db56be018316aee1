#include "extraction/TickMarks.h"

#include <algorithm>
#include <cmath>

#include "extraction/AdaptiveCleanup.h"

namespace quillon {

namespace {

// Ink lies below the middle of the page's paper and print: a pencil's stroke does, a letter
// printed faintly in the box to say what it stands for does not.
constexpr float kInkShareOfContrast = 0.5f;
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
    const AdaptiveBox frame = cleanBoxAdaptive(page, corner, size, levels, lineShare);
    if (!frame.judged) return reading;
    reading.frameCorner = frame.frameCorner;
    const std::int32_t line = std::max(1, static_cast<std::int32_t>(std::lround(lineShare * static_cast<float>(size.height))));
    const std::int32_t left = std::max(0, frame.frameCorner.x + line + kInset), top = std::max(0, frame.frameCorner.y + line + kInset);
    const std::int32_t right = std::min(page.width(), frame.frameCorner.x + size.width - line - kInset);
    const std::int32_t bottom = std::min(page.height(), frame.frameCorner.y + size.height - line - kInset);
    if (right <= left || bottom <= top) return reading;
    const auto inkBelow = static_cast<std::int32_t>(std::lround(levels.paper - kInkShareOfContrast * static_cast<float>(levels.contrast())));
    std::int64_t ink = 0;
    for (std::int32_t y = top; y < bottom; ++y)
        for (const Pixel* p = page[y] + left, *end = page[y] + right; p < end; ++p) ink += *p < inkBelow;
    reading.fill = static_cast<float>(static_cast<double>(ink) / (static_cast<double>(right - left) * (bottom - top)));
    if (reading.fill < at.emptyBelow) reading.status = TickStatus::Empty;
    else if (reading.fill < at.markedFrom) reading.status = TickStatus::Unsure;
    else if (cancelling && reading.fill >= at.cancelledFrom) reading.status = TickStatus::Cancelled;
    else reading.status = TickStatus::Marked;
    return reading;
}

}  // namespace quillon
