#include "registration/ReferencePrint.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "registration/PrintParts.h"
#include "scan/RowsAsMat.h"

namespace quillon {

namespace {

// ORB's settings for a form's print at 75 dpi: enough features that a page with half its print
// hidden by writing still matches, on few pyramid levels (a page's scale is known within a fifth).
constexpr int kMostFeatures = 2000;
constexpr float kPyramidStep = 1.25f;
constexpr int kPyramidLevels = 3;
constexpr int kFeatureBorder = 15;
constexpr int kFeaturePatch = 15;
constexpr int kCornerContrast = 12;  // of 255: a printed line at 75 dpi is gray, not black

// A patch with less spread than this is paper, or a line's middle: nothing to place it by.
constexpr double kLeastPatchSpread = 20.0;

}  // namespace

cv::Mat reducedPrint(const cv::Mat& page) {
    cv::Mat reduced;
    cv::resize(page, reduced, cv::Size(page.cols / kPrintReduction, page.rows / kPrintReduction), 0, 0, cv::INTER_AREA);
    return reduced;
}

void detectPrintFeatures(const cv::Mat& reduced, std::vector<cv::KeyPoint>& keyPoints, cv::Mat& descriptors) {
    keepOpenCvOnTheCallingThread();
    const cv::Ptr<cv::ORB> orb = cv::ORB::create(kMostFeatures, kPyramidStep, kPyramidLevels, kFeatureBorder, 0, 2, cv::ORB::HARRIS_SCORE,
                                                 kFeaturePatch, kCornerContrast);
    orb->detectAndCompute(reduced, cv::noArray(), keyPoints, descriptors);
}

ReferencePrint::ReferencePrint(const RowArray& referencePage, const std::vector<Point>& anchors, double dotsPerInch)
    : parts_(std::make_unique<Parts>()) {
    Parts& parts = *parts_;
    parts.page = {referencePage.width(), referencePage.height()};
    parts.dotsPerInch = dotsPerInch;
    const cv::Mat page = matOf(referencePage);
    if (page.cols >= kSmallestPrint && page.rows >= kSmallestPrint)
        detectPrintFeatures(reducedPrint(page), parts.keyPoints, parts.descriptors);
    for (const Point& anchor : anchors) {
        // Anchors come from definition files, which hold any numbers: a patch must lie wholly on the page.
        if (anchor.x < kAnchorReach || anchor.y < kAnchorReach || anchor.x >= page.cols - kAnchorReach ||
            anchor.y >= page.rows - kAnchorReach)
            continue;
        const cv::Rect around(anchor.x - kAnchorReach, anchor.y - kAnchorReach, 2 * kAnchorReach + 1, 2 * kAnchorReach + 1);
        cv::Scalar mean, spread;
        cv::meanStdDev(page(around), mean, spread);
        if (spread[0] < kLeastPatchSpread) continue;
        parts.anchors.push_back(anchor);
        parts.matchPatches.push_back(matchPatch(page(around)));
    }
}

ReferencePrint::~ReferencePrint() = default;

Size ReferencePrint::page() const { return parts_->page; }
double ReferencePrint::dotsPerInch() const { return parts_->dotsPerInch; }
int ReferencePrint::features() const { return static_cast<int>(parts_->keyPoints.size()); }
const std::vector<Point>& ReferencePrint::anchors() const { return parts_->anchors; }

}  // namespace quillon
