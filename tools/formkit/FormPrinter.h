#pragma once

#include <string>

#include "FormLayout.h"
#include "image/RowArray.h"

namespace quillon::formkit {

constexpr Pixel kWhite = 255;

// The font printed labels are set in, where Debian installs it (fonts-dejavu-core).
std::string labelFont();

// The blank form as printed, black on white: the registration mark, measured by the locator at
// exactly the reference position and lengths, every box frame and the signature line 3 pixels
// thick, a title and the field labels.
RowArray printBlankForm(const FormLayout& layout);

// Lays ink of the given gray over the page where `coverage` (width x height, 0..1) has any,
// with the top-left corner at (left, top); parts outside the page are dropped.
void layInk(RowArray& page, const std::vector<float>& coverage, int width, int height, int left, int top, Pixel ink);

void fillRect(RowArray& page, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, Pixel value);

}  // namespace quillon::formkit
