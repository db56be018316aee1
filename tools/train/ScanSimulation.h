#pragma once

#include <random>

#include "image/RowArray.h"

namespace quillon::train {

// What a scanner does to a page: where it puts it (scale about the top-left corner, a sheet
// feeder's stretch one way, a turn about the page centre, a shift), the gray of its paper and of
// its black, its blur and its noise.
struct ScanSettings {
    float scale = 1.0f;
    float stretchX = 1.0f;  // beside the scale: a feeder that pulls the page unevenly lengthens it one way
    float stretchY = 1.0f;
    float tiltDegrees = 0.0f;
    float shiftX = 0.0f;
    float shiftY = 0.0f;
    int paper = 230;
    int black = 15;
    float noise = 3.0f;  // standard deviation of the gray noise
};

// Where a point of the printed page lands on the scan.
struct ScanGeometry {
    explicit ScanGeometry(const ScanSettings& settings, std::int32_t width, std::int32_t height);
    void toScan(float x, float y, float& sx, float& sy) const;
    void toPage(float sx, float sy, float& x, float& y) const;

private:
    float scale_, stretchX_, stretchY_, cos_, sin_, shiftX_, shiftY_, centreX_, centreY_;
};

// The scan of `page` (black print and ink on white), of the same size: resampled bilinearly, then
// the optics' blur and the sensor's grays and noise (scanDarkness).
RowArray scanPage(const RowArray& page, const ScanSettings& settings, std::mt19937& random);

}  // namespace quillon::train
