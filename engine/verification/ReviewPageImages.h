#pragma once

#include <string>

#include "image/RowArray.h"
#include "records/ResultsFile.h"

namespace quillon {

// A rectangle on a page, in pixels.
struct PageArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// The part of the page a reviewer sees a field in: its boxes with a box's height above and below
// and two boxes' widths either side, within the page.
PageArea fieldSurroundings(const ReviewField& field, int pageWidth, int pageHeight);
// The same around a tick or choice field's boxes, with room for the options' labels after them.
PageArea tickSurroundings(const ReviewTick& tick, int pageWidth, int pageHeight);

// The pages of a batch as their reading saw them: brought to the reference resolution and turned
// as the reading turned them, so that the boxes of the records lie on them where they were found.
// The last page opened is kept, so moving between the fields of one page reads nothing.
class ReviewPageImages {
public:
    // The page, or nothing with `problem` saying why it cannot be shown.
    SharedRows page(const ReviewPage& page, std::string& problem);

private:
    std::string file_;
    int pageOfFile_ = 0;
    SharedRows rows_;
    std::string problem_;
};

}  // namespace quillon
