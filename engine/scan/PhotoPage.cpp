#include "scan/PhotoPage.h"

#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "image/PageLimits.h"
#include "scan/RowsAsMat.h"
#include "scan/SheetSearch.h"

namespace quillon {

namespace {

// Stated resolutions below any scanner's: a camera's.
constexpr double kLowestScannerDotsPerInch = 150.0;
// The paper's gray once the light is flattened, a scanner's; ink at least this much darker.
constexpr double kPaperWhite = 230.0;
constexpr double kLeastInkContrast = 40.0;
// The blur a phone's lens adds, in pixels of the page put square, and how much of it is taken back.
constexpr double kLensBlur = 1.2;
constexpr double kSharpening = 0.7;
// The darkest share of a form's pixels that is surely ink (its print and writing cover several
// times as much), and the gray a scanner gives it.
constexpr double kInkShare = 0.004;
constexpr double kScannerBlack = 20.0;
// The light changes over centimetres, ink over millimetres: the paper's level is taken over
// blocks of this many pixels, after ink narrower than kInkBlocks blocks is closed over.
constexpr int kLightBlock = 16;
constexpr int kInkBlocks = 7;
// The edges' margin made paper after the sheet is put square, as a share of the shorter side.
constexpr double kMarginShare = 0.006;

}  // namespace

bool saysItIsAPhoto(const ScannedPage& page) {
    const auto cameraResolution = [](double dpi) { return dpi > 0 && dpi < kLowestScannerDotsPerInch; };
    return page.fromCamera || cameraResolution(page.resolution.x) || cameraResolution(page.resolution.y);
}

RowArray putSheetSquare(const RowArray& photo, const PhotoSheet& sheet, Size page) {
    cv::Point2f from[4], to[4] = {{0, 0}, {float(page.width), 0}, {float(page.width), float(page.height)}, {0, float(page.height)}};
    for (int i = 0; i < 4; ++i) from[i] = cv::Point2f(float(sheet.corners[i].x), float(sheet.corners[i].y));
    RowArray square(page.height, page.width);
    cv::Mat out = matOf(square);
    cv::warpPerspective(matOf(photo), out, cv::getPerspectiveTransform(from, to), out.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return square;
}

void flattenLight(RowArray& page) {
    cv::Mat image = matOf(page);
    const cv::Size blocks(std::max(1, page.width() / kLightBlock), std::max(1, page.height() / kLightBlock));
    cv::Mat light;
    cv::resize(image, light, blocks, 0, 0, cv::INTER_AREA);
    cv::morphologyEx(light, light, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {kInkBlocks, kInkBlocks}));
    cv::GaussianBlur(light, light, {5, 5}, 0);
    cv::resize(light, light, image.size(), 0, 0, cv::INTER_LINEAR);
    cv::divide(image, light, image, kPaperWhite);
    // A camera's lens softens every stroke more than a scanner's: sharpened back a little.
    cv::Mat soft;
    cv::GaussianBlur(image, soft, {0, 0}, kLensBlur);
    cv::addWeighted(image, 1 + kSharpening, soft, -kSharpening, 0, image);
    // A camera's black is a dark gray, softened by its lens: the ink is brought back to a
    // scanner's black, the paper kept where it is.
    std::array<double, 256> counts{};
    for (int y = 0; y < image.rows; ++y)
        for (const Pixel *p = image.ptr<Pixel>(y), *end = p + image.cols; p < end; ++p) ++counts[*p];
    double darker = 0;
    int inkLevel = 0;
    while (inkLevel < 255 && (darker += counts[std::size_t(inkLevel)]) < kInkShare * double(image.total())) ++inkLevel;
    if (inkLevel > kScannerBlack && inkLevel < kPaperWhite - kLeastInkContrast) {
        const double gain = (kPaperWhite - kScannerBlack) / (kPaperWhite - inkLevel);
        cv::Mat stretch(1, 256, CV_8U);
        for (int v = 0; v < 256; ++v) stretch.at<Pixel>(v) = cv::saturate_cast<Pixel>(kPaperWhite - (kPaperWhite - v) * gain);
        cv::LUT(image, stretch, image);
    }
    const int margin = std::max(2, int(std::lround(kMarginShare * std::min(page.width(), page.height()))));
    const Pixel white = static_cast<Pixel>(kPaperWhite);
    image.rowRange(0, std::min(margin, image.rows)).setTo(white);
    image.rowRange(std::max(0, image.rows - margin), image.rows).setTo(white);
    image.colRange(0, std::min(margin, image.cols)).setTo(white);
    image.colRange(std::max(0, image.cols - margin), image.cols).setTo(white);
}

namespace {

PhotoPreparation preparedPhoto(ScannedPage& page, Size referencePage) {
    PhotoPreparation preparation;
    if (!page.rows || page.rows->width() < 2 || page.rows->height() < 2) return preparation;
    const bool says = saysItIsAPhoto(page);
    if (!says && paperReachesTheBorder(*page.rows)) return preparation;
    const SheetSearch search(*page.rows);
    if (!search.backgroundAllRound() && (!says || search.pageFillsThePicture())) return preparation;
    preparation.sheet = search.find(referencePage, preparation.problem);
    if (!preparation.sheet) {
        // A page that does not say it is a photo and shows no sheet is read as the scan it may be.
        preparation.outcome = says ? PhotoPreparation::Outcome::NoPage : PhotoPreparation::Outcome::Scan;
        if (!says) preparation.problem.clear();
        return preparation;
    }
    if (pageSizeProblem(static_cast<std::uint64_t>(referencePage.width), static_cast<std::uint64_t>(referencePage.height))) {
        preparation.outcome = PhotoPreparation::Outcome::NoPage;
        preparation.problem = "the form's page is larger than any page read";
        return preparation;
    }
    auto square = std::make_shared<RowArray>(putSheetSquare(*page.rows, *preparation.sheet, referencePage));
    flattenLight(*square);
    page.rows = std::move(square);
    page.sheet = preparation.sheet;
    preparation.outcome = PhotoPreparation::Outcome::Photo;
    return preparation;
}

}  // namespace

PhotoPreparation preparePhoto(ScannedPage& page, Size referencePage) {
    keepOpenCvOnTheCallingThread();
    try {
        return preparedPhoto(page, referencePage);
    } catch (const cv::Exception& e) {  // a picture OpenCV cannot measure has no sheet to put square
        PhotoPreparation refused;
        if (saysItIsAPhoto(page)) {
            refused.outcome = PhotoPreparation::Outcome::NoPage;
            refused.problem = std::string("the photo cannot be measured (") + e.what() + ")" + kPhotographAgain;
        }
        return refused;
    }
}

}  // namespace quillon
