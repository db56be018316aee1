#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/Geometry.h"
#include "image/RowArray.h"
#include "scan/PhotoSheet.h"

namespace quillon {

// What a refusal of a photo tells the operator to do.
inline constexpr char kPhotographAgain[] = ": photograph the whole sheet against a darker background";

// Whether paper reaches some side of the page's border, told from a sample of the page at once:
// a scan's does, a photo's sheet lies inside a background.
bool paperReachesTheBorder(const RowArray& page);

// The sheet of paper on a photo, looked for on the photo shrunk, its ink closed over. The photo
// must outlive the search.
class SheetSearch {
public:
    explicit SheetSearch(const RowArray& photo);
    ~SheetSearch();

    // Background along every side of the picture, with a brighter sheet inside.
    bool backgroundAllRound() const;
    // Paper along every side of the picture, and ink on it: a page that fills it, as a scan does.
    bool pageFillsThePicture() const;
    // The sheet found against its darker background: the region, bounded by sharp edges, that
    // holds most of the brightest pixels (so that a shadow, a hand over the margin or a busy table
    // moves it little), its four edges each fitted along their middle and measured again on the
    // photo itself. Nothing, with `problem` in the operator's words, when no whole sheet is on the
    // photo, or it is far from `pageShape`'s proportions.
    std::optional<PhotoSheet> find(Size pageShape, std::string& problem) const;

private:
    struct Working;
    const RowArray& photo_;
    std::unique_ptr<Working> working_;
};

}  // namespace quillon
