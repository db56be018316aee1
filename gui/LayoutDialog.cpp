/*
 * Shows one text field and three editable lists, and hands their texts to the dialog logic when
 * the user accepts. Only the field name is filled in from the logic at the start; the lists open
 * blank. Nothing is written back until accept() runs, so leaving the dialog another way changes
 * nothing in the logic.
 */
#include "gui/LayoutDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/DialogUnits.h"

namespace quillon {

namespace {

// An editable drop-down list whose entries are listed alphabetically, as a sorted combo box lists
// what is added to it.
template <std::size_t N>
QComboBox* sortedComboBox(QWidget* parent, const std::array<std::string_view, N>& entries) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // This policy covers only what a user types and enters; the entries added in code are put in
    // order by the sort below.
    box->setInsertPolicy(QComboBox::InsertAlphabetically);
    for (std::string_view entry : entries) box->addItem(QString::fromUtf8(entry.data(), static_cast<int>(entry.size())));
    box->model()->sort(0);
    // Adding entries to an empty combo box selects the first one. Clearing the selection and the
    // text means a list nobody touched hands over an empty text, not its first entry.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

}  // namespace

// The logic is held by reference and used again in accept(), so it must outlive the dialog.
LayoutDialog::LayoutDialog(FileNameDlg& logic, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      logic_(logic) {
    setWindowTitle("Form Layout Customization");
    setFont(templateFont("Times New Roman", 12));
    const DialogUnits units(font());
    setGeometry(units.x(662), units.y(822), units.x(158), units.y(98));
    setFixedSize(units.x(158), units.y(98));
    const auto place = [&](QWidget* control, int x, int y, int w, int h) { control->setGeometry(units.toPixels(x, y, w, h)); };
    const auto label = [&](const char* text, int x, int y, int w, int h) {
        auto* shown = new QLabel(text, this);
        shown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        place(shown, x, y, w, h);
    };

    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    place(ok, 55, 77, 49, 14);
    label("Enter Field Type:", 7, 24, 62, 12);
    fieldName_ = new QLineEdit(QString::fromStdString(logic.m_strFieldName), this);
    place(fieldName_, 80, 7, 64, 12);
    fieldType_ = sortedComboBox(this, FileNameDlg::kFieldTypeEntries);
    place(fieldType_, 80, 25, 72, 12);
    label("Enter Script Type:", 7, 42, 62, 11);
    script_ = sortedComboBox(this, FileNameDlg::kScriptEntries);
    place(script_, 80, 41, 72, 12);
    label("Enter Field Name:", 7, 7, 62, 12);
    label("Enter ROI Type:", 7, 59, 62, 12);
    roiType_ = sortedComboBox(this, FileNameDlg::kRoiTypeEntries);
    place(roiType_, 79, 59, 72, 12);
    setTabOrder(ok, fieldName_);
    setTabOrder(fieldName_, fieldType_);
    setTabOrder(fieldType_, script_);
    setTabOrder(script_, roiType_);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The order is script, ROI type, field type, name, which is not the order on screen; all four are
// texts, so a swap would compile unnoticed. The logic is updated before the dialog closes, so
// whoever waits for the dialog finds the new codes in place.
void LayoutDialog::accept() {
    logic_.OnOK(script_->currentText().toStdString(), roiType_->currentText().toStdString(), fieldType_->currentText().toStdString(),
                fieldName_->text().toStdString());
    QDialog::accept();
}

}  // namespace quillon
