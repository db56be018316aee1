#pragma once

#include <QDialog>

#include "layout/FileNameDlg.h"

class QComboBox;
class QLineEdit;

namespace quillon {

// The Form Layout Customization dialog's window (template 131) over its logic: OK sets the three
// codes from what the combo boxes hold, typed or chosen; Escape or the close box leaves them.
class LayoutDialog : public QDialog {
public:
    LayoutDialog(FileNameDlg& logic, QWidget* parent);

    QLineEdit* fieldName() const { return fieldName_; }
    QComboBox* fieldType() const { return fieldType_; }
    QComboBox* script() const { return script_; }
    QComboBox* roiType() const { return roiType_; }

    void accept() override;

private:
    FileNameDlg& logic_;
    QLineEdit* fieldName_ = nullptr;
    QComboBox *fieldType_ = nullptr, *script_ = nullptr, *roiType_ = nullptr;
};

}  // namespace quillon
