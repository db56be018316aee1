#include "registration/PrintRegistration.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "registration/PrintParts.h"
#include "scan/RowsAsMat.h"

namespace quillon {

namespace {

constexpr int kFewestFeatures = 24;    // matched where the fit puts them: fewer may be chance
constexpr float kMatchReach = 0.15f;   // of the page's longer side: a feature lies this near its place on the print
constexpr float kMatchRatio = 0.8f;    // a match this much closer than the runner-up (Lowe's test):
                                       // a box corner like a hundred others matches nothing
constexpr double kFitTolerance = 2.0;  // reduced pixels a matched feature may lie off the fit (0.7 mm)
constexpr int kFitIterations = 4000;
constexpr double kSmallestScale = 0.8;  // a page scanned or photographed beyond these is not the form's print
constexpr double kLargestScale = 1.25;
constexpr double kLargestTurnDegrees = 10.0;
constexpr double kLargestShearDegrees = 1.0;
constexpr int kAnchorSearch = 10;             // pixels an anchor is looked for around the fit: its error and more
constexpr double kLeastCorrelation = 0.5;     // of an anchor's print with the page: below, the print is not there
constexpr double kAnchorTolerance = 1.5;      // pixels an anchor may lie off the refined fit
constexpr double kLeastFoundShare = 1.0 / 3;  // of the anchors found, or the page is not the form: a
                                              // felt pen's strokes across a corner hide it
constexpr int kFewestAnchorsFound = 3;
constexpr double kLargestResidualMillimetres = 0.5;

using Matrix = PageTransform::Matrix;

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return c;
}

Matrix matrixOf(const cv::Mat& m) {
    Matrix h{0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < m.rows * m.cols; ++i) h[i] = m.at<double>(i / m.cols, i % m.cols);
    return h;
}

double millimetres(double pixels, double dotsPerInch) { return pixels * 25.4 / dotsPerInch; }

// Whether a fit scales and turns the page as a scanner or a photo put square can, everywhere on it.
bool plausible(const PageTransform& transform, Size page, std::string& problem) {
    // A page's rows and columns stay square to each other on any scanner, and on a photo put square.
    const PagePoint middle{page.width / 2.0, page.height / 2.0};
    const PagePoint a = transform.map(middle), right = transform.map(PagePoint{middle.x + 1, middle.y}),
                    down = transform.map(PagePoint{middle.x, middle.y + 1});
    const double cosine = ((right.x - a.x) * (down.x - a.x) + (right.y - a.y) * (down.y - a.y)) /
                          (std::hypot(right.x - a.x, right.y - a.y) * std::hypot(down.x - a.x, down.y - a.y));
    if (!(std::abs(cosine) <= std::sin(kLargestShearDegrees * std::numbers::pi / 180))) {
        problem = "what matches the form's print would shear the page, as no scanner does";
        return false;
    }
    const double turn = transform.rotation(middle).inDegrees();
    if (std::abs(turn) > kLargestTurnDegrees) {
        char said[96];
        std::snprintf(said, sizeof said, "the form's print was found turned by %.1f degrees: scan the page upright", turn);
        problem = said;
        return false;
    }
    for (const PagePoint at : {PagePoint{0, 0}, PagePoint{double(page.width), 0}, PagePoint{0, double(page.height)},
                               PagePoint{double(page.width), double(page.height)}}) {
        const double sx = transform.scaleX(at), sy = transform.scaleY(at);
        if (!(sx >= kSmallestScale && sx <= kLargestScale && sy >= kSmallestScale && sy <= kLargestScale)) {
            problem = "what matches the form's print would scale the page beyond any scanner's";
            return false;
        }
    }
    return true;
}

// The offset, on the reference page, at which the page's print best matches the anchor's patch
// around where `transform` puts it; nothing when it matches nowhere near.
std::optional<cv::Point2d> anchorOffset(const cv::Mat& page, const MatchPatch& patch, Point anchor, const Matrix& transform) {
    const int reach = kAnchorReach + kAnchorSearch;
    const Matrix window = product(transform, {1, 0, double(anchor.x - reach), 0, 1, double(anchor.y - reach), 0, 0, 1});
    const cv::Mat toPage(3, 3, CV_64F, const_cast<double*>(window.data()));
    cv::Mat around;
    cv::warpPerspective(page, around, toPage, cv::Size(2 * reach + 1, 2 * reach + 1), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                        cv::BORDER_CONSTANT, cv::Scalar(255));
    const cv::Mat scores = normalizedCorrelation(around, patch);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
    if (!(best >= kLeastCorrelation)) return std::nullopt;
    // A parabola through the best score and its neighbours places the peak between pixels.
    const auto between = [](float before, float peak, float after) {
        const double bend = before - 2.0 * peak + after;
        return bend < 0 ? std::clamp(0.5 * (before - after) / bend, -0.5, 0.5) : 0.0;
    };
    double dx = at.x - kAnchorSearch, dy = at.y - kAnchorSearch;
    if (at.x > 0 && at.x < scores.cols - 1)
        dx += between(scores.at<float>(at.y, at.x - 1), scores.at<float>(at.y, at.x), scores.at<float>(at.y, at.x + 1));
    if (at.y > 0 && at.y < scores.rows - 1)
        dy += between(scores.at<float>(at.y - 1, at.x), scores.at<float>(at.y, at.x), scores.at<float>(at.y + 1, at.x));
    return cv::Point2d(dx, dy);
}

double spread(const std::vector<cv::Point2f>& points, float cv::Point2f::*axis) {
    const auto [low, high] =
        std::minmax_element(points.begin(), points.end(), [&](const cv::Point2f& a, const cv::Point2f& b) { return a.*axis < b.*axis; });
    return points.empty() ? 0.0 : (*high).*axis - (*low).*axis;
}

// ORB's descriptors: 256 bits a feature.
constexpr int kDescriptorWords = 4;
using Descriptor = std::array<std::uint64_t, kDescriptorWords>;

std::vector<Descriptor> descriptorWords(const cv::Mat& descriptors) {
    std::vector<Descriptor> words(static_cast<std::size_t>(descriptors.rows));
    for (int i = 0; i < descriptors.rows; ++i)
        std::memcpy(words[static_cast<std::size_t>(i)].data(), descriptors.ptr(i), sizeof(Descriptor));
    return words;
}

int hammingDistance(const Descriptor& a, const Descriptor& b) {
    int bits = 0;
    for (int w = 0; w < kDescriptorWords; ++w) bits += std::popcount(a[static_cast<std::size_t>(w)] ^ b[static_cast<std::size_t>(w)]);
    return bits;
}

// Each feature of the print matched with the page's nearest in descriptor among those within
// kMatchReach of its own place, when it is clearly nearer than the runner-up there: a page lies
// within a few per cent of its form's print, so a feature far away is never it, and a label
// printed twice on the form does not hide the one nearby. A grid of cells a reach wide holds the
// page's features.
void matchNearby(const std::vector<cv::KeyPoint>& printKeys, const cv::Mat& printDescriptors, const std::vector<cv::KeyPoint>& pageKeys,
                 const cv::Mat& pageDescriptors, std::vector<cv::Point2f>& from, std::vector<cv::Point2f>& to) {
    if (printDescriptors.empty() || pageDescriptors.empty() || printDescriptors.cols != int(sizeof(Descriptor)) ||
        pageDescriptors.cols != int(sizeof(Descriptor)))
        return;
    float width = 1, height = 1;
    for (const cv::KeyPoint& key : pageKeys) width = std::max(width, key.pt.x + 1), height = std::max(height, key.pt.y + 1);
    const float reach = kMatchReach * std::max(width, height);
    const int columns = static_cast<int>(width / reach) + 1, rows = static_cast<int>(height / reach) + 1;
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(columns * rows));
    const auto cellOf = [&](float v) { return static_cast<int>(std::max(0.0f, v) / reach); };
    for (std::size_t i = 0; i < pageKeys.size(); ++i)
        cells[static_cast<std::size_t>(std::min(cellOf(pageKeys[i].pt.y), rows - 1) * columns +
                                       std::min(cellOf(pageKeys[i].pt.x), columns - 1))]
            .push_back(static_cast<int>(i));
    const std::vector<Descriptor> printWords = descriptorWords(printDescriptors), pageWords = descriptorWords(pageDescriptors);
    for (std::size_t p = 0; p < printKeys.size(); ++p) {
        const cv::Point2f at = printKeys[p].pt;
        int best = -1, bestDistance = 1 << 30, runnerUp = 1 << 30;
        const int cx = cellOf(at.x), cy = cellOf(at.y);
        for (int y = std::max(0, cy - 1); y <= std::min(rows - 1, cy + 1); ++y)
            for (int x = std::max(0, cx - 1); x <= std::min(columns - 1, cx + 1); ++x)
                for (const int candidate : cells[static_cast<std::size_t>(y * columns + x)]) {
                    const cv::Point2f there = pageKeys[static_cast<std::size_t>(candidate)].pt;
                    if (std::abs(there.x - at.x) > reach || std::abs(there.y - at.y) > reach) continue;
                    const int distance = hammingDistance(printWords[p], pageWords[static_cast<std::size_t>(candidate)]);
                    if (distance < bestDistance)
                        runnerUp = bestDistance, bestDistance = distance, best = candidate;
                    else if (distance < runnerUp)
                        runnerUp = distance;
                }
        if (best < 0 || bestDistance > kMatchRatio * runnerUp) continue;
        from.push_back(at);
        to.push_back(pageKeys[static_cast<std::size_t>(best)].pt);
    }
}

