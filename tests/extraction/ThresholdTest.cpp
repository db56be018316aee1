/*
 * Holds selectThreshold to answers worked out by other means: a slow Otsu search over random small
 * images, fixed expectations for degenerate ones, and a histogram search in long double for a full
 * page. The conventions come from obviousOtsu: a level equal to the threshold belongs to the dark
 * side, the first of equal scores wins, and a page of one level gives 1. The last two tests cover
 * what is built on that number, adjustPageThreshold and readingPageThreshold. Random images come
 * from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "extraction/Threshold.h"

namespace quillon {
namespace {

// A small image, a row a line, and what a threshold of it is expected to be.
struct ImageCase {
    const char* what;
    std::vector<std::vector<Pixel>> image;
    std::int32_t expected;
};

// The row pointers borrow from the image and last only for this call. The width is taken from the
// first row, so the rows must be equally long; an image without rows passes width 0 instead of
// touching image[0].
std::int32_t thresholdOf(const std::vector<std::vector<Pixel>>& image) {
    std::vector<const Pixel*> rows;
    for (const auto& row : image) rows.push_back(row.data());
    return selectThreshold(rows.data(), image.empty() ? 0 : static_cast<std::int32_t>(image[0].size()),
                           static_cast<std::int32_t>(image.size()));
}

// Otsu's criterion as written in a textbook: split the pixels at every level, score the split by
// its between-class variance, keep the first best. Deliberately slow and obvious.
std::int32_t obviousOtsu(const std::vector<Pixel>& pixels) {
    double best = -1.0;
    // Stays 1 when no level splits the pixels, which is the answer for a page of one level.
    std::int32_t result = 1;
    // Stops at 254, because at 255 no pixel could lie above.
    for (int t = 0; t < 255; ++t) {
        std::int64_t below = 0, above = 0;
        double sumBelow = 0, sumAbove = 0;
        for (Pixel p : pixels) {
            if (p <= t) {
                ++below;
                sumBelow += p;
            } else {
                ++above;
                sumAbove += p;
            }
        }
        // A side without pixels has no mean; going on would divide by zero.
        if (below == 0 || above == 0) continue;
        const double meanBelow = sumBelow / static_cast<double>(below);
        const double meanAbove = sumAbove / static_cast<double>(above);
        // Raw counts stand in for shares of the page: that scales each score by the same factor
        // and leaves the winner alone. Two pixels of 40 and two of 200 score 2 * 2 * 160 * 160 =
        // 102400.
        const double between = static_cast<double>(below) * static_cast<double>(above) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // Strictly greater, so a run of equal scores keeps its first level: with 40 and 200 each
        // split from 40 to 199 scores alike, and 40 is the result.
        if (between > best) {
            best = between;
            result = t;
        }
    }
    return result;
}

TEST(SelectThreshold, AgreesWithTheObviousOtsuOnRandomHistograms) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        // Few levels leave long empty stretches in the histogram, where splits tie. The palette
        // may repeat a level, and a single level exercises the answer 1.
        const int levels = 1 + static_cast<int>(random() % 12);
        std::vector<Pixel> palette(static_cast<std::size_t>(levels));
        for (Pixel& level : palette) level = static_cast<Pixel>(random());
        const int height = 1 + static_cast<int>(random() % 40);
        const int width = 1 + static_cast<int>(random() % 50);
        std::vector<std::vector<Pixel>> image(static_cast<std::size_t>(height), std::vector<Pixel>(static_cast<std::size_t>(width)));
        std::vector<Pixel> pixels;
        // The inner assignment puts the same draw into the image and the flat list, so both
        // searches see the same pixels.
        for (auto& row : image)
            for (Pixel& p : row) pixels.push_back(p = palette[random() % palette.size()]);
        ASSERT_EQ(thresholdOf(image), obviousOtsu(pixels)) << "round " << round;
    }
}

TEST(SelectThreshold, AnEmptyImageGives160AndSaysSo) {
    // Pairs are height first, while selectThreshold takes the width first. The row table is null,
    // so the answer must come without reading a row.
    for (const auto& [height, width] : std::vector<std::pair<int, int>>{{0, 0}, {0, 5}, {5, 0}, {-1, 3}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(selectThreshold(nullptr, width, height), 160);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "NOT NORMAL thresholdValue = 160\n");
    }
}

TEST(SelectThreshold, SpecialImages) {
    const std::vector<ImageCase> cases = {
        {"one level, black", {{0, 0}, {0, 0}}, 1},
        {"one level, mid gray", {{128, 128, 128}}, 1},
        {"one level, white", {{255}, {255}}, 1},
        {"black and white, mostly white", {{0, 255, 255, 255, 255}}, 0},
        {"black and white, mostly black", {{0, 0, 0, 0, 255}}, 0},
        {"two levels with empty bins between", {{40, 200}, {200, 40}}, 40},
        {"a one-pixel image", {{77}}, 1},
        {"a one-column image", {{10}, {10}, {250}}, 10},
    };
    for (const ImageCase& c : cases) EXPECT_EQ(thresholdOf(c.image), c.expected) << c.what;
}

TEST(SelectThreshold, OnlyTheGivenRowsAndColumnsCount) {
    const std::vector<std::vector<Pixel>> image = {{40, 200, 0}, {40, 200, 0}, {0, 0, 0}};
    std::vector<const Pixel*> rows = {image[0].data(), image[1].data(), image[2].data()};
    EXPECT_EQ(selectThreshold(rows.data(), 2, 2), 40);
}

TEST(SelectThreshold, AFullPageDoesNotOverflow) {
    // 3000 x 2200 pixels: the class weights multiply to far more than 32 bits hold.
    const int height = 3000, width = 2200;
    RowArray page(height, width);
    std::mt19937 random(7);
    std::array<std::int64_t, 256> counts{};
    // About a third of the pixels fall in 30 to 69 and the rest in 180 to 239. The histogram is
    // counted while the page is filled.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ++counts[page[y][x] = static_cast<Pixel>(random() % 3 == 0 ? 30 + random() % 40 : 180 + random() % 60)];
    // The criterion over the histogram, in long double arithmetic.
    long double best = -1;
    int expected = 1;
    for (int t = 0; t < 255; ++t) {
        long double below = 0, above = 0, sumBelow = 0, sumAbove = 0;
        for (int v = 0; v < 256; ++v) {
            (v <= t ? below : above) += counts[v];
            (v <= t ? sumBelow : sumAbove) += static_cast<long double>(v) * counts[v];
        }
        if (below == 0 || above == 0) continue;
        const long double d = sumBelow / below - sumAbove / above;
        if (below * above * d * d > best) {
            best = below * above * d * d;
            expected = t;
        }
    }
    EXPECT_EQ(selectThreshold(page.rows(), width, height), expected);
}

TEST(AdjustPageThreshold, RaisesHighThresholdsHalfwayTowardsWhite) {
    // From 130 up, half the distance to 255 is added, rounded down: 130 + 125 / 2 = 192 and 200 +
    // 55 / 2 = 227. At 254 the half is 0, and 129 is the last level left alone.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {129, 129}, {130, 192}, {150, 202}, {200, 227}, {254, 254}, {255, 255}};
    for (const auto& [threshold, adjusted] : cases) EXPECT_EQ(adjustPageThreshold(threshold), adjusted) << threshold;
}

// The batch takes a bi-level page's black as ink; any page on which the opened page's threshold
// already finds ink keeps that threshold.
TEST(ReadingPageThreshold, MakesTheDarkerOfTwoLevelsInkAndLeavesOtherPagesAlone) {
    // For the first two images selectThreshold gives 0 and 40; one more is expected here, so that
    // the darker level lies strictly below the result. The scan splits best at 90, its blur going
    // with the ink.
    const std::vector<ImageCase> cases = {
        {"black and white", {{0, 255, 255, 255, 255}}, 1},
        {"two grays with empty bins between", {{40, 200}, {200, 40}}, 41},
        {"one level", {{128, 128, 128}}, 1},
        {"a scan: ink, blur and paper", {{10, 90, 230, 235, 240, 240}}, adjustPageThreshold(90)},
    };
    for (const ImageCase& c : cases) {
        RowArray page(static_cast<std::int32_t>(c.image.size()), static_cast<std::int32_t>(c.image[0].size()));
        for (std::int32_t y = 0; y < page.height(); ++y) std::copy(c.image[y].begin(), c.image[y].end(), page[y]);
        EXPECT_EQ(readingPageThreshold(page), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace quillon
