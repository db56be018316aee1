#include "verification/ReviewPageImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "extraction/Deskew.h"
#include "reading/PageReader.h"

namespace quillon {

namespace {

constexpr double kLargestTurn = 45.0;  // degrees

// Around the boxes that lie on the page: `across` boxes' widths either side, one box's height above
// and below.
PageArea surroundings(const std::vector<PageArea>& boxes, std::int64_t across, int pageWidth, int pageHeight) {
    // In 64 bits: a record's boxes may lie anywhere an int reaches.
    std::int64_t left = pageWidth, top = pageHeight, right = 0, bottom = 0, boxWidth = 0, boxHeight = 0;
    for (const PageArea& box : boxes) {
        if (box.width <= 0 || box.height <= 0) continue;
        left = std::min<std::int64_t>(left, box.x);
        top = std::min<std::int64_t>(top, box.y);
        right = std::max<std::int64_t>(right, std::int64_t{box.x} + box.width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{box.y} + box.height);
        boxWidth = std::max<std::int64_t>(boxWidth, box.width);
        boxHeight = std::max<std::int64_t>(boxHeight, box.height);
    }
    left = std::clamp<std::int64_t>(left - across * boxWidth, 0, pageWidth);
    right = std::clamp<std::int64_t>(right + across * boxWidth, 0, pageWidth);
    top = std::clamp<std::int64_t>(top - boxHeight, 0, pageHeight);
    bottom = std::clamp<std::int64_t>(bottom + boxHeight, 0, pageHeight);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

}  // namespace

PageArea fieldSurroundings(const ReviewField& field, int pageWidth, int pageHeight) {
    std::vector<PageArea> boxes;
    for (const ReviewBox& box : field.boxes) boxes.push_back({box.x, box.y, box.width, box.height});
    return surroundings(boxes, 2, pageWidth, pageHeight);
}

PageArea tickSurroundings(const ReviewTick& tick, int pageWidth, int pageHeight) {
    std::vector<PageArea> boxes;
    for (const ReviewTickBox& box : tick.boxes) boxes.push_back({box.x, box.y, box.width, box.height});
    return surroundings(boxes, 6, pageWidth, pageHeight);  // an option's label runs on after its box
}

SharedRows ReviewPageImages::page(const ReviewPage& page, std::string& problem) {
    if (page.pageFile.empty()) {
        problem = "the record does not say where its page file is (read the pages with --keep-images)";
        return nullptr;
    }
    if (page.pageFile != file_ || page.pageOfFile != pageOfFile_) {
        file_ = page.pageFile;
        pageOfFile_ = page.pageOfFile;
        rows_.reset();
        problem_.clear();
        std::vector<Problem> problems;
        if (const std::unique_ptr<PageSource> source = openPageSource(page.pageFile, problem_)) {
            // Prepared as the reading prepared it: a photo put square at the size the record gives.
            ReferenceGeometry geometry = kForm0420;
            if (page.size.width > 0 && page.size.height > 0) geometry.page = page.size;
            if (std::optional<ScannedPage> scanned = openScannedPage(*source, page.pageOfFile - 1, problems, geometry)) {
                rows_ = scanned->rows;
                // A reading turns a page by a few degrees at most; a record saying more is not believed.
                if (!(std::abs(page.straightenedBy.inDegrees()) <= kLargestTurn)) {
                    rows_.reset();
                    problem_ = "the record says the page was turned by " + std::to_string(page.straightenedBy.inDegrees()) + " degrees";
                } else if (!page.straightenedBy.isZero())
                    straightenImage(*rows_, page.straightenedBy);
            } else if (!problems.empty()) {
                problem_ = problems.front().message;
            }
        }
        if (!rows_ && problem_.empty()) problem_ = "the page cannot be read";
    }
    problem = problem_;
    return rows_;
}

}  // namespace quillon
