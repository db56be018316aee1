#pragma once

// For the registration's own sources (OpenCV on their include path).
#include <opencv2/core.hpp>
#include <vector>

namespace quillon {

// An anchor's patch of the reference page, ready to be matched: its grays less their mean, and
// the root of their sum of squares.
struct MatchPatch {
    int side = 0;
    std::vector<float> centred;  // row after row
    double norm = 0.0;
};
MatchPatch matchPatch(const cv::Mat& patch);

// How well the patch matches each place of an 8-bit `image` larger than it, as OpenCV's
// matchTemplate scores it with TM_CCOEFF_NORMED (-1 to 1; 0 where the image is even), computed
// directly: for a 49-pixel patch over a 21 x 21 search, a sum over the patch beats the Fourier
// transforms OpenCV works through, which it also repeats for the patch on every call.
cv::Mat normalizedCorrelation(const cv::Mat& image, const MatchPatch& patch);

}  // namespace quillon
