#pragma once

#include <cstdint>
#include <memory>

#include "extraction/InkPage.h"
#include "extraction/ReferenceMapping.h"
#include "extraction/RegistrationMark.h"
#include "image/RowArray.h"

namespace quillon {

// Copies size.height rows of size.width pixels from the page at (left, top); cells outside the
// page are white.
SharedRows copyCutOut(const InkPage& page, Point topLeft, Size size);

struct BoxCut {
    SharedRows image;
    Point predicted;  // where the mapping put the box corner
    Point corner;     // where the corner search settled (the predicted one if it found none)
    Size size;        // the box size, scaled with the page
};

// Cuts the box that lies at `reference` on the reference page.
BoxCut cutBox(const InkPage& page, const RegistrationMark& mark, Rect reference, const ReferenceGeometry& form = kForm0420);
// The same for a box a page's registration on its print placed: its corner searched around there.
BoxCut cutPlacedBox(const InkPage& page, BoxPlace place);

// A region that holds a printed line: where the line starts, and the rectangle to copy.
struct LineRegionPoints {
    Point start;
    Point topLeft;
    Point bottomRight;
    bool operator==(const LineRegionPoints&) const = default;
};

struct LineRegionCut {
    SharedRows image;
    Point start;    // the line start on the page, after the corner search
    Point topLeft;  // the copied rectangle on the page
    Size size;
    std::int32_t threshold = 0;  // the region's own threshold, which becomes the page's
};

// Cuts a line region (longLine: one whose line runs more than 500 pixels). The printed line is
// erased from the page in a nine-row band, keeping ink that reaches it from above, and the page's
// threshold is replaced by the region's own: both stay for the rest of the extraction. The region is
// cut no wider or taller than the page.
LineRegionCut cutLineRegion(InkPage& page, const RegistrationMark& mark, const LineRegionPoints& reference, bool longLine,
                            const ReferenceGeometry& form = kForm0420);
// The same for a region whose points, and size, a page's registration on its print carried onto the
// page: the line's start searched around there.
LineRegionCut cutPlacedLineRegion(InkPage& page, const LineRegionPoints& onPage, Size size, bool longLine);

}  // namespace quillon
