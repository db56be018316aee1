#pragma once

#include <cstdint>

#include "common/Geometry.h"
#include "extraction/ReferenceGeometry.h"
#include "extraction/RegistrationMark.h"

namespace quillon {

// Where a box of the reference page lies on the page, as a registration placed it: its top-left
// corner and its size.
struct BoxPlace {
    Point corner;
    Size size;
};

// Carries points of the reference page onto the (straightened) page by its located mark. A scan whose top edge
// measures more than `tolerance` pixels shorter than the reference is taken as reduced (scale
// mode: points are pulled towards the mark and sizes shrink in proportion); any other is only
// shifted.
class ReferenceMapping {
public:
    // `extraColumns` is added to the distance from the mark before scaling (3 for boxes).
    ReferenceMapping(const RegistrationMark& mark, float tolerance, std::int32_t extraColumns, const ReferenceGeometry& form = kForm0420);

    bool scaling() const { return scaling_; }
    Point map(Point reference) const;
    Size scale(Size size) const;

private:
    RegistrationMark mark_;
    Point referenceMark_;
    bool scaling_;
    std::int32_t extraColumns_;
    float fx_ = 1.0f;
    float fy_ = 1.0f;
};

}  // namespace quillon
