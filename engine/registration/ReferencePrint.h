#pragma once

#include <memory>
#include <vector>

#include "common/Geometry.h"
#include "image/RowArray.h"

namespace quillon {

// A form's reference page as registration reads it, made once for a form and shared by every page
// and thread: its print reduced, with the features a page's print is matched by, and the anchors
// (box corners and marks on the reference page) each page's fit is refined at.
class ReferencePrint {
public:
    // `anchors` on the reference page; those the print gives nothing to match at (paper all
    // round) are left out.
    ReferencePrint(const RowArray& referencePage, const std::vector<Point>& anchors, double dotsPerInch);
    ~ReferencePrint();
    ReferencePrint(const ReferencePrint&) = delete;
    ReferencePrint& operator=(const ReferencePrint&) = delete;

    Size page() const;
    double dotsPerInch() const;
    // Features found on the reduced print; a print with too few cannot register a page.
    int features() const;
    // The anchors kept, on the reference page.
    const std::vector<Point>& anchors() const;

    struct Parts;  // OpenCV's matrices, kept out of this header
    const Parts& parts() const { return *parts_; }

private:
    std::unique_ptr<Parts> parts_;
};

}  // namespace quillon
