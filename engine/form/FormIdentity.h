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

// Where the code is printed on a reference page of `page`'s size, its quiet zone included.
Rect identityPlace(Size page);
// The dark squares of a form code's QR code as printed on a reference page of `page`'s size: as
// large as its place allows with a quiet zone around, centred in it.
std::vector<Rect> identityPrint(const std::string& code, Size page);
// The form code the page's QR code names, looked for around where forms print it; nothing when
// there is none. Codes that name two forms or more: nothing, with `problem` naming them, since
// which of them the page is cannot be told.
std::optional<std::string> pageFormCode(const RowArray& page, std::string& problem);

}  // namespace quillon
