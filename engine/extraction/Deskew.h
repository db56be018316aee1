#pragma once

#include <string>

#include "extraction/RegistrationMark.h"
#include "image/RowArray.h"

namespace quillon {

// The angle in radians that brings the mark's top edge level when the page is turned by it
// (turnImage): the edge's slope from the corner to where its trace ended, negated. False, with
// the operator's `problem`, when there is no mark or the edge ends in the corner's column.
bool deskewAngle(const RegistrationMark& mark, float& angle, std::string& problem);

// Turns `image` in place by `angle` radians about its top-left pixel: the pixel at row y, column
// x moves to row y cos + x sin, column x cos - y sin (truncated). Places no pixel reaches are
// white paper.
void turnImage(RowArray& image, float angle);

}  // namespace quillon
