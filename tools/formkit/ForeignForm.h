#pragma once

#include <string>

#include "form/FormTemplate.h"

namespace quillon::formkit {

// A blank form as other software makes it, for `quillon form learn` to learn: a PDF written here by
// hand rather than by `form make`, with its own drawing conventions. Every box is a stroked
// rectangle 0.3 mm wide whose outer edge lies where the template puts the box; a comb is its row's
// outline crossed by one line at each shared side; a round bubble is a stroked circle as wide as
// the box; the registration mark is a stroked corner
// 0.4 mm wide; the labels are in the PDF's own Helvetica (which Poppler draws with whatever font
// fontconfig puts in its place, DejaVu on a bare system: printed text, never handwriting); there is
// no QR code. The template's
// `markAt` places the mark; without it the form has none. With `cornerSquares`, four solid squares
// of 6 mm, 8 mm in from the paper's corners, as optical mark sheets print them.
std::string foreignFormPdf(const FormTemplate& form, bool cornerSquares = false);

}  // namespace quillon::formkit
