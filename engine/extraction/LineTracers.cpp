/*
 * Measures how far a dark line runs from a start pixel, one InkPage::dark test at a time.
 * followDown and followRight drift a pixel sideways where a line slants, while bridge also jumps
 * breaks. The public traces hand these walkers a stopping test or, for bridge, a pixel lookup.
 * Nothing is kept between calls, and since positions outside the page read as light, traces
 * without a limit end at the border.
 */
#include "extraction/LineTracers.h"

#include <limits>

namespace quillon {

namespace {

// Counted from the light position where the trace stands: landing 9 further on clears offsets 0 to
// 8, nine light positions.
constexpr std::int32_t kLongestBridge = 9;

// The simple downward trace, stopping where `within(r, c)` fails.
template <typename Within>
std::int32_t followDown(const InkPage& page, std::int32_t r, std::int32_t c, Within within) {
    std::int32_t n = 0;
    while (within(r, c) && (page.dark(r, c) || page.dark(r, c + 1) || page.dark(r, c - 1))) {
        // Straight down comes first, so an unlimited trace from a dark pixel is one longer than
        // from the pixel below; TraceMemo relies on this when it subtracts one instead of tracing
        // again. A sideways step lands on ink, so the next step goes down and the trace cannot
        // swing back and forth.
        if (page.dark(r, c)) {
            ++r;
            ++n;
        } else if (page.dark(r, c + 1)) {
            ++c;
        } else {
            --c;
        }
    }
    return n;
}

template <typename Within>
std::int32_t followRight(const InkPage& page, std::int32_t r, std::int32_t c, Within within, TraceEnd* end) {
    std::int32_t n = 0;
    while (within(r, c) && (page.dark(r, c) || page.dark(r + 1, c) || page.dark(r - 1, c))) {
        if (page.dark(r, c)) {
            ++c;
            ++n;
        } else if (page.dark(r + 1, c)) {
            ++r;
        } else {
            --r;
        }
    }
    // The stop lies one column past the last pixel counted, or at the start when nothing was; x
    // takes the column and y the row.
    if (end) *end = {c, r};
    return n;
}

// Limits are compared in 64 bits: r0 + limit must not wrap for starts near the largest int.
bool below(std::int32_t value, std::int32_t start, std::int32_t limit) { return std::int64_t{value} < std::int64_t{start} + limit; }

// The gap-bridging trace along a line, from (along0, across0): one step along where it can, else a
// sideways step, else a jump of up to nine positions along, the farthest first. `dark` takes
// (along, across).
template <typename Dark>
std::int32_t bridge(std::int32_t along0, std::int32_t across0, std::int32_t limit, Dark dark) {
    std::int32_t n = 0, along = along0, across = across0;
    // Tested only before a step, so a jump can overshoot: with limit 286, a jump of 9 from offset
    // 285 ends at 294. Sideways steps add to the length as well.
    while (below(along, along0, limit)) {
        if (dark(along, across)) {
            ++along, ++n;
        } else if (dark(along, across + 1)) {
            ++across, ++n;
        } else if (dark(along, across - 1)) {
            --across, ++n;
        } else {
            bool jumped = false;
            for (std::int32_t d = kLongestBridge; d >= 2 && !jumped; --d) {
                for (std::int32_t side : {0, 1, -1}) {
                    if (dark(along + d, across + side)) {
                        along += d, across += side, n += d;
                        jumped = true;
                        break;
                    }
                }
            }
            if (!jumped) break;
        }
    }
    return n;
}

}  // namespace

std::int32_t traceDown(const InkPage& page, std::int32_t r0, std::int32_t c0) {
    return followDown(page, r0, c0, [](std::int32_t, std::int32_t) { return true; });
}

std::int32_t traceDownLimited(const InkPage& page, std::int32_t r0, std::int32_t c0, std::int32_t cutHeight) {
    return followDown(page, r0, c0, [&](std::int32_t r, std::int32_t) { return below(r, r0, cutHeight); });
}

std::int32_t traceRight(const InkPage& page, std::int32_t r0, std::int32_t c0, TraceEnd* end) {
    return followRight(
        page, r0, c0, [](std::int32_t, std::int32_t) { return true; }, end);
}

std::int32_t traceRightLimited(const InkPage& page, std::int32_t r0, std::int32_t c0, std::int32_t cutWidth) {
    return followRight(
        page, r0, c0, [&](std::int32_t, std::int32_t c) { return below(c, c0, cutWidth); }, nullptr);
}

// The last row and column are never stepped from: a start there gives 0, and a solid wall from row
// 0 of a 60-row cut gives 59.
std::int32_t traceDownIn(const InkPage& cut, std::int32_t r0, std::int32_t c0) {
    return followDown(cut, r0, c0, [&](std::int32_t r, std::int32_t c) { return r < cut.height - 1 && c < cut.width - 1; });
}

std::int32_t traceRightIn(const InkPage& cut, std::int32_t r0, std::int32_t c0) {
    return followRight(
        cut, r0, c0, [&](std::int32_t r, std::int32_t c) { return r < cut.height - 1 && c < cut.width - 1; }, nullptr);
}

std::int32_t bridgeDown(const InkPage& page, std::int32_t r0, std::int32_t c0, std::int32_t limit) {
    return bridge(r0, c0, limit, [&](std::int32_t r, std::int32_t c) { return page.dark(r, c); });
}

std::int32_t bridgeRight(const InkPage& page, std::int32_t r0, std::int32_t c0, std::int32_t limit) {
    // The downward bridge on the page seen with rows and columns exchanged.
    return bridge(c0, r0, limit, [&](std::int32_t c, std::int32_t r) { return page.dark(r, c); });
}

// A line that drifts one row over 20 columns gives 21 here, where traceRight gives 20.
std::int32_t walkRight(const InkPage& page, std::int32_t r, std::int32_t c) {
    std::int32_t n = 0;
    while (page.dark(r, c) || page.dark(r + 1, c) || page.dark(r - 1, c)) {
        if (page.dark(r, c))
            ++c;
        else if (page.dark(r + 1, c))
            ++r;
        else
            --r;
        ++n;
    }
    return n;
}

std::int32_t runDown(const InkPage& page, std::int32_t r, std::int32_t c) {
    std::int32_t n = 0;
    while (page.dark(r, c)) ++r, ++n;
    return n;
}

std::int32_t runRight(const InkPage& page, std::int32_t r, std::int32_t c) {
    std::int32_t n = 0;
    while (page.dark(r, c)) ++c, ++n;
    return n;
}

}  // namespace quillon
