#pragma once

#include <optional>
#include <string>
#include <vector>

#include "extraction/PageTransform.h"
#include "image/RowArray.h"
#include "registration/ReferencePrint.h"

namespace quillon {

// How a page was registered on its form's print, and how well.
struct PrintRegistration {
    std::optional<PageTransform> transform;  // reference page to page; nothing: the print is not on the page
    int features = 0;                        // features of the print found where the fit puts them
    int anchors = 0;                         // anchors the fit was refined at
    int anchorsFound = 0;                    // of them, those whose print was found near where the fit put it
    double residualMillimetres = 0.0;        // the root mean square distance of the found anchors from the fit
    std::vector<PagePoint> found;            // where the anchors found lie on the page
    std::string problem;                     // why the print is not on the page, in the operator's words
};

// Registers `page` (at the reference resolution) on `print`: features matched between the two
// reduced prints and a plane transform fitted to them robustly, then refined at every anchor on the
// page itself. Nothing, with the problem why, when too few features match, the fit turns or scales
// the page beyond any scanner's or photo's, or the print is not found at most anchors.
PrintRegistration registerOnPrint(const ReferencePrint& print, const RowArray& page);
// The refinement alone, from a transform found otherwise (a registration mark's).
PrintRegistration refineOnPrint(const ReferencePrint& print, const RowArray& page, const PageTransform& start);

}  // namespace quillon
