#include "scan/SheetSearch.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "scan/RowsAsMat.h"

namespace quillon {

namespace {

// The sheet is looked for on the photo shrunk to this many pixels along its longer side: enough
// to see its edges, few enough to look at quickly; the edges are then measured on the photo itself.
constexpr int kWorkingSide = 800;
// Between the paper and its background, at least this many gray levels: less, and there is no
// sheet to tell from what it lies on.
constexpr double kLeastContrast = 40.0;
// A scan's paper reaches its border; a photo's background surrounds the sheet. A side of the
// picture is background when less than this share of its outermost pixels is paper.
constexpr double kMostPaperOnABackgroundSide = 0.5;
// A page that fills the frame shows paper all along its border, and ink on it.
constexpr double kLeastPaperOnAFilledSide = 0.9;
constexpr double kLeastInk = 0.003;
// The sheet must not run out of the photo: at most this share of its outline on the border.
constexpr double kMostOutlineOnTheBorder = 0.01;
// A sheet covers at least this share of the photo, and its outline's area this share of the
// quadrilateral its edges make (a hand over a corner takes a little).
constexpr double kSmallestSheet = 0.08;
constexpr double kLeastFilledQuadrilateral = 0.8;
// The sheet's height over its width within this fraction of the reference page's; perspective
// alone changes it by less.
constexpr double kShapeTolerance = 0.2;
// On the working picture, a sheet's edge changes the light's logarithm by more than this from one
// pixel to the next; a shadow's edge, spread over centimetres, and the grain of a table by less.
constexpr float kSharpEdge = 0.12f;
// Paper in the deepest shadow is still brighter than the table by this share of the way from the
// table's level to the split between them.
constexpr double kLowestPaperShare = 0.25;
// Things on the table that touch the sheet by a strip narrower than this are cut away from it.
constexpr int kBridge = 11;
// The photo shrunk, with its ink closed over: what is left is paper, light and background.
struct WorkingPicture {
    cv::Mat gray;        // shrunk
    cv::Mat plain;       // shrunk and closed over
    double scale = 1.0;  // photo pixels a working pixel
};

WorkingPicture workingPicture(const RowArray& photo) {
    WorkingPicture working;
    const int longer = std::max(photo.width(), photo.height());
    working.scale = std::max(1.0, double(longer) / kWorkingSide);
    const cv::Size size(std::max(1, int(std::lround(photo.width() / working.scale))),
                        std::max(1, int(std::lround(photo.height() / working.scale))));
    cv::resize(matOf(photo), working.gray, size, 0, 0, cv::INTER_AREA);
    cv::morphologyEx(working.gray, working.plain, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    cv::GaussianBlur(working.plain, working.plain, {3, 3}, 0);
    return working;
}

// Otsu's split of the closed-over picture into paper and what it lies on.
struct Levels {
    double threshold = 0, dark = 0, bright = 0;
    bool separate() const { return bright - dark >= kLeastContrast; }
};

Levels levelsOf(const cv::Mat& plain) {
    cv::Mat ignored;
    Levels levels;
    levels.threshold = cv::threshold(plain, ignored, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    double sums[2] = {0, 0}, counts[2] = {0, 0};
    for (int y = 0; y < plain.rows; ++y)
        for (const Pixel *p = plain.ptr<Pixel>(y), *end = p + plain.cols; p < end; ++p) {
            const int side = *p > levels.threshold;
            sums[side] += *p, counts[side] += 1;
        }
    levels.dark = counts[0] ? sums[0] / counts[0] : 0;
    levels.bright = counts[1] ? sums[1] / counts[1] : 255;
    return levels;
}

// The share of each side's outermost pixels above `level`, every `step`th of them: top, right,
// bottom, left.
std::array<double, 4> paperOnEachSide(const cv::Mat& picture, double level, int step = 1) {
    std::array<double, 4> share{};
    const int w = picture.cols, h = picture.rows;
    const auto shareOf = [&](auto pixelAt, int count) {
        int paper = 0, seen = 0;
        for (int i = 0; i < count; i += step, ++seen) paper += pixelAt(i) > level;
        return seen ? double(paper) / seen : 0.0;
    };
    share[0] = shareOf([&](int i) { return picture.at<Pixel>(0, i); }, w);
    share[1] = shareOf([&](int i) { return picture.at<Pixel>(i, w - 1); }, h);
    share[2] = shareOf([&](int i) { return picture.at<Pixel>(h - 1, i); }, w);
    share[3] = shareOf([&](int i) { return picture.at<Pixel>(i, 0); }, h);
    return share;
}

}  // namespace

bool paperReachesTheBorder(const RowArray& page) {
    // Otsu's split of every 8th pixel each way, and every 4th pixel of the page's own border.
    constexpr int kStep = 8;
    cv::Mat sample((page.height() + kStep - 1) / kStep, (page.width() + kStep - 1) / kStep, CV_8UC1);
    for (int y = 0; y < sample.rows; ++y) {
        const Pixel* row = page[y * kStep];
        Pixel* sampled = sample.ptr<Pixel>(y);
        for (int x = 0; x < sample.cols; ++x) sampled[x] = row[x * kStep];
    }
    cv::Mat ignored;
    const double threshold = cv::threshold(sample, ignored, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const auto sides = paperOnEachSide(matOf(page), threshold, kStep / 2);
    return std::any_of(sides.begin(), sides.end(), [](double share) { return share >= kMostPaperOnABackgroundSide; });
}

namespace {

bool backgroundAllRound(const WorkingPicture& working, const Levels& levels) {
    if (!levels.separate()) return false;
    const auto sides = paperOnEachSide(working.plain, levels.threshold);
    return std::all_of(sides.begin(), sides.end(), [](double share) { return share < kMostPaperOnABackgroundSide; });
}

// Paper all along the border, and ink on it: a page that fills the picture, as a scan does.
bool pageFillsThePicture(const WorkingPicture& working) {
    double paper = 0;
    cv::minMaxLoc(working.plain, nullptr, &paper);
    const auto sides = paperOnEachSide(working.plain, paper - kLeastContrast);
    if (!std::all_of(sides.begin(), sides.end(), [](double share) { return share >= kLeastPaperOnAFilledSide; })) return false;
    cv::Mat ink;
    cv::threshold(working.gray, ink, paper - 2 * kLeastContrast, 255, cv::THRESH_BINARY_INV);
    return cv::countNonZero(ink) >= kLeastInk * double(working.gray.total());
}

struct Line {
    cv::Point2d point, direction;  // direction of unit length
};

Line lineThrough(const std::vector<cv::Point2d>& points) {
    cv::Vec4d fitted;
    cv::fitLine(points, fitted, cv::DIST_HUBER, 0, 0.01, 0.01);
    return {{fitted[2], fitted[3]}, {fitted[0], fitted[1]}};
}

std::optional<cv::Point2d> crossing(const Line& a, const Line& b) {
    const double det = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(det) < 1e-6) return std::nullopt;
    const cv::Point2d d = b.point - a.point;
    const double t = (d.x * b.direction.y - d.y * b.direction.x) / det;
    return a.point + t * a.direction;
}

// Four corners in clockwise order (y down) from the top-left.
std::array<cv::Point2d, 4> clockwiseFromTopLeft(std::array<cv::Point2d, 4> corners) {
    const cv::Point2d centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
    std::sort(corners.begin(), corners.end(), [&](const cv::Point2d& a, const cv::Point2d& b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
    });
    // atan2 from -pi: the top-left corner comes first in a sheet turned less than 45 degrees.
    const auto topLeft =
        std::min_element(corners.begin(), corners.end(), [](const cv::Point2d& a, const cv::Point2d& b) { return a.x + a.y < b.x + b.y; });
    std::rotate(corners.begin(), topLeft, corners.end());
    return corners;
}

// The edges fitted to the sheet's outline on the working picture: each side's line through the
// outline's points near the side's middle stretch, where no corner rounds it.
std::optional<std::array<Line, 4>> outlineEdges(const std::vector<cv::Point>& outline, const std::array<cv::Point2d, 4>& rough) {
    std::array<Line, 4> edges;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2d from = rough[side], to = rough[(side + 1) % 4];
        const double length = cv::norm(to - from);
        if (length < 1) return std::nullopt;
        const cv::Point2d along = (to - from) / length;
        const double nearEnough = std::max(3.0, 0.02 * length);
        std::vector<cv::Point2d> near;
        for (const cv::Point& p : outline) {
            const cv::Point2d d = cv::Point2d(p) - from;
            const double t = d.dot(along), off = std::abs(d.x * along.y - d.y * along.x);
            if (t > 0.1 * length && t < 0.9 * length && off <= nearEnough) near.push_back(cv::Point2d(p));
        }
        edges[side] = near.size() >= 10 ? lineThrough(near) : Line{from, along};
    }
    return edges;
}

double sampleAt(const cv::Mat& image, cv::Point2d p) {
    const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
    if (x < 0 || y < 0 || x + 1 >= image.cols || y + 1 >= image.rows) return -1;
    const double fx = p.x - x, fy = p.y - y;
    const Pixel* top = image.ptr<Pixel>(y);
    const Pixel* bottom = image.ptr<Pixel>(y + 1);
    return (top[x] * (1 - fx) + top[x + 1] * fx) * (1 - fy) + (bottom[x] * (1 - fx) + bottom[x + 1] * fx) * fy;
}

// Each edge measured again on the photo itself: along the edge, the step from paper to background
// looked for across it near where the working picture put it, and a line fitted through the steps.
std::array<Line, 4> measuredEdges(const cv::Mat& photo, const std::array<Line, 4>& rough, const std::array<cv::Point2d, 4>& corners,
                                  double scale) {
    constexpr int kPlaces = 80;
    constexpr int kStepWidth = 3;  // pixels either side of the step compared
    const double reach = 2.5 * scale + 4;
    std::array<Line, 4> edges = rough;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2d from = corners[side], to = corners[(side + 1) % 4];
        const cv::Point2d along = (to - from) / cv::norm(to - from);
        const cv::Point2d outward(along.y, -along.x);  // clockwise corners: the outside is to the left
        std::vector<cv::Point2d> steps;
        for (int place = 0; place < kPlaces; ++place) {
            const cv::Point2d at = from + (to - from) * (0.08 + 0.84 * place / (kPlaces - 1));
            double best = 0, bestOffset = 0;
            std::vector<double> strength;
            for (double offset = -reach; offset <= reach; offset += 1) {
                double step = 0;
                bool inside = true;
                for (int k = 1; k <= kStepWidth && inside; ++k) {
                    const double paper = sampleAt(photo, at + (offset - k) * outward);
                    const double background = sampleAt(photo, at + (offset + k) * outward);
                    inside = paper >= 0 && background >= 0;
                    step += paper - background;
                }
                strength.push_back(inside ? step : 0);
                if (inside && step > best) best = step, bestOffset = offset;
            }
            if (best < kStepWidth * kLeastContrast / 2) continue;  // no edge here: a hand, a shadow's edge
            // The step's peak to a fraction of a pixel, from its neighbours.
            const std::size_t i = static_cast<std::size_t>(std::lround(bestOffset + reach));
            if (i > 0 && i + 1 < strength.size()) {
                const double l = strength[i - 1], c = strength[i], r = strength[i + 1], curve = l - 2 * c + r;
                if (curve < 0) bestOffset += 0.5 * (l - r) / curve;
            }
            steps.push_back(at + bestOffset * outward);
        }
        if (steps.size() >= kPlaces / 3) edges[side] = lineThrough(steps);
    }
    return edges;
}

// The paper: the region, bounded by sharp edges, that holds most of the brightest pixels. A
// sheet's edge is a sharp step in the light's ratio, a shadow's edge a soft one, so the paper in a
// shadow stays joined to the paper in the light while the table, however light, stays apart.
cv::Mat paperRegion(const WorkingPicture& working, const Levels& levels) {
    cv::Mat logLight, dx, dy, steepness;
    working.plain.convertTo(logLight, CV_32F, 1.0, 1.0);
    cv::log(logLight, logLight);
    cv::Sobel(logLight, dx, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(logLight, dy, CV_32F, 0, 1, 3, 1.0 / 8);
    cv::magnitude(dx, dy, steepness);
    cv::Mat open = (steepness < kSharpEdge) & (working.plain > levels.dark + kLowestPaperShare * (levels.threshold - levels.dark));
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(open, labels, stats, centroids, 4);
    const cv::Mat bright = working.plain > levels.threshold;
    std::vector<int> brightIn(static_cast<std::size_t>(count), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const Pixel* isBright = bright.ptr<Pixel>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (label[x] > 0 && isBright[x]) ++brightIn[static_cast<std::size_t>(label[x])];
    }
    const int sheet = int(std::max_element(brightIn.begin(), brightIn.end()) - brightIn.begin());
    cv::Mat region = labels == sheet;
    if (sheet == 0) region.setTo(0);
    // The edge's own pixels back, and thin bright bridges to things on the table cut.
    cv::dilate(region, region, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    cv::morphologyEx(region, region, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {kBridge, kBridge}));
    return region;
}

double quadrilateralArea(const std::array<cv::Point2d, 4>& q) {
    double twice = 0;
    for (int i = 0; i < 4; ++i) twice += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    return std::abs(twice) / 2;
}

// The outline of the paper region on the working picture, when it is large enough and lies
// within the picture.
std::optional<std::vector<cv::Point>> sheetOutline(const WorkingPicture& working, const Levels& levels, std::string& problem) {
    if (!levels.separate()) {
        problem = "no sheet of paper stands out from what it lies on";
        return std::nullopt;
    }
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(paperRegion(working, levels), outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    const auto largest = std::max_element(outlines.begin(), outlines.end(),
                                          [](const auto& a, const auto& b) { return cv::contourArea(a) < cv::contourArea(b); });
    if (largest == outlines.end() || cv::contourArea(*largest) < kSmallestSheet * double(working.plain.total())) {
        problem = "no sheet of paper was found on the photo";
        return std::nullopt;
    }
    const int w = working.plain.cols, h = working.plain.rows;
    const auto onBorder = std::count_if(largest->begin(), largest->end(),
                                        [&](const cv::Point& p) { return p.x <= 1 || p.y <= 1 || p.x >= w - 2 || p.y >= h - 2; });
    if (double(onBorder) > kMostOutlineOnTheBorder * double(largest->size())) {
        problem = "the sheet runs out of the photo";
        return std::nullopt;
    }
    return std::move(*largest);
}

// The four corners of the outline's hull, clockwise from the top-left: where each edge is looked for.
std::optional<std::array<cv::Point2d, 4>> roughCorners(const std::vector<cv::Point>& outline) {
    std::vector<cv::Point> hull, corners;
    cv::convexHull(outline, hull);
    const double perimeter = cv::arcLength(hull, true);
    for (double share = 0.01; share <= 0.08 && corners.size() != 4; share += 0.005)
        cv::approxPolyDP(hull, corners, share * perimeter, true);
    if (corners.size() != 4) return std::nullopt;
    std::array<cv::Point2d, 4> rough;
    for (int i = 0; i < 4; ++i) rough[i] = cv::Point2d(corners[i]);
    return clockwiseFromTopLeft(rough);
}

// Where consecutive edges cross: the corners, clockwise from the top-left.
std::optional<std::array<cv::Point2d, 4>> cornersOf(const std::array<Line, 4>& edges) {
    std::array<cv::Point2d, 4> corners;
    for (int i = 0; i < 4; ++i) {
        const std::optional<cv::Point2d> corner = crossing(edges[(i + 3) % 4], edges[i]);
        if (!corner) return std::nullopt;
        corners[i] = *corner;
    }
    return corners;
}

// Why the corners found make no whole sheet of the form's shape on the photo, if they do not, and
// what to do.
std::optional<std::string> notASheet(const std::array<cv::Point2d, 4>& corners, double outlineArea, const RowArray& photo, Size pageShape) {
    if (outlineArea < kLeastFilledQuadrilateral * quadrilateralArea(corners))
        return "the paper found on the photo is not a whole sheet" + std::string(kPhotographAgain);
    for (const cv::Point2d& corner : corners)
        if (corner.x < 0 || corner.y < 0 || corner.x > photo.width() || corner.y > photo.height())
            return "the sheet runs out of the photo" + std::string(kPhotographAgain);
    const double across = (cv::norm(corners[1] - corners[0]) + cv::norm(corners[2] - corners[3])) / 2;
    const double down = (cv::norm(corners[3] - corners[0]) + cv::norm(corners[2] - corners[1])) / 2;
    const double expected = double(pageShape.height) / pageShape.width;
    if (std::abs(down / across / expected - 1) <= kShapeTolerance) return std::nullopt;
    const std::string size = std::to_string(int(std::lround(across))) + " x " + std::to_string(int(std::lround(down))) + " pixels";
    if (std::abs(across / down / expected - 1) <= kShapeTolerance)
        return "the sheet lies on its side (" + size + "): photograph it upright, or store the photo with its orientation";
    return "the sheet found is not in the form's proportions (" + size + ")" + kPhotographAgain;
}

}  // namespace

struct SheetSearch::Working {
    WorkingPicture picture;
    Levels levels;
};

SheetSearch::SheetSearch(const RowArray& photo) : photo_(photo), working_(std::make_unique<Working>()) {
    working_->picture = workingPicture(photo);
    working_->levels = levelsOf(working_->picture.plain);
}

SheetSearch::~SheetSearch() = default;

bool SheetSearch::backgroundAllRound() const { return quillon::backgroundAllRound(working_->picture, working_->levels); }

bool SheetSearch::pageFillsThePicture() const { return quillon::pageFillsThePicture(working_->picture); }

std::optional<PhotoSheet> SheetSearch::find(Size pageShape, std::string& problem) const {
    const WorkingPicture& working = working_->picture;
    const std::optional<std::vector<cv::Point>> outline = sheetOutline(working, working_->levels, problem);
    const std::optional<std::array<cv::Point2d, 4>> rough = outline ? roughCorners(*outline) : std::nullopt;
    const std::optional<std::array<Line, 4>> edges = rough ? outlineEdges(*outline, *rough) : std::nullopt;
    std::optional<std::array<cv::Point2d, 4>> corners = edges ? cornersOf(*edges) : std::nullopt;
    if (outline && !corners) problem = "the paper found on the photo has no four straight edges";
    if (!corners) {
        problem += kPhotographAgain;
        return std::nullopt;
    }
    // Each edge measured again on the photo itself, where its step from paper to background is.
    std::array<Line, 4> onPhoto;
    for (int i = 0; i < 4; ++i) onPhoto[i] = {(*edges)[i].point * working.scale, (*edges)[i].direction};
    for (cv::Point2d& corner : *corners) corner *= working.scale;
    if (const auto measured = cornersOf(measuredEdges(matOf(photo_), onPhoto, *corners, working.scale))) corners = measured;
    if (const auto why = notASheet(*corners, cv::contourArea(*outline) * working.scale * working.scale, photo_, pageShape)) {
        problem = *why;
        return std::nullopt;
    }
    PhotoSheet sheet;
    for (int i = 0; i < 4; ++i) sheet.corners[i] = {(*corners)[i].x, (*corners)[i].y};
    sheet.turnedBy = Angle::radians(std::atan2((*corners)[1].y - (*corners)[0].y, (*corners)[1].x - (*corners)[0].x));
    sheet.photoWidth = photo_.width();
    sheet.photoHeight = photo_.height();
    return sheet;
}

}  // namespace quillon
