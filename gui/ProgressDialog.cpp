/*
 * Builds a small fixed-size notice holding one line of text; the font must be set before the
 * dialog units are made, because size and position are computed from it.
 */
#include "gui/ProgressDialog.h"

#include <QLabel>

#include "gui/DialogUnits.h"

namespace quillon {

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
    setModal(false);
    setWindowTitle("Reading Image");
    setFont(templateFont("MS Sans Serif", 8));
    const DialogUnits units(font());
    setFixedSize(units.x(249), units.y(55));
    auto* text = new QLabel("Reading Image--Please Wait", this);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setWordWrap(false);
    text->setGeometry(units.toPixels(22, 16, 204, 22));
}

}  // namespace quillon
