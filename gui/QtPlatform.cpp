/*
 * Carries out what the program asks of the screen by handing each request to a Qt dialog or
 * widget. Until attach is called, paints, view refreshes and page status texts are dropped and
 * dialogs open without a parent. The main window, the status label and the notice are held in
 * QPointers, which turn null when Qt deletes the widget.
 */
#include "gui/QtPlatform.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include "gui/FormViewWidget.h"
#include "gui/ProgressDialog.h"
#include "gui/ViewImageDialog.h"

namespace quillon {

QtPlatform::QtPlatform() = default;
QtPlatform::~QtPlatform() = default;

void QtPlatform::attach(QWidget* mainWindow, FormViewWidget* viewWidget, QLabel* pageStatus) {
    mainWindow_ = mainWindow;
    viewWidget_ = viewWidget;
    pageStatus_ = pageStatus;
}

void QtPlatform::messageBox(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, "Quillon", QString::fromStdString(text), QMessageBox::Ok, mainWindow_);
    box.exec();
}

ScreenSize QtPlatform::screenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0};
    const QSize size = screen->size();
    return {size.width(), size.height()};
}

void QtPlatform::paintOnWindow(const WindowPaint& paint) {
    if (viewWidget_) viewWidget_->paintOnWindow(paint);
}

std::optional<std::string> QtPlatform::openFileDialog(const std::vector<FileFilter>& filters) {
    // Each entry names its patterns, as in "Tiff Image (*.tif)".
    QStringList entries;
    for (const FileFilter& filter : filters) entries << QString::fromStdString(filter.name);
    // Qt expects two semicolons between filters, as in "Tiff Image (*.tif);;Other (*.*)".
    // Cancelling gives an empty path, which is returned as no value.
    const QString path = QFileDialog::getOpenFileName(mainWindow_, QString(), QString(), entries.join(";;"));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

void QtPlatform::showReadingNotice(bool shown) {
    if (shown) {
        // A new notice for every Open; the earlier ones stay hidden.
        progress_ = new ProgressDialog(mainWindow_);
        progress_->show();
        // Lets the notice appear now, before control returns to the caller; leaving out user input
        // keeps a click or key from starting another command meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else if (progress_) {
        progress_->hide();
    }
}

void QtPlatform::showPageStatus(const std::string& text) {
    if (pageStatus_) pageStatus_->setText(QString::fromStdString(text));
}

void QtPlatform::invalidateView() {
    if (viewWidget_) viewWidget_->invalidate();
}

std::unique_ptr<BrowserWindow> QtPlatform::createBrowserWindow(BrowserCommands& browser) {
    // Owned by the browser and by no parent widget, so that exactly one owner deletes it.
    return std::make_unique<ViewImageDialog>(browser, nullptr);
}

}  // namespace quillon