// OpenCV's refusals of a picture it cannot measure become the page's problem: a page read never throws.
template <typename Registering>
PrintRegistration guarded(Registering registering) {
    try {
        return registering();
    } catch (const cv::Exception& e) {
        PrintRegistration refused;
        refused.problem = "the page's print cannot be measured (" + e.err + ")";
        return refused;
    }
}

PrintRegistration refineUnguarded(const ReferencePrint& print, const RowArray& page, const PageTransform& start) {
    const ReferencePrint::Parts& parts = print.parts();
    const cv::Mat pixels = matOf(page);
    PrintRegistration registration;
    registration.transform = start;
    registration.anchors = static_cast<int>(parts.anchors.size());
    if (parts.anchors.empty()) return registration;
    std::vector<cv::Point2f> from, to;
    for (std::size_t i = 0; i < parts.anchors.size(); ++i) {
        const Point anchor = parts.anchors[i];
        if (const std::optional<cv::Point2d> offset = anchorOffset(pixels, parts.matchPatches[i], anchor, start.matrix())) {
            from.emplace_back(float(anchor.x), float(anchor.y));
            to.emplace_back(float(anchor.x + offset->x), float(anchor.y + offset->y));
        }
    }
    // The correction on the reference page: an affine one where the anchors spread both ways, a
    // turn, scale and shift where they spread one way, else a shift.
    const double inch = parts.dotsPerInch;
    cv::Mat correction, inliers;
    if (from.size() >= 3 && spread(from, &cv::Point2f::x) >= inch && spread(from, &cv::Point2f::y) >= inch)
        correction = cv::estimateAffine2D(from, to, inliers, cv::RANSAC, kAnchorTolerance);
    else if (from.size() >= 2 && std::max(spread(from, &cv::Point2f::x), spread(from, &cv::Point2f::y)) >= inch)
        correction = cv::estimateAffinePartial2D(from, to, inliers, cv::RANSAC, kAnchorTolerance);
    if (correction.empty() && !from.empty()) {
        cv::Point2d shift;
        for (std::size_t i = 0; i < from.size(); ++i) shift += cv::Point2d(to[i] - from[i]);
        shift /= static_cast<double>(from.size());
        correction = (cv::Mat_<double>(2, 3) << 1, 0, shift.x, 0, 1, shift.y);
        inliers = cv::Mat::ones(static_cast<int>(from.size()), 1, CV_8U);
    }
    double squares = 0;
    for (std::size_t i = 0; !correction.empty() && i < from.size(); ++i) {
        if (!inliers.at<uchar>(static_cast<int>(i))) continue;
        const double x = correction.at<double>(0, 0) * from[i].x + correction.at<double>(0, 1) * from[i].y + correction.at<double>(0, 2);
        const double y = correction.at<double>(1, 0) * from[i].x + correction.at<double>(1, 1) * from[i].y + correction.at<double>(1, 2);
        squares += (x - to[i].x) * (x - to[i].x) + (y - to[i].y) * (y - to[i].y);
        ++registration.anchorsFound;
    }
    const int needed = std::max(kFewestAnchorsFound, static_cast<int>(std::ceil(kLeastFoundShare * registration.anchors)));
    if (registration.anchorsFound < std::min(needed, registration.anchors)) {
        registration.transform.reset();
        registration.problem = "the form's print is found at only " + std::to_string(registration.anchorsFound) + " of its " +
                               std::to_string(registration.anchors) + " box corners and marks where the page's print puts them";
        return registration;
    }
    registration.residualMillimetres = millimetres(std::sqrt(squares / registration.anchorsFound), inch);
    registration.transform = PageTransform(product(start.matrix(), matrixOf(correction)));
    for (std::size_t i = 0; i < from.size(); ++i)
        if (inliers.at<uchar>(static_cast<int>(i))) registration.found.push_back(start.map(PagePoint{to[i].x, to[i].y}));
    if (registration.residualMillimetres > kLargestResidualMillimetres) {
        char said[160];
        std::snprintf(said, sizeof said, "its box corners and marks lie %.2f mm from where the form prints them, beyond %.2f mm",
                      registration.residualMillimetres, kLargestResidualMillimetres);
        registration.transform.reset();
        registration.problem = said;
    }
    return registration;
}

