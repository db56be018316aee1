#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "recognition/CharacterNormalization.h"

namespace quillon {

constexpr int kFeatureSide = 32;

// 32 x 32 features, row-major: 1 where the low-pass coefficient is dark (ink-like).
using FeatureGrid = std::array<std::uint8_t, kFeatureSide * kFeatureSide>;

// A Daubechies orthonormal filter: smoothing taps h, detail taps g[j] = (-1)^j h[n-1-j], and the
// offset -n/2 at which the taps are laid on the input.
struct WaveletFilter {
    std::vector<float> h;
    std::vector<float> g;
    int offset = 0;
};

// The filter of 4, 12 or 20 taps; any other count is reported on `diagnostics` and gives none.
std::optional<WaveletFilter> pwtset(int taps, std::ostream& diagnostics);

// One forward step of the periodic transform on x[0..n-1] (n a power of two): smooth values,
// then detail values. Vectors shorter than 4 are left as they are.
void waveletStep(float* x, int n, const WaveletFilter& filter);

// Steps along every row, then every column, of a side x side grid, while the length is at least
// twice `stopSize`.
void waveletTransform2D(float* grid, int side, int stopSize, const WaveletFilter& filter);

// Otsu's method, in single precision, over grid positions r * 64 + c for r < height, c < width
// (the field image's size). 0 when no level is chosen.
int otsuThreshold(const std::vector<int>& levels, std::int32_t width, std::int32_t height);

// Stretches the transformed grid in place so its range spans 255, after adding the minimum's
// magnitude truncated (37 for -37.8, 2 for a minimum of 2.9), and gives each value's gray level.
std::vector<int> stretchToGrayLevels(CharacterGrid& grid);

// The low-pass quarter: 1 where the gray level is at most the threshold.
FeatureGrid binarizeQuadrant(const std::vector<int>& levels, int threshold);

// Normalisation, the one-level 4-tap transform, the stretch to gray levels and the binarisation.
// No features for an image without ink.
std::optional<FeatureGrid> extractFeatures(const Pixel* const* rows, std::int32_t width, std::int32_t height, Notices& notices);

}  // namespace quillon
