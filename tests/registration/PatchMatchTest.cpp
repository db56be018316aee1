// An anchor's patch matched as OpenCV's matchTemplate matches it (TM_CCOEFF_NORMED): the same
// scores, to float rounding, on a page's print, on noise, and on even paper where no patch matches.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <random>

#include "registration/PatchMatch.h"

namespace quillon {
namespace {

cv::Mat printLike(int side, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 6.0);
    cv::Mat image(side, side, CV_8U);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const bool line = (r % 29 >= 20 && r % 29 < 23) || (c % 31 >= 12 && c % 31 < 15);  // box lines
            image.at<std::uint8_t>(r, c) = cv::saturate_cast<std::uint8_t>((line ? 60.0 : 235.0) + noise(random));
        }
    return image;
}

TEST(PatchMatch, ScoresAsOpenCvDoes) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> gray(0, 255);
    cv::Mat noise(69, 69, CV_8U);
    for (int r = 0; r < noise.rows; ++r)
        for (int c = 0; c < noise.cols; ++c) noise.at<std::uint8_t>(r, c) = static_cast<std::uint8_t>(gray(random));
    const cv::Mat print = printLike(69, 1), even(69, 69, CV_8U, cv::Scalar(240));
    const cv::Mat patch = printLike(80, 2)(cv::Rect(7, 9, 49, 49)).clone();
    for (const cv::Mat& image : {print, noise, even}) {
        cv::Mat expected;
        cv::matchTemplate(image, patch, expected, cv::TM_CCOEFF_NORMED);
        const cv::Mat got = normalizedCorrelation(image, matchPatch(patch));
        ASSERT_EQ(got.size(), expected.size());
        for (int r = 0; r < got.rows; ++r)
            for (int c = 0; c < got.cols; ++c) EXPECT_NEAR(got.at<float>(r, c), expected.at<float>(r, c), 1e-4) << r << ", " << c;
    }
}

}  // namespace
}  // namespace quillon
