#pragma once

#include <cstdint>

#include "extraction/RegistrationMark.h"

namespace quillon {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct CutSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const CutSize&) const = default;
};

// Carries points of the reference page onto a scan by its located mark. A scan whose top edge
// measures more than `tolerance` pixels shorter than the reference is taken as reduced (scale
// mode: points are pulled towards the mark and sizes shrink in proportion); any other is only
// shifted.
class ReferenceMapping {
public:
    // `extraColumns` is added to the distance from the mark before scaling (3 for boxes).
    ReferenceMapping(const RegistrationMark& mark, float tolerance, std::int32_t extraColumns);

    bool scaling() const { return scaling_; }
    Point map(Point reference) const;
    CutSize scale(CutSize size) const;

private:
    RegistrationMark mark_;
    bool scaling_;
    std::int32_t extraColumns_;
    float fx_ = 1.0f;
    float fy_ = 1.0f;
};

}  // namespace quillon
