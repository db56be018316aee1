#include "extraction/PageLevels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillon {

namespace {

using Histogram = std::array<std::uint64_t, 256>;
constexpr std::int32_t kRowStep = 16;

// Otsu's level over a histogram: the first level of the light class.
std::int32_t otsuLevel(const Histogram& histogram) {
    double total = 0, weightedSum = 0;
    for (std::size_t v = 0; v < histogram.size(); ++v) {
        total += static_cast<double>(histogram[v]);
        weightedSum += static_cast<double>(v) * static_cast<double>(histogram[v]);
    }
    double darkCount = 0, darkSum = 0, bestVariance = -1;
    std::int32_t best = 128;
    for (std::size_t v = 0; v + 1 < histogram.size(); ++v) {
        darkCount += static_cast<double>(histogram[v]);
        darkSum += static_cast<double>(v) * static_cast<double>(histogram[v]);
        const double lightCount = total - darkCount;
        if (darkCount == 0 || lightCount == 0) continue;
        const double difference = darkSum / darkCount - (weightedSum - darkSum) / lightCount;
        const double variance = darkCount * lightCount * difference * difference;
        if (variance > bestVariance) bestVariance = variance, best = static_cast<std::int32_t>(v) + 1;
    }
    return best;
}

}  // namespace

PageLevels measurePageLevels(const RowArray& page) {
    // Every sixteenth row (150,000 pixels of an A4 page at 300 dpi) tells the levels as well as
    // all of them.
    Histogram histogram{};
    for (std::int32_t r = 0; r < page.height(); r += kRowStep)
        for (std::int32_t c = 0; c < page.width(); ++c) ++histogram[page[r][c]];
    const std::int32_t split = otsuLevel(histogram);

    PageLevels levels;
    const auto peak = std::max_element(histogram.begin() + split, histogram.end());
    if (*peak == 0) return levels;  // no light pixels at all
    levels.paper = static_cast<std::int32_t>(peak - histogram.begin());

    std::uint64_t darkPixels = 0;
    for (std::int32_t v = 0; v < split; ++v) darkPixels += histogram[static_cast<std::size_t>(v)];
    std::uint64_t seen = 0;
    for (std::int32_t v = 0; v < split && darkPixels > 0; ++v) {
        seen += histogram[static_cast<std::size_t>(v)];
        if (2 * seen >= darkPixels) {
            levels.print = v;
            break;
        }
    }

    // The light side of the paper peak is a half normal curve: its second moment is the variance.
    double count = 0, squares = 0;
    for (std::int32_t v = levels.paper; v < 256; ++v) {
        const double n = static_cast<double>(histogram[static_cast<std::size_t>(v)]);
        count += n;
        squares += n * (v - levels.paper) * (v - levels.paper);
    }
    levels.noise = std::max(1.0f, static_cast<float>(std::sqrt(squares / count)));
    return levels;
}

}  // namespace quillon
