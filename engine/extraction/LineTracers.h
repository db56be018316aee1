#pragma once

#include <cstdint>

#include "extraction/InkPage.h"

namespace quillon {

// Tracers follow a printed line from a dark start pixel, down or to the right, drifting sideways
// by a pixel where the line slants, and return a length. Arguments are row, then column.

// Where a simple rightward trace stopped.
struct TraceEnd {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Rows descended (sideways steps not counted); with a limit, only while r < r0 + limit.
std::int32_t traceDown(const InkPage& page, std::int32_t r0, std::int32_t c0);
std::int32_t traceDownLimited(const InkPage& page, std::int32_t r0, std::int32_t c0, std::int32_t cutHeight);
// Columns advanced; `end` receives the stop point when given.
std::int32_t traceRight(const InkPage& page, std::int32_t r0, std::int32_t c0, TraceEnd* end);
std::int32_t traceRightLimited(const InkPage& page, std::int32_t r0, std::int32_t c0, std::int32_t cutWidth);

// Inside a cut-out: only while r < height - 1 and c < width - 1, checked before every step.
std::int32_t traceDownIn(const InkPage& cut, std::int32_t r0, std::int32_t c0);
std::int32_t traceRightIn(const InkPage& cut, std::int32_t r0, std::int32_t c0);

// Gap-bridging traces: jump breaks of up to nine light rows (columns), counting every step and
// the full length of every jump, while r < r0 + limit (c < c0 + limit).
std::int32_t bridgeDown(const InkPage& page, std::int32_t r0, std::int32_t c0, std::int32_t limit);
std::int32_t bridgeRight(const InkPage& page, std::int32_t r0, std::int32_t c0, std::int32_t limit);

// Steps to the right counting sideways steps too.
std::int32_t walkRight(const InkPage& page, std::int32_t r0, std::int32_t c0);
// Straight runs of dark pixels, no drifting.
std::int32_t runDown(const InkPage& page, std::int32_t r0, std::int32_t c0);
std::int32_t runRight(const InkPage& page, std::int32_t r0, std::int32_t c0);

}  // namespace quillon
