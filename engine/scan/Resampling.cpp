#include "scan/Resampling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon {

namespace {

// Which old pixels make up each new one along one axis, and with what weights (summing to 1).
struct Taps {
    std::vector<std::int32_t> first;  // the first old pixel of new pixel i
    std::vector<std::int32_t> count;
    std::vector<float> weights;      // count[i] weights of new pixel i, one after another
    std::vector<std::size_t> start;  // where new pixel i's weights begin
};

// Shrinking, a new pixel averages the old ones it covers, each by how much of it it covers;
// enlarging, it interpolates linearly between the two old pixels nearest its centre.
Taps tapsFor(std::int32_t from, std::int32_t to) {
    const double scale = static_cast<double>(from) / to;  // old pixels a new one spans
    Taps taps;
    std::vector<double> weights;
    for (std::int32_t i = 0; i < to; ++i) {
        weights.clear();
        std::int32_t first = 0;
        if (scale >= 1.0) {
            const double begin = i * scale, end = std::min<double>(from, (i + 1) * scale);
            first = static_cast<std::int32_t>(begin);
            for (std::int32_t k = first; k < end; ++k) weights.push_back(std::min<double>(end, k + 1) - std::max<double>(begin, k));
        } else {
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
            first = std::min(static_cast<std::int32_t>(centre), from - 1);
            const double fraction = centre - first;
            weights.push_back(1.0 - fraction);
            if (first + 1 < from) weights.push_back(fraction);
        }
        double sum = 0.0;
        for (double w : weights) sum += w;
        taps.first.push_back(first);
        taps.start.push_back(taps.weights.size());
        taps.count.push_back(static_cast<std::int32_t>(weights.size()));
        for (double w : weights) taps.weights.push_back(static_cast<float>(w / sum));
    }
    return taps;
}

}  // namespace

RowArray resampled(const RowArray& page, std::int32_t across, std::int32_t down) {
    const Taps columns = tapsFor(page.width(), across);
    const Taps rows = tapsFor(page.height(), down);
    // Along the rows first, into floats, then down the columns.
    std::vector<float> wide(static_cast<std::size_t>(page.height()) * static_cast<std::size_t>(across));
    for (std::int32_t y = 0; y < page.height(); ++y) {
        const Pixel* in = page[y];
        float* out = &wide[static_cast<std::size_t>(y) * static_cast<std::size_t>(across)];
        for (std::int32_t x = 0; x < across; ++x) {
            const float* w = &columns.weights[columns.start[static_cast<std::size_t>(x)]];
            const Pixel* source = in + columns.first[static_cast<std::size_t>(x)];
            float sum = 0.0f;
            for (std::int32_t k = 0; k < columns.count[static_cast<std::size_t>(x)]; ++k) sum += w[k] * source[k];
            out[x] = sum;
        }
    }
    RowArray result(down, across);
    std::vector<float> sum(static_cast<std::size_t>(across));
    for (std::int32_t y = 0; y < down; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = &rows.weights[rows.start[static_cast<std::size_t>(y)]];
        for (std::int32_t k = 0; k < rows.count[static_cast<std::size_t>(y)]; ++k) {
            const float* in =
                &wide[static_cast<std::size_t>(rows.first[static_cast<std::size_t>(y)] + k) * static_cast<std::size_t>(across)];
            for (std::int32_t x = 0; x < across; ++x) sum[static_cast<std::size_t>(x)] += w[k] * in[x];
        }
        Pixel* out = result[y];
        for (std::int32_t x = 0; x < across; ++x)
            out[x] = static_cast<Pixel>(std::clamp(std::lround(sum[static_cast<std::size_t>(x)]), 0L, 255L));
    }
    return result;
}

}  // namespace quillon
