#pragma once

#include "form/FormDefinition.h"
#include "reading/PageReader.h"

namespace quillon {

// Every tick and choice field of the form read from the page its mark registered: each box placed
// by the mark as a character box is, its frame found where it lies and the ink inside it judged
// against the box unmarked (its print on the reference page, what the page's empty boxes show).
// Nothing is read from a page without its mark, nor again into a reading that holds them.
void readTickFields(PreparedPage& page, const FormDefinition& form, PageReading& reading);

}  // namespace quillon
