#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quillon {

// A page at 1200 dpi is 33 inches across at this. A file can claim any size for free (a sparse
// file, a compressed bomb), so the size a page may have is bounded here and not by the file, and
// checked before anything is decoded.
constexpr std::uint32_t kLargestSide = 40000;
constexpr std::uint64_t kLargestPixelCount = 600'000'000;

// A form page of a PDF draws in well under a second; one still drawing after this (drawings that
// draw each other thousands of times over) is given up as a failed page.
constexpr std::chrono::seconds kLongestPageDrawing{20};
// A progressive JPEG refines its page in scans, ten or so; each may cost a pass over the page, and
// an empty one costs a few bytes, so a file of thousands of them is refused at this many.
constexpr int kMostJpegScans = 100;

// Why a page of this size is refused, in the operator's words; nothing when it is not.
inline std::optional<std::string> pageSizeProblem(std::uint64_t width, std::uint64_t height) {
    if (width <= kLargestSide && height <= kLargestSide && width * height <= kLargestPixelCount) return std::nullopt;
    return "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels are more than a page has (at most " +
           std::to_string(kLargestSide) + " a side and " + std::to_string(kLargestPixelCount / 1'000'000) +
           " million in all); scan it at a lower resolution";
}

}  // namespace quillon
