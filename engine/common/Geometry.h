#pragma once

#include <cstdint>

namespace quillon {

// Positions and sizes in whole pixels. A position means nothing without the page it is on; the
// pages a reading meets, each with its own coordinates (x right, y down, from the top-left
// pixel):
//
//   reference page    the form as designed: the page its box file, line regions and
//                     registration mark are given on (form 0420: A4 at 300 dpi).
//   scanned page      the page as read from its file, brought to the reference resolution.
//   straightened page the scanned page turned about its centre so that its mark stands
//                     square; the same as the scanned page when it was not turned. Every
//                     position found on a page (mark, boxes, line regions) is on this page.
//
// A name that holds a position says its page when the type around it does not.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point corner;  // top-left
    Size size;
    bool operator==(const Rect&) const = default;
};

}  // namespace quillon
