#pragma once

#include <optional>
#include <string>

#include "common/Angle.h"
#include "extraction/RegistrationMark.h"
#include "form/FormTemplate.h"
#include "image/RowArray.h"

namespace quillon {

// Learns a form made elsewhere from a blank scan of it at 300 dpi: what it is registered by (its
// registration mark where it has one, else its own print), and every group of closed boxes from 3
// to 12 mm (boxes in a row, combs of boxes sharing their sides, several rows) as a field, in
// reading order, named Field1, Field2, ... and of kind alphanumeric, for the designer to name and
// give kinds. Nothing, with `problem` saying why, when the page has no box, or neither a mark nor
// print enough to register on.
std::optional<FormTemplate> learnTemplate(RowArray& page, std::string& problem);

// The turn that brings a blank scan's rows of boxes level, as straightenImage turns a page: from the
// median slope of its rows of at least four boxes; zero when it has none. A form registered on its
// print is measured, and its pages placed, on a level blank.
Angle levellingTurn(const RowArray& page);
// Straightens a blank scan by that turn when it exceeds kSmallestTiltWorthTurning; the turn, zero
// when the page was left alone.
Angle straightenBlank(RowArray& page);

// The solid black squares of 3 to 12 mm a form prints for registration (as optical mark forms do at
// their corners), on a blank scan of it at 300 dpi, top to bottom; and the corners registration
// holds on to, each square's top-left.
std::vector<Rect> findCornerSquares(const RowArray& page);
std::vector<Point> squareCorners(const std::vector<Rect>& squares);

// The registration mark's corner on a blank scan of a form; nothing, with `problem` saying what a
// mark is, when there is none.
std::optional<RegistrationMark> findFormMark(RowArray& page, std::string& problem);
// Whether a blank scan without a mark prints enough (title, labels, rules, boxes) to register its
// filled pages on; false, with `problem` saying so and what a mark is, when it does not.
bool printsEnoughToRegisterOn(const RowArray& page, std::string& problem);

// How wide the printed lines of the template's boxes are on a scan of the form at 300 dpi, where
// the template places them on it: the median over the boxes' top lines, form 0420's width when
// no line is found.
std::int32_t measureFrameLine(const RowArray& page, const FormTemplate& form);

// A template as JSON, in the keys `readTemplate` reads.
std::string templateJson(const FormTemplate& form);

}  // namespace quillon
