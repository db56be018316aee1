#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Geometry.h"
#include "image/RowArray.h"

namespace quillon {

// A made form prints its code as a QR code in the bottom-right corner of every page, so that a
// page says which form it is. Only a code that says it is a quillon form's counts: any other QR
// code on the page is the writer's business.

// The QR code's modules for a form code, row by row from the top, dark ones true, with no quiet
// zone around them.
std::vector<std::vector<bool>> identityModules(const std::string& code);
// Where the code is printed on a reference page of `page`'s size, its quiet zone included.
Rect identityPlace(Size page);
// The form code the page's QR code names, looked for around where forms print it; nothing when
// there is none.
std::optional<std::string> pageFormCode(const RowArray& page);

}  // namespace quillon
