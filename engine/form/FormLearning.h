#pragma once

#include <optional>
#include <string>

#include "extraction/RegistrationMark.h"
#include "form/FormTemplate.h"
#include "image/RowArray.h"

namespace quillon {

// Learns a form made elsewhere from a blank scan of it at 300 dpi: its registration mark, and
// every group of closed boxes from 3 to 12 mm (boxes in a row, combs of boxes sharing their sides,
// several rows) as a field, in reading order, named Field1, Field2, ... and of kind alphanumeric,
// for the designer to name and give kinds. Nothing, with `problem` saying why, when the page has
// no mark or no box.
std::optional<FormTemplate> learnTemplate(RowArray& page, std::string& problem);

// The registration mark's corner on a blank scan of a form; nothing, with `problem` saying what a
// mark is, when there is none.
std::optional<RegistrationMark> findFormMark(RowArray& page, std::string& problem);

// How wide the printed lines of the template's boxes are on a scan of the form at 300 dpi, where
// the template places them on it: the median over the boxes' top lines, form 0420's width when
// no line is found.
std::int32_t measureFrameLine(const RowArray& page, const FormTemplate& form);

// A template as JSON, in the keys `readTemplate` reads.
std::string templateJson(const FormTemplate& form);

}  // namespace quillon
