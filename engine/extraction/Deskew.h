#pragma once

#include <optional>
#include <string>

#include "common/Angle.h"
#include "extraction/InkPage.h"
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

// The top edge's slope measured along its whole length, for straightening pages in a batch: the
// top of the printed line in every column of the edge but its ends, fitted by least squares.
// Radians, with the sign deskewAngle gives (turning by it brings the edge level); nothing when
// the edge cannot be followed. The trace end deskewAngle uses can sit a pixel or two off the
// line's top on a blurred scan, which reads a straight page as tilted by a quarter degree.
std::optional<float> measuredDeskewAngle(const InkPage& page, const RegistrationMark& mark);

// A page is turned only when it is tilted by more than this: below it, turning moves the boxes
// less than the corner search corrects, and every turn blurs a little.
constexpr Angle kSmallestTiltWorthTurning = Angle::degrees(0.2);

// Straightens `page` (seen through `threshold`, its mark located) in place when the measured tilt
// exceeds kSmallestTiltWorthTurning: a straight page stays exactly as it is. The angle it was
// turned by; zero when it was left alone.
Angle straightenIfTilted(RowArray& page, std::int32_t threshold, const RegistrationMark& mark);

// Turns `image` in place as turnImage does, but fills every pixel of the result from the nearest
// pixel it came from, so a turned page has no holes in its strokes and lines; places outside the
// page are white paper.
void straightenImage(RowArray& image, Angle angle);

}  // namespace quillon
