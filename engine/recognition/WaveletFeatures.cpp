/*
 * Turns a character image into the 32 x 32 grid of ones and zeros that the network takes. The
 * normalised grid passes through one level of a periodic wavelet transform and is stretched to
 * gray levels, and its smooth quarter is then cut at a threshold. That threshold comes from a
 * window of the whole transformed grid, as large as the field image, so detail values take part
 * wherever the window reaches them. The steps overwrite the grid in place and must keep their
 * order.
 */
#include "recognition/WaveletFeatures.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace quillon {

namespace {

// Daubechies' published scaling filters.
constexpr float kDaubechies4[] = {0.4829629131445341f, 0.8365163037378079f, 0.2241438680420134f, -0.1294095225512604f};
constexpr float kDaubechies12[] = {0.111540743350f, 0.494623890398f, 0.751133908021f,  0.315250351709f, -0.226264693965f, -0.129766867567f,
                                   0.097501605587f, 0.027522865530f, -0.031582039318f, 0.000553842201f, 0.004777257511f,  -0.001077301085f};
constexpr float kDaubechies20[] = {0.026670057901f,  0.188176800078f,  0.527201188932f,  0.688459039454f,  0.281172343661f,
                                   -0.249846424327f, -0.195946274377f, 0.127369340336f,  0.093057364604f,  -0.071394147166f,
                                   -0.029457536822f, 0.033212674059f,  0.003606553567f,  -0.010733175483f, 0.001395351747f,
                                   0.001992405295f,  -0.000685856695f, -0.000116466855f, 0.000093588670f,  -0.000013264203f};

// On a grid of side 64 this allows one step, at length 64, since 32 is less than 2 * 32. The
// smooth quarter is then 32 x 32, the size binarizeQuadrant reads.
constexpr int kStopSize = 32;
// Gray levels index arrays of this size directly in otsuThreshold, so they must lie in 0 to 255;
// stretchToGrayLevels holds them there.
constexpr int kLevels = 256;

}  // namespace

std::optional<WaveletFilter> pwtset(int taps, std::ostream& diagnostics) {
    WaveletFilter filter;
    switch (taps) {
        case 4:
            filter.h.assign(std::begin(kDaubechies4), std::end(kDaubechies4));
            break;
        case 12:
            filter.h.assign(std::begin(kDaubechies12), std::end(kDaubechies12));
            break;
        case 20:
            filter.h.assign(std::begin(kDaubechies20), std::end(kDaubechies20));
            break;
        default:
            diagnostics << "unimplemented value " << taps << " in pwtset";
            return std::nullopt;
    }
    filter.g.resize(filter.h.size());
    // The loop fills g from its last tap backwards, so the sign starts negative: four taps h0..h3
    // give g = h3, -h2, h1, -h0.
    float sign = -1.0f;
    for (int k = 0; k < taps; ++k) {
        filter.g[static_cast<std::size_t>(taps - 1 - k)] = sign * filter.h[static_cast<std::size_t>(k)];
        sign = -sign;
    }
    filter.offset = -(taps / 2);
    return filter;
}

void waveletStep(float* x, int n, const WaveletFilter& filter) {
    if (n < 4) return;
    const int taps = static_cast<int>(filter.h.size());
    // A separate buffer is needed because later outputs still read the original values, including
    // those at the start when the index wraps.
    std::vector<float> out(static_cast<std::size_t>(n));
    const int half = n / 2;
    // With four taps the offset is -2, so output m reads x[2m] to x[2m + 3]. For n = 64 the last
    // one, m = 31, reads x[62], x[63], x[0] and x[1].
    for (int m = 0; m < half; ++m) {
        float smooth = 0.0f, detail = 0.0f;
        for (int k = 0; k < taps; ++k) {
            // Periodic extension; n is a power of two and the index never falls below -n.
            const float v = x[(2 * m + k + 2 + filter.offset + n) & (n - 1)];
            smooth += filter.h[static_cast<std::size_t>(k)] * v;
            detail += filter.g[static_cast<std::size_t>(k)] * v;
        }
        out[static_cast<std::size_t>(m)] = smooth;
        out[static_cast<std::size_t>(half + m)] = detail;
    }
    std::copy(out.begin(), out.end(), x);
}

void waveletTransform2D(float* grid, int side, int stopSize, const WaveletFilter& filter) {
    if (side <= 4) return;
    std::vector<float> line(static_cast<std::size_t>(side));
    for (int pass = 0; pass < 2; ++pass) {
        // Swapping the two strides lets the same loop serve both passes: cell k of line i is at i
        // * across + k * along.
        const int along = pass == 0 ? 1 : side;  // rows first, then columns
        const int across = pass == 0 ? side : 1;
        for (int i = 0; i < side; ++i) {
            for (int k = 0; k < side; ++k) line[static_cast<std::size_t>(k)] = grid[i * across + k * along];
            // Each further step works on the first n values only, the smooth half left by the step
            // before. Side 64 with a stop size of 8 would take steps at 64, 32 and 16. stopSize
            // must be at least 1, or the loop would not end.
            for (int n = side; n >= 2 * stopSize; n /= 2) waveletStep(line.data(), n, filter);
            for (int k = 0; k < side; ++k) grid[i * across + k * along] = line[static_cast<std::size_t>(k)];
        }
    }
}

