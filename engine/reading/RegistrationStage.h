#pragma once

#include <vector>

#include "reading/PageReader.h"

namespace quillon {

// The register stage (registerPage, markPlacement in PageReader.h) over several forms: a page
// without a code is read with the first of `forms` whose mark or print it carries, each tried on a
// copy of the page, what a form that does not fit said forgotten. Nothing, with a NotThisForm
// problem naming them all, when none fits.
const FormDefinition* registerAmong(PreparedPage& page, const std::vector<const FormDefinition*>& forms, PageReading& reading,
                                    ExtractionMode mode);

}  // namespace quillon
