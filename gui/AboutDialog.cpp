/*
 * Builds a fixed-size About box whose labels and button are placed by hand in dialog units, so the
 * layout follows the metrics of the dialog's own font instead of fixed pixels.
 */
#include "gui/AboutDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "gui/DialogUnits.h"

namespace quillon {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Brindlemark");
    setFont(templateFont("MS Sans Serif", 8));
    // Measured after setFont(), because every coordinate below scales with this font; taken
    // earlier, the units would come from the inherited one.
    const DialogUnits units(font());
    setFixedSize(units.x(235), units.y(55));
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    icon->setGeometry(units.toPixels(11, 17, 20, 20));
    auto* name = new QLabel("Brindlemark Version 1.0", this);
    name->setGeometry(units.toPixels(40, 10, 119, 8));
    // Under the form reader's own name and number: what the program is, and its release.
    auto* release = new QLabel("quillon " QUILLON_VERSION ", a form reader", this);
    release->setGeometry(units.toPixels(40, 22, 135, 8));
    auto* copyright = new QLabel("Copyright (C) 2026 the Quillon authors", this);
    copyright->setGeometry(units.toPixels(40, 34, 135, 8));
    auto* ok = new QPushButton("OK", this);
    // As the default button it also answers Enter, which ends the dialog through accept().
    ok->setDefault(true);
    ok->setGeometry(units.toPixels(178, 7, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quillon
