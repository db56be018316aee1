#pragma once

// What a ReferencePrint holds, for the registration's own sources (which have OpenCV on their
// include path).
#include <opencv2/core.hpp>
#include <vector>

#include "registration/PatchMatch.h"
#include "registration/ReferencePrint.h"

namespace quillon {

// Pages are matched at a quarter of the reference resolution (75 dpi at 300): a form's print and
// text still make clear features there, and finding them costs a sixteenth.
constexpr int kPrintReduction = 4;
// A page or print smaller than this each way (under half an inch at 300 dpi) has no features to
// match: it is not reduced at all.
constexpr int kSmallestPrint = 16 * kPrintReduction;
// An anchor's patch reaches this far from it on the reference page: a box corner with both its lines
// and the paper beside them at 300 dpi.
constexpr int kAnchorReach = 24;

struct ReferencePrint::Parts {
    Size page;
    double dotsPerInch = 300.0;
    std::vector<cv::KeyPoint> keyPoints;  // on the reduced print
    cv::Mat descriptors;
    std::vector<Point> anchors;
    std::vector<MatchPatch> matchPatches;  // an anchor's neighbourhood, (2 kAnchorReach + 1) square, centred on it
};

// The page reduced as prints are compared: kPrintReduction times smaller, each pixel the mean of those it covers.
cv::Mat reducedPrint(const cv::Mat& page);
// The features of a reduced print, the same way for the reference page and every page read.
void detectPrintFeatures(const cv::Mat& reduced, std::vector<cv::KeyPoint>& keyPoints, cv::Mat& descriptors);

}  // namespace quillon