PrintRegistration registerUnguarded(const ReferencePrint& print, const RowArray& page) {
    const ReferencePrint::Parts& parts = print.parts();
    std::vector<cv::KeyPoint> keyPoints;
    cv::Mat descriptors;
    if (page.width() >= kSmallestPrint && page.height() >= kSmallestPrint)
        detectPrintFeatures(reducedPrint(matOf(page)), keyPoints, descriptors);
    std::vector<cv::Point2f> from, to;
    matchNearby(parts.keyPoints, parts.descriptors, keyPoints, descriptors, from, to);
    // Affine fits: a scanner's shift, scale, stretch and turn, and what little perspective a photo put
    // square keeps, are affine over a page; a projective fit to a few dozen features, most of them on
    // a band of labels, bends the page where no feature holds it. A full affine fit carries a
    // feeder's stretch, but a handful of wrong matches can shear it: then a turn, a scale and a
    // shift alone, the stretch left to the refinement.
    // From the reduced prints to the pages: a reduced pixel's centre lies in the middle of the
    // pixels it covers.
    const double k = kPrintReduction, centre = (kPrintReduction - 1) / 2.0;
    const Matrix enlarge{k, 0, centre, 0, k, centre, 0, 0, 1}, reduce{1 / k, 0, -centre / k, 0, 1 / k, -centre / k, 0, 0, 1};
    int features = 0;
    std::optional<PrintRegistration> tried;  // the last fit refined, and why it failed
    std::string implausible;
    // The full fit first; the turn, scale and shift alone only where it fails.
    for (const bool full : {true, false}) {
        if (from.size() < 3) break;
        cv::Mat inliers;
        const cv::Mat fit = full ? cv::estimateAffine2D(from, to, inliers, cv::RANSAC, kFitTolerance, kFitIterations)
                                 : cv::estimateAffinePartial2D(from, to, inliers, cv::RANSAC, kFitTolerance, kFitIterations);
        const int matched = fit.empty() ? 0 : cv::countNonZero(inliers);
        features = std::max(features, matched);
        if (matched < kFewestFeatures) continue;
        const PageTransform fitted(product(product(enlarge, matrixOf(fit)), reduce));  // the fit's third row is 0 0 1
        if (!plausible(fitted, parts.page, implausible)) continue;
        tried = refineUnguarded(print, page, fitted);
        tried->features = matched;
        if (tried->transform) return *tried;
    }
    if (tried) return *tried;
    PrintRegistration refused;
    refused.features = features;
    refused.problem = !implausible.empty() ? implausible
                                           : "only " + std::to_string(features) + " features of the form's print are found on it (" +
                                                 std::to_string(kFewestFeatures) + " are needed)";
    return refused;
}

}  // namespace

PrintRegistration refineOnPrint(const ReferencePrint& print, const RowArray& page, const PageTransform& start) {
    keepOpenCvOnTheCallingThread();
    return guarded([&] { return refineUnguarded(print, page, start); });
}

PrintRegistration registerOnPrint(const ReferencePrint& print, const RowArray& page) {
    keepOpenCvOnTheCallingThread();
    return guarded([&] { return registerUnguarded(print, page); });
}

}  // namespace quillon
