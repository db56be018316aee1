#pragma once

#include <optional>
#include <string>

#include "common/Geometry.h"
#include "scan/ScannedPage.h"

namespace quillon {

// What the photo stage made of a page.
struct PhotoPreparation {
    enum class Outcome {
        Scan,    // the page is a scan (its paper reaches its border): left as it is
        Photo,   // a photo: `page` now holds the sheet put square and evenly lit
        NoPage,  // a photo on which no whole sheet could be found: `problem` says why
    };
    Outcome outcome = Outcome::Scan;
    std::optional<PhotoSheet> sheet;
    std::string problem;
};

// Whether a page says it was taken by a camera rather than scanned: its EXIF block names a camera,
// or it states a resolution below any scanner's (phones write 72 dpi).
bool saysItIsAPhoto(const ScannedPage& page);

// The sheet cut from the photo and put square at `page`'s size by a perspective transform.
RowArray putSheetSquare(const RowArray& photo, const PhotoSheet& sheet, Size page);

// Uneven light taken out: the paper brought to one white wherever the light fell off or a shadow
// lay, the lens's blur sharpened back a little, the ink brought to a scanner's black, and a thin
// margin along the page's edges, where a sliver of the table may remain, made paper.
void flattenLight(RowArray& page);

// The photo stage: a page that says it is a photo, or whose border is background all round with
// a sheet inside, has its sheet found, put square at `referencePage`'s size and evenly lit. A
// page that says it is a photo but shows no whole sheet is refused; any other page is a scan,
// left as it is.
PhotoPreparation preparePhoto(ScannedPage& page, Size referencePage);

}  // namespace quillon
