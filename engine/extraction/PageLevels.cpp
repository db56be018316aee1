#include "extraction/PageLevels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "extraction/Threshold.h"

namespace quillon {

namespace {
constexpr std::int32_t kRowStep = 16;
}  // namespace

PageLevels measurePageLevels(const RowArray& page) {
    // Every sixteenth row (150,000 pixels of an A4 page at 300 dpi) tells the levels as well as
    // all of them.
    std::vector<const Pixel*> sampled;
    for (std::int32_t r = 0; r < page.height(); r += kRowStep) sampled.push_back(page[r]);
    const GrayHistogram histogram = countGrayLevels(sampled.data(), page.width(), static_cast<std::int32_t>(sampled.size()));
    // The first level of the light class; a page of one gray is all light above the middle.
    const std::int32_t split = otsuLevel(histogram).value_or(127) + 1;

    PageLevels levels;
    const auto peak = std::max_element(histogram.begin() + split, histogram.end());
    if (*peak == 0) return levels;  // no light pixels at all
    levels.paper = static_cast<std::int32_t>(peak - histogram.begin());

    std::int64_t darkPixels = 0;
    for (std::int32_t v = 0; v < split; ++v) darkPixels += histogram[static_cast<std::size_t>(v)];
    std::int64_t seen = 0;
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
