#include "verification/ReviewPageImages.h"

#include <algorithm>
#include <numbers>

#include "extraction/Deskew.h"
#include "view/PageReader.h"

namespace quillon {

PageArea fieldSurroundings(const ReviewField& field, int pageWidth, int pageHeight) {
    int left = pageWidth, top = pageHeight, right = 0, bottom = 0, boxWidth = 0, boxHeight = 0;
    for (const ReviewBox& box : field.boxes) {
        if (box.width <= 0 || box.height <= 0) continue;
        left = std::min(left, box.x);
        top = std::min(top, box.y);
        right = std::max(right, box.x + box.width);
        bottom = std::max(bottom, box.y + box.height);
        boxWidth = std::max(boxWidth, box.width);
        boxHeight = std::max(boxHeight, box.height);
    }
    if (right <= left || bottom <= top) return {};
    left = std::clamp(left - 2 * boxWidth, 0, pageWidth);
    right = std::clamp(right + 2 * boxWidth, 0, pageWidth);
    top = std::clamp(top - boxHeight, 0, pageHeight);
    bottom = std::clamp(bottom + boxHeight, 0, pageHeight);
    return {left, top, right - left, bottom - top};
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
            if (std::optional<ScannedPage> scanned = openScannedPage(*source, page.pageOfFile - 1, problems)) {
                rows_ = scanned->rows;
                if (page.straightenedBy != 0.0)
                    straightenImage(*rows_, static_cast<float>(page.straightenedBy * std::numbers::pi / 180.0));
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
