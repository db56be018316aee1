#pragma once

#include <QPointer>
#include <iostream>

#include "gui/ProgressDialog.h"
#include "platform/Platform.h"

class QLabel;
class QWidget;

namespace quillon {

class FormViewWidget;

// The platform on screen: message boxes, the file dialog, the reading notice and the browser's
// windows are Qt widgets owned by the main window; paints go to the form view's widget.
class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    // The main window that owns the dialogs, and the widget that shows the form view.
    void attach(QWidget* mainWindow, FormViewWidget* viewWidget, QLabel* pageStatus);

    void messageBox(const std::string& text) override;
    ScreenSize screenSize() const override;
    void paintOnWindow(const WindowPaint& paint) override;
    std::ostream& diagnostics() override { return std::cout; }
    std::optional<std::string> openFileDialog(const std::vector<FileFilter>& filters) override;
    void showPageStatus(const std::string& text) override;
    void showReadingNotice(bool shown) override;
    void invalidateView() override;
    std::unique_ptr<BrowserWindow> createBrowserWindow(BrowserCommands& browser) override;

    // The notice made by the latest Open Filled Form.
    ProgressDialog* readingNotice() const { return progress_; }

protected:
    QWidget* mainWindow() const { return mainWindow_; }

private:
    QPointer<QWidget> mainWindow_;
    FormViewWidget* viewWidget_ = nullptr;
    QPointer<QLabel> pageStatus_;
    QPointer<ProgressDialog> progress_;
};

}  // namespace quillon
