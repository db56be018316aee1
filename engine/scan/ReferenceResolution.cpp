/*
 * Decides from a page's stated resolution whether its pixels need resampling, testing the cheap
 * reasons to leave it alone first. Every early exit leaves the rows untouched, and page.resolution
 * keeps the file's figures even after the rows are replaced.
 */
#include "scan/ReferenceResolution.h"

#include <cmath>
#include <cstdio>

#include "image/PageLimits.h"
#include "scan/Resampling.h"

namespace quillon {

namespace {

// Scanners round their resolution: within this fraction a page is at the reference resolution.
constexpr double kSameResolution = 0.01;

std::string dpiText(double dpi) {
    char text[32];
    // Rounded to a tenth, and %g drops a trailing zero: 299.72 reads 299.7, 300 reads 300.
    std::snprintf(text, sizeof text, "%g", std::round(dpi * 10) / 10);
    return text;
}

}  // namespace

bool bringToResolution(ScannedPage& page, double referenceDotsPerInch, std::string& said) {
    said.clear();
    const Resolution stated = page.resolution;
    if (stated.x <= 0 || stated.y <= 0) return true;
    const auto inRange = [](double dpi) { return dpi >= kLowestResampledDotsPerInch && dpi <= kHighestResampledDotsPerInch; };
    if (!inRange(stated.x) || !inRange(stated.y)) {
        said = "The page states " + dpiText(stated.x) + " x " + dpiText(stated.y) + " dpi, outside " +
               dpiText(kLowestResampledDotsPerInch) + " to " + dpiText(kHighestResampledDotsPerInch) + " dpi: it is read as it is";
        return true;
    }
    // With a reference of 300 dpi, 299 counts as the same and 304 does not.
    const auto same = [&](double dpi) { return std::abs(dpi - referenceDotsPerInch) <= kSameResolution * referenceDotsPerInch; };
    if (same(stated.x) && same(stated.y)) return true;
    const RowArray& before = *page.rows;
    // Each axis is scaled by its own resolution, so unequal ones even out: 1728 pixels at 204 dpi
    // become 2541 at 300.
    const auto across = std::llround(before.width() * referenceDotsPerInch / stated.x);
    const auto down = std::llround(before.height() * referenceDotsPerInch / stated.y);
    if (const auto tooLarge = pageSizeProblem(static_cast<std::uint64_t>(across), static_cast<std::uint64_t>(down))) {
        said = "scanned at " + dpiText(stated.x) + " x " + dpiText(stated.y) + " dpi and brought to " + dpiText(referenceDotsPerInch) +
               " dpi, " + *tooLarge;
        return false;
    }
    // Worded before the rows are replaced, since `before` refers to the old ones, which the
    // assignment may free.
    said = "The page, scanned at " + dpiText(stated.x) + " x " + dpiText(stated.y) + " dpi, was resampled to " +
           dpiText(referenceDotsPerInch) + " dpi: " + std::to_string(before.width()) + " x " + std::to_string(before.height()) +
           " pixels became " + std::to_string(across) + " x " + std::to_string(down);
    // A very thin page could round to 0 pixels, hence at least 1 each way.
    page.rows = std::make_shared<RowArray>(
        resampled(before, static_cast<std::int32_t>(std::max(across, 1ll)), static_cast<std::int32_t>(std::max(down, 1ll))));
    return true;
}

}  // namespace quillon
