/*
 * Turns gray levels into the threshold below which a pixel is ink. A histogram is counted, Otsu's
 * split is searched on it, and a light result is raised towards white. Otsu's level itself belongs
 * to the dark class, yet ink must lie strictly below the threshold, so a page whose darkest gray
 * is that level can end up without ink; the reading threshold checks the histogram for this. No
 * state is kept between calls.
 */
#include "extraction/Threshold.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <limits>

namespace quillon {

// Four interleaved histograms keep successive equal pixels from waiting on the same counter.
GrayHistogram countGrayLevels(const Pixel* const* rows, std::int32_t width, std::int32_t height) {
    std::array<std::array<std::uint32_t, 256>, 4> partial{};
    GrayHistogram counts{};
    const auto fold = [&] {
        for (auto& part : partial) {
            for (int level = 0; level < 256; ++level) counts[level] += part[level];
            part.fill(0);
        }
    };
    std::uint64_t pending = 0;  // pixels in the 32-bit partial counters
    for (std::int32_t y = 0; y < height; ++y) {
        // Folding before the row that could pass the 32-bit limit means no counter wraps, even if
        // every pending pixel has the same level.
        if (pending + static_cast<std::uint64_t>(width) > std::numeric_limits<std::uint32_t>::max()) {
            fold();
            pending = 0;
        }
        pending += static_cast<std::uint64_t>(width);
        const Pixel* row = rows[y];
        std::int32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            ++partial[0][row[x]];
            ++partial[1][row[x + 1]];
            ++partial[2][row[x + 2]];
            ++partial[3][row[x + 3]];
        }
        // The last one to three columns: at width 10, columns 8 and 9.
        for (; x < width; ++x) ++partial[0][row[x]];
    }
    fold();
    return counts;
}

std::optional<std::int32_t> otsuLevel(const GrayHistogram& counts) {
    std::int64_t total = 0;
    double sum = 0.0;
    for (int t = 0; t < 256; ++t) {
        total += counts[t];
        sum += static_cast<double>(t) * static_cast<double>(counts[t]);
    }
    double best = -1.0;
    std::optional<std::int32_t> result;
    std::int64_t weightBelow = 0;
    double sumBelow = 0.0;
    for (int t = 0; t < 255; ++t) {  // 255 is never a candidate: nothing could be lighter
        weightBelow += counts[t];
        // An empty class has no mean, so both sides need pixels before the divisions below. With a
        // single level no split qualifies and the result stays empty.
        if (weightBelow == 0) continue;
        const std::int64_t weightAbove = total - weightBelow;
        if (weightAbove == 0) break;
        sumBelow += static_cast<double>(t) * static_cast<double>(counts[t]);
        const double meanBelow = sumBelow / static_cast<double>(weightBelow);
        const double meanAbove = (sum - sumBelow) / static_cast<double>(weightAbove);
        const double between =
            static_cast<double>(weightBelow) * static_cast<double>(weightAbove) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // Strictly greater keeps the smallest level: with only 0 and 255 present, every split
        // scores the same and 0 is answered.
        if (between > best) {
            best = between;
            result = t;
        }
    }
    return result;
}

std::int32_t selectThreshold(const Pixel* const* rows, std::int32_t width, std::int32_t height) {
    const GrayHistogram counts = height > 0 && width > 0 ? countGrayLevels(rows, width, height) : GrayHistogram{};
    if (std::all_of(counts.begin(), counts.end(), [](std::int64_t n) { return n == 0; })) {
        std::cerr << "NOT NORMAL thresholdValue = " << kEmptyImageThreshold << "\n";
        return kEmptyImageThreshold;
    }
    return otsuLevel(counts).value_or(1);  // an image of one gray level
}

std::int32_t openedPageThreshold(const RowArray& page) {
    return adjustPageThreshold(selectThreshold(page.rows(), page.width(), page.height()));
}

std::int32_t readingPageThreshold(const RowArray& page) {
    const GrayHistogram counts = countGrayLevels(page.rows(), page.width(), page.height());
    const std::optional<std::int32_t> level = otsuLevel(counts);
    if (!level) return openedPageThreshold(page);  // one gray level, or none
    const std::int32_t threshold = adjustPageThreshold(*level);
    // Levels 100 and 200 give level 100, which leaves nothing below it, so 101 is returned. The
    // threshold stays under 255, within the histogram.
    const bool anyDark = std::any_of(counts.begin(), counts.begin() + threshold, [](std::int64_t n) { return n > 0; });
    return anyDark ? threshold : *level + 1;
}

std::int32_t adjustPageThreshold(std::int32_t threshold) {
    if (threshold < 130) return threshold;
    // The fraction is dropped: 130 becomes 192, while 129 is left as it is.
    return static_cast<std::int32_t>(threshold + (255 - threshold) * 0.5);
}

}  // namespace quillon
