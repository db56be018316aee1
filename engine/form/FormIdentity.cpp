/*
 * Printing and reading of a form's code share one place near the page's bottom-right corner,
 * worked out from the page size alone. Going out, the prefixed code is encoded and its dark
 * modules become page rectangles centred in that place. Coming back, a wider window around the
 * same place is cut from the scan, tested for ink and handed to ZBar, and the prefix decides which
 * decoded texts count. The prefix and the place must therefore stay the same for both directions,
 * or pages already printed stop being recognised.
 */
#include "form/FormIdentity.h"

#include <zbar.h>

#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "common/TextLists.h"

namespace quillon {

namespace {

constexpr char kIdentityPrefix[] = "quillon-form:";
constexpr std::int32_t kModulePixels = 8;  // two thirds of a millimetre at 300 dpi
constexpr std::int32_t kQuietModules = 4;
constexpr std::int32_t kPlaceMargin = 120;    // from the paper's edges, as the mark keeps
constexpr std::int32_t kLargestModules = 33;  // version 4: far more than a code needs
// How far around its printed place a scan may have moved the code.
constexpr std::int32_t kSearchReach = 300;

}  // namespace

Rect identityPlace(Size page) {
    // The place has one size whatever the code's length: (33 + 2 * 4) * 8 = 328 pixels, so on a
    // 2480 x 3508 page its corner is (2032, 3060).
    const std::int32_t side = (kLargestModules + 2 * kQuietModules) * kModulePixels;
    return {{page.width - kPlaceMargin - side, page.height - kPlaceMargin - side}, {side, side}};
}

std::vector<Rect> identityPrint(const std::string& code, Size page) {
    cv::Mat encoded;
    cv::QRCodeEncoder::create()->encode(kIdentityPrefix + code, encoded);
    // The encoder leaves a white border of its own: the modules are what lies within the dark ones.
    const cv::Mat dark = encoded < 128;
    const cv::Rect inside = cv::boundingRect(dark);
    const Rect place = identityPlace(page);
    // The division rounds down so that code and quiet zone never outgrow the place: 21 modules
    // give 328 / 29 = 11 pixels each, and the 231-pixel code then starts 48 pixels in.
    const std::int32_t module = place.size.width / (inside.width + 2 * kQuietModules);
    const Point at{place.corner.x + (place.size.width - inside.width * module) / 2,
                   place.corner.y + (place.size.height - inside.height * module) / 2};
    std::vector<Rect> squares;
    for (int r = 0; r < inside.height; ++r)
        for (int c = 0; c < inside.width; ++c)
            if (dark.at<uchar>(inside.y + r, inside.x + c)) squares.push_back({{at.x + c * module, at.y + r * module}, {module, module}});
    return squares;
}

std::optional<std::string> pageFormCode(const RowArray& page, std::string& problem) {
    const Rect place = identityPlace({page.width(), page.height()});
    const std::int32_t left = std::max(place.corner.x - kSearchReach, 0), top = std::max(place.corner.y - kSearchReach, 0);
    // The window is cut off at the paper's edge: on a page 2480 wide it runs from 1732 to 2480,
    // not to 2660.
    const std::int32_t right = std::min(place.corner.x + place.size.width + kSearchReach, page.width());
    const std::int32_t bottom = std::min(place.corner.y + place.size.height + kSearchReach, page.height());
    if (right <= left || bottom <= top) return std::nullopt;
    // A blank corner, as every page of a form without a code has, is not searched.
    std::vector<unsigned char> area;
    area.reserve(static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bottom - top));
    bool inked = false;
    for (std::int32_t y = top; y < bottom; ++y) {
        const Pixel* row = page[y];
        // Rows are packed without padding, as the Y800 image expects. ZBar reads this buffer in
        // place, so it must outlive the image.
        area.insert(area.end(), row + left, row + right);
        inked = inked || std::any_of(row + left, row + right, [](Pixel p) { return p < 96; });
    }
    if (!inked) return std::nullopt;
    zbar::ImageScanner scanner;
    // Every symbology goes off before QR goes on; the other order would switch QR off again.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top), "Y800", area.data(), area.size());
    scanner.scan(image);
    std::vector<std::string> codes;
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol) {
        const std::string text = symbol->get_data();
        if (text.rfind(kIdentityPrefix, 0) != 0) continue;
        // The array's size counts its closing zero, hence the 1 taken off.
        const std::string code = text.substr(sizeof kIdentityPrefix - 1);
        // A code decoded twice counts once, so a repeat is not taken for a second form.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    if (codes.empty()) return std::nullopt;
    if (codes.size() == 1) return codes.front();
    std::vector<std::string> shown;
    for (const std::string& code : codes) shown.push_back(printableText(code));
    problem = "The page carries the codes of " + std::to_string(codes.size()) + " forms (" + joined(shown, ", ") +
              "): which form it is cannot be told";
    return std::nullopt;
}

}  // namespace quillon
