#pragma once

#include <QPainter>

#include "form/FormTemplate.h"

namespace quillon::cli {

// Draws a template's form in pixels of its reference page (300 dpi): the title, each field's
// label and boxes (or printed line), the registration mark at `mark`, and the form's code, in
// print and as a QR code. The same drawing goes to the printable PDF and to the reference page.
void paintForm(QPainter& painter, const FormTemplate& form, Point mark);

}  // namespace quillon::cli