int otsuThreshold(const std::vector<int>& levels, std::int32_t width, std::int32_t height) {
    std::array<float, kLevels> counts{};
    std::int64_t counted = 0;
    for (std::int64_t r = 0; r < height; ++r) {
        for (std::int64_t c = 0; c < width; ++c) {
            // A window wider than the grid runs on into the next row, so some cells are counted
            // more than once; `counted` grows with them, which keeps the shares consistent.
            const std::int64_t position = r * kGridSide + c;
            if (position >= static_cast<std::int64_t>(levels.size())) break;  // the window ends with the grid
            counts[static_cast<std::size_t>(levels[static_cast<std::size_t>(position)])] += 1.0f;
            ++counted;
        }
    }
    if (counted == 0) return 0;
    // Only levels that occur are tried: an absent level would split the cells just as the next
    // lower present one does.
    std::vector<int> present;
    std::array<float, kLevels> p{};
    float meanTotal = 0.0f;
    for (int g = 0; g < kLevels; ++g) {
        if (counts[g] == 0.0f) continue;
        present.push_back(g);
        p[g] = counts[g] / static_cast<float>(counted);
        meanTotal += static_cast<float>(g) * p[g];
    }
    float best = 0.0f;
    int threshold = 0;
    for (std::size_t t = 0; t < present.size(); ++t) {
        float omega = 0.0f, mu = 0.0f;
        for (std::size_t i = 0; i <= t; ++i) {
            omega += p[present[i]];
            mu += static_cast<float>(present[i]) * p[present[i]];
        }
        // The variance between the two classes, with omega the share of cells up to the candidate
        // and mu their part of the mean. Half the cells at 10 and half at 200 give a total mean of
        // 105; at 10, omega is 0.5 and mu is 5, so spread is 47.5 and the result 2256.25 / 0.25 =
        // 9025, which makes 10 the threshold.
        const float spread = meanTotal * omega - mu;
        const float between = spread * spread / ((1.0f - omega) * omega);
        if (between > best) {  // never true for a NaN, as at the last level
            best = between;
            threshold = present[t];
        }
    }
    return threshold;
}

FeatureGrid binarizeQuadrant(const std::vector<int>& levels, int threshold) {
    FeatureGrid features{};
    // The smooth values of both passes lie in the first 32 rows and columns, hence the two
    // different row strides. A level equal to the threshold is dark, matching otsuThreshold, which
    // counts it in the lower class.
    for (int r = 0; r < kFeatureSide; ++r)
        for (int c = 0; c < kFeatureSide; ++c)
            features[r * kFeatureSide + c] = levels[static_cast<std::size_t>(r * kGridSide + c)] <= threshold ? 1 : 0;
    return features;
}

std::vector<int> stretchToGrayLevels(CharacterGrid& grid) {
    float minimum = 300.0f, maximum = -300.0f;
    for (float c : grid) {
        if (c < minimum) minimum = c;
        if (c > maximum) maximum = c;
    }
    // On an even grid this is infinite, so the stretched values come out infinite or NaN and their
    // levels become 0 below.
    const float scale = 255.0f / (maximum - minimum);
    // A range of -37.8 to 472.2 gives a scale of 0.5 and a shift of 37: the minimum becomes -0.4
    // and is held at 0, the maximum becomes 254.6 and level 254.
    const auto shift = static_cast<float>(static_cast<int>(std::fabs(minimum)));
    std::vector<int> levels(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const float stretched = (grid[i] + shift) * scale;
        grid[i] = stretched;
        // A narrow or shifted range can leave 0..255, and an even grid has no range at all: such
        // levels are held at the ends.
        levels[i] = std::isfinite(stretched) ? static_cast<int>(std::clamp(stretched, 0.0f, 255.0f)) : 0;
    }
    return levels;
}

std::optional<FeatureGrid> extractFeatures(const Pixel* const* rows, std::int32_t width, std::int32_t height, Notices& notices) {
    std::optional<CharacterGrid> grid = normalizeCharacter(rows, width, height, notices);
    if (!grid) return std::nullopt;
    // Built on the first call and only read afterwards, so later calls share it.
    static const WaveletFilter filter = *pwtset(4, std::cerr);  // four taps are always there
    waveletTransform2D(grid->data(), kGridSide, kStopSize, filter);

    const std::vector<int> levels = stretchToGrayLevels(*grid);
    return binarizeQuadrant(levels, otsuThreshold(levels, width, height));
}

}  // namespace quillon
