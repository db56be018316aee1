/*
 * Checks, one stage at a time, the steps that turn a gray character image into 32 x 32 binary
 * features. The ink box is cut out and resampled to a 64 x 64 grid, a wavelet step gathers the
 * low-pass values in the grid's first quadrant, and the result is stretched to gray levels and
 * thresholded. Images and grids are made in the code, so each expected number can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "NoticeLog.h"
#include "PageDrawing.h"
#include "recognition/WaveletFeatures.h"

namespace quillon {
namespace {

std::optional<CharacterGrid> normalize(RowArray& image, test::NoticeLog& platform) {
    return normalizeCharacter(image.rows(), image.width(), image.height(), platform);
}

// The exact quotients 8 * 40 / 64 = 5, 24 * 40 / 64 = 15 and 32 * 6 / 64 = 3 are each expected one
// lower: the single-precision result falls just under the whole number and is truncated. Integer
// arithmetic would fail these cases. Lengths of 64 and 256 come out exact, as 63 * 256 / 64 = 252.
TEST(NormalizeCharacter, ScalesInSinglePrecision) {
    struct Case {
        int output, length, expected;
    };
    for (const Case& c : std::vector<Case>{{8, 40, 4}, {24, 40, 14}, {32, 6, 2}, {63, 256, 252}, {63, 64, 63}, {5, 1, 0}})
        EXPECT_EQ(resampleIndex(c.output, c.length), c.expected) << c.output << " of " << c.length;
}

TEST(NormalizeCharacter, AnInkBoxOf64IsCopiedUnchanged) {
    RowArray image = test::blankPage(70, 70);
    std::mt19937 random(3);
    for (int y = 3; y < 67; ++y)
        for (int x = 2; x < 66; ++x) image[y][x] = static_cast<Pixel>(random() % 256);
    // The random pixels may be too light to count as ink at the edges. Two opposite black corners
    // fix the box at columns 2 to 65 and rows 3 to 66, exactly 64 each way, so every output index
    // maps to itself.
    image[3][2] = image[66][65] = 0;  // the ink box corners
    test::NoticeLog platform;
    const auto grid = normalize(image, platform);
    ASSERT_TRUE(grid);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) ASSERT_EQ((*grid)[i * 64 + j], image[3 + i][2 + j]);
    EXPECT_TRUE(platform.messages().empty());
}

TEST(NormalizeCharacter, InkIs175OrDarker) {
    RowArray image = test::blankPage(20, 20);
    // The page is 176 throughout. Were that ink, the box would be the whole page and the first
    // cell 176.
    test::fillRect(image, 0, 0, 20, 20, 176);
    image[2][3] = 175;
    image[5][9] = 175;
    test::NoticeLog platform;
    const auto grid = normalize(image, platform);
    ASSERT_TRUE(grid);
    EXPECT_EQ((*grid)[0], 175.0f);             // the box starts at row 2, column 3
    EXPECT_EQ((*grid)[63 * 64 + 63], 175.0f);  // and ends at row 5, column 9
    EXPECT_TRUE(platform.messages().empty());
}

// A box one row high brings the notice but still gives a grid; only a page without ink gives none.
// The last diagnostic shows the starting values, 10000 for the minima and 0 for the maxima, which
// tells it from a pixel at the origin.
TEST(NormalizeCharacter, DegenerateInkBoxes) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 2>> ink;  // x, y
        bool grid;
        const char* diagnostic;
    };
    const std::vector<Case> cases = {
        {"a horizontal stroke", {{3, 4}, {4, 4}, {9, 4}}, true, "maxRow->4  ,minRow ->4 ,MAxCol ->9  ,MinCol->3 \n"},
        {"one pixel at the origin", {{0, 0}}, true, "maxRow->0  ,minRow ->0 ,MAxCol ->0  ,MinCol->0 \n"},
        {"no ink at all", {}, false, "maxRow->0  ,minRow ->10000 ,MAxCol ->0  ,MinCol->10000 \n"},
    };
    for (const Case& c : cases) {
        RowArray image = test::blankPage(12, 12);
        for (const auto& [x, y] : c.ink) image[y][x] = static_cast<Pixel>(10 + x);
        test::NoticeLog platform;
        const auto grid = normalize(image, platform);
        EXPECT_EQ(platform.messages(), std::vector<std::string>{"Error In Max Col/Row"}) << c.what;
        EXPECT_EQ(platform.diagnosticText(), c.diagnostic) << c.what;
        ASSERT_EQ(grid.has_value(), c.grid) << c.what;
        if (!grid) continue;
        for (int i = 1; i < 64; ++i)  // every row repeats the single source row
            for (int j = 0; j < 64; ++j) ASSERT_EQ((*grid)[i * 64 + j], (*grid)[j]) << c.what;
    }
}

TEST(NormalizeCharacter, InkBoxesBeyond256AreScaledToo) {
    RowArray image = test::blankPage(300, 10);
    test::fillRect(image, 0, 0, 10, 300, 0);
    // This pixel is ink but is never sampled: 63 * 300 / 64 = 295.3, so the last output row reads
    // row 295, which is 0.
    image[299][9] = 100;
    test::NoticeLog platform;
    const auto grid = normalize(image, platform);
    ASSERT_TRUE(grid);
    EXPECT_EQ((*grid)[63 * 64 + 63], 0.0f);  // output row 63 takes source row 295
}

TEST(Wavelet, FilterSelection) {
    std::ostringstream diagnostics;
    const auto four = pwtset(4, diagnostics);
    ASSERT_TRUE(four);
    // The high-pass taps sum to zero, which is why a constant vector leaves no detail in the next
    // test.
    const std::vector<float> g = {-0.1294095225512604f, -0.2241438680420134f, 0.8365163037378079f, -0.4829629131445341f};
    EXPECT_EQ(four->g, g);
    EXPECT_EQ(four->offset, -2);
    EXPECT_EQ(pwtset(12, diagnostics)->offset, -6);
    EXPECT_EQ(pwtset(20, diagnostics)->offset, -10);
    EXPECT_EQ(pwtset(20, diagnostics)->g[0], -0.000013264203f);
    EXPECT_FALSE(pwtset(6, diagnostics));
    // The stream is shared by all the calls above, so this also shows that 4, 12 and 20 wrote
    // nothing.
    EXPECT_EQ(diagnostics.str(), "unimplemented value 6 in pwtset");
}

TEST(Wavelet, StepsOnConstantAndShortVectors) {
    std::ostringstream ignored;
    const WaveletFilter filter = *pwtset(4, ignored);
    std::vector<float> x(8, 3.0f);
    waveletStep(x.data(), 8, filter);
    // The first half holds the smoothed values, 3 times the square root of 2, and the second half
    // the details. Vectors shorter than the four taps stay as they are.
    for (int m = 0; m < 4; ++m) {
        EXPECT_NEAR(x[m], 3.0f * 1.4142135f, 1e-5f);
        EXPECT_NEAR(x[4 + m], 0.0f, 1e-6f);
    }
    for (int n : {2, 3}) {
        std::vector<float> shortVector = {1.0f, 2.0f, 3.0f};
        waveletStep(shortVector.data(), n, filter);
        EXPECT_EQ(shortVector, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    }
}

TEST(Wavelet, OneStepEachWayReachesTheFourLowPassCorners) {
    std::ostringstream ignored;
    CharacterGrid grid{};
    grid[0] = 100.0f;
    // Going from 64 down to 32 is one step along rows and one along columns. The filter wraps
    // round the ends, so sample 0 reaches the low-pass outputs 0 and 31 in each direction.
    waveletTransform2D(grid.data(), 64, 32, *pwtset(4, ignored));
    for (int m = 0; m < 32; ++m) {
        for (int q = 0; q < 32; ++q) {
            const bool corner = (m == 0 || m == 31) && (q == 0 || q == 31);
            EXPECT_EQ(grid[m * 64 + q] != 0.0f, corner) << m << "," << q;
        }
    }
}

TEST(Wavelet, StretchShiftsByTheTruncatedMinimum) {
    struct Case {
        float minimum, maximum, value;
        int level;
    };
    // level = (value + trunc(|minimum|)) * 255 / (maximum - minimum), truncated and held to 0..255
    const std::vector<Case> cases = {
        {-37.8f, 100.0f, 10.0f, 86}, {-0.6f, 254.4f, 100.0f, 100}, {-1.0f, 254.0f, 100.0f, 101}, {2.9f, 257.9f, 100.0f, 102}};
    // The first case gives (10 + 37) * 255 / 137.8 = 86.97, so 86; adding the whole 37.8 would
    // give 88. In the last case the positive minimum 2.9 is added too, as 2: 102 * 255 / 255 =
    // 102.
    for (const Case& c : cases) {
        CharacterGrid grid;
        grid.fill(c.value);
        grid[0] = c.minimum;
        grid[1] = c.maximum;
        const std::vector<int> levels = stretchToGrayLevels(grid);
        EXPECT_EQ(levels[2], c.level) << c.minimum;
    }
}

TEST(Wavelet, ThresholdWindowFollowsTheFieldImageSize) {
    std::vector<int> levels(4096, 200);
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 20; ++c) levels[r * 64 + c] = r < 25 ? 30 : 200;
    // 20 x 50: half the window is 30, half 200; the lower level is the threshold.
    EXPECT_EQ(otsuThreshold(levels, 20, 50), 30);
    // A window of one level selects nothing.
    EXPECT_EQ(otsuThreshold(levels, 20, 20), 0);
    // A window reaching past the grid is held inside it.
    EXPECT_EQ(otsuThreshold(levels, 64, 100), 30);
    // A level equal to the threshold counts as ink. The features have 32 to a row, the levels 64,
    // so the row factor differs between the two.
    const FeatureGrid features = binarizeQuadrant(levels, 30);
    EXPECT_EQ(features[0], 1);
    EXPECT_EQ(features[20], 0);
    EXPECT_EQ(features[31 * 32 + 19], 0);  // row 31 is at level 200
}

}  // namespace
}  // namespace quillon
