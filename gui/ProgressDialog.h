#pragma once

#include <QDialog>

namespace quillon {

// The modeless "Reading Image" notice shown while a page is read.
class ProgressDialog : public QDialog {
public:
    explicit ProgressDialog(QWidget* parent);
};

}  // namespace quillon
