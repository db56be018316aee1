#include "scan/ReferenceResolution.h"

#include <cmath>
#include <cstdio>

#include "scan/Resampling.h"

namespace quillon {

namespace {

// Scanners round their resolution: within this fraction a page is at the reference resolution.
constexpr double kSameResolution = 0.01;

std::string dpiText(double dpi) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(dpi * 10) / 10);
    return text;
}

}  // namespace

std::string bringToResolution(ScannedPage& page, double referenceDotsPerInch) {
    const Resolution stated = page.resolution;
    if (stated.x <= 0 || stated.y <= 0) return {};
    const auto inRange = [](double dpi) { return dpi >= kLowestResampledDotsPerInch && dpi <= kHighestResampledDotsPerInch; };
    if (!inRange(stated.x) || !inRange(stated.y))
        return "The page states " + dpiText(stated.x) + " x " + dpiText(stated.y) + " dpi, outside " +
               dpiText(kLowestResampledDotsPerInch) + " to " + dpiText(kHighestResampledDotsPerInch) +
               " dpi: it is read as it is";
    const auto same = [&](double dpi) { return std::abs(dpi - referenceDotsPerInch) <= kSameResolution * referenceDotsPerInch; };
    if (same(stated.x) && same(stated.y)) return {};
    const RowArray& before = *page.rows;
    const auto across = static_cast<std::int32_t>(std::lround(before.width() * referenceDotsPerInch / stated.x));
    const auto down = static_cast<std::int32_t>(std::lround(before.height() * referenceDotsPerInch / stated.y));
    const std::string done = "The page, scanned at " + dpiText(stated.x) + " x " + dpiText(stated.y) + " dpi, was resampled to " +
                             dpiText(referenceDotsPerInch) + " dpi: " + std::to_string(before.width()) + " x " +
                             std::to_string(before.height()) + " pixels became " + std::to_string(across) + " x " +
                             std::to_string(down);
    page.rows = std::make_shared<RowArray>(resampled(before, std::max(across, 1), std::max(down, 1)));
    return done;
}

}  // namespace quillon
