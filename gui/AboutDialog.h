#pragma once

#include <QDialog>

namespace quillon {

// The About box: the application's icon, its name and version, and an OK button.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent);
};

}  // namespace quillon
