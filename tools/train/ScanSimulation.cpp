/*
 * Turns a drawn page into the picture a scanner would give of it, at the same pixel size. scanPage
 * walks the scan's pixels, not the page's, so that no pixel is left unfilled: toPage carries each
 * one back to a point on the page, the darkness is interpolated there, and the finished grid goes
 * to scanDarkness with the grays and the noise. toScan is the same mapping forwards, so a change
 * to one must be mirrored in the other.
 */
#include "ScanSimulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "FieldImageSynth.h"

namespace quillon::train {

ScanGeometry::ScanGeometry(const ScanSettings& settings, std::int32_t width, std::int32_t height)
    : scale_(settings.scale),
      stretchX_(settings.stretchX),
      stretchY_(settings.stretchY),
      cos_(std::cos(settings.tiltDegrees * std::numbers::pi_v<float> / 180.0f)),
      sin_(std::sin(settings.tiltDegrees * std::numbers::pi_v<float> / 180.0f)),
      shiftX_(settings.shiftX),
      shiftY_(settings.shiftY),
      centreX_(static_cast<float>(width) / 2.0f),
      centreY_(static_cast<float>(height) / 2.0f) {}

void ScanGeometry::toScan(float x, float y, float& sx, float& sy) const {
    const float dx = x * scale_ * stretchX_ - centreX_, dy = y * scale_ * stretchY_ - centreY_;
    sx = cos_ * dx - sin_ * dy + centreX_ + shiftX_;
    sy = sin_ * dx + cos_ * dy + centreY_ + shiftY_;
}

// Undoes toScan's steps in reverse: the shift, the turn (the sine changes sign), then scale and
// stretch, which must therefore not be zero. With scale 1.1 and no tilt or shift, scan x 55 comes
// from page x 50.
void ScanGeometry::toPage(float sx, float sy, float& x, float& y) const {
    const float dx = sx - shiftX_ - centreX_, dy = sy - shiftY_ - centreY_;
    x = (cos_ * dx + sin_ * dy + centreX_) / scale_ / stretchX_;
    y = (-sin_ * dx + cos_ * dy + centreY_) / scale_ / stretchY_;
}

RowArray scanPage(const RowArray& page, const ScanSettings& settings, std::mt19937& random) {
    const std::int32_t width = page.width(), height = page.height();
    const ScanGeometry geometry(settings, width, height);
    // Darkness 0 (paper) to 1 (black), resampled bilinearly; what lies off the page is paper.
    std::vector<float> darkness(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : 1.0f - static_cast<float>(page[y][x]) / 255.0f;
    };
    for (std::int32_t sy = 0; sy < height; ++sy) {
        for (std::int32_t sx = 0; sx < width; ++sx) {
            float x, y;
            geometry.toPage(static_cast<float>(sx), static_cast<float>(sy), x, y);
            // floor rather than a plain cast: at x = -0.5 a cast gives 0 and a weight of -0.5,
            // while floor gives -1 and 0.5, so the page's edge fades into paper.
            const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
            const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
            darkness[static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(sx)] =
                (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
        }
    }
    return scanDarkness(darkness, width, height, settings.paper, settings.black, settings.noise, random);
}

}  // namespace quillon::train
