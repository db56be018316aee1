/*
 * Turns menu items and shortcuts into command identifiers and sends them all through OnCommand(),
 * which offers each to the view before handling it here or in the application. The frame also runs
 * the file and print dialogs and owns the verification window opened from its menu. The actions
 * stay listed by identifier so that a command can find the item that sent it. Closing the frame
 * closes that verification window and then ends the event loop.
 */
#include "gui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <tuple>

#include "gui/Commands.h"
#include "gui/FormViewWidget.h"
#include "gui/QuillonApp.h"
#include "gui/VerifyWindow.h"
#include "view/QuillonView.h"

namespace quillon {

using namespace commands;

// The application and the view are kept by reference, so both must outlive the frame. Building the
// menu already asks the application for its options.
CMainFrame::CMainFrame(CQuillonApp& app, CQuillonView& view)
    : QMainWindow(nullptr,
                  Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      app_(app),
      view_(view) {
    setWindowTitle("Brindlemark");
    // As large as the screen, and not resizable by its border.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setFixedSize(screen->size());
    viewWidget_ = new FormViewWidget(view, this);
    setCentralWidget(viewWidget_);
    buildMenu();
    buildAccelerators();
    buildStatusBar();
}

CMainFrame::~CMainFrame() = default;

// Makes an action that sends commandId and records it, but shows it nowhere: the caller adds it to
// a menu or to the window. One identifier may have several actions, as kEditUndo has for Ctrl+Z
// and Alt+Backspace, hence the multimap.
QAction* CMainFrame::commandAction(const QString& text, int commandId) {
    auto* action = new QAction(text, this);
    action->setData(commandId);
    connect(action, &QAction::triggered, this, [this, commandId] { OnCommand(commandId); });
    actions_.emplace(commandId, action);
    return action;
}

void CMainFrame::buildMenu() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(commandAction("&Open Filled Form", kOpenFilledFormCommand));
    file->addAction(commandAction("&Verify Results...", kVerifyResultsCommand));
    file->addSeparator();
    file->addAction(commandAction("E&xit", kAppExit));
    QMenu* action = menuBar()->addMenu("&Action");
    action->addAction(commandAction("&Extract Data", kExtractDataCommand));
    action->addAction(commandAction("&View Extracted Data", kViewExtractedDataCommand));
    action->addSeparator();
    for (const auto& [text, command, option] :
         {std::tuple{"&Adaptive Extraction", kAdaptiveExtractionCommand, CQuillonApp::Option::AdaptiveExtraction},
          std::tuple{"&Convolutional Recognition", kConvolutionalRecognitionCommand, CQuillonApp::Option::ConvolutionalRecognition}}) {
        QAction* item = commandAction(text, command);
        item->setCheckable(true);
        // setChecked() does not emit triggered, so showing the stored option here does not send
        // the command.
        item->setChecked(app_.option(option));
        action->addAction(item);
    }
    menuBar()->addAction(commandAction("", kEmptyMenuItem));
}

void CMainFrame::buildAccelerators() {
    const struct {
        const char* keys;
        int command;
    } accelerators[] = {
        {"Ctrl+N", kFileNew},  {"Ctrl+O", kFileOpen},        {"Ctrl+S", kFileSave},        {"Ctrl+P", kFilePrint},
        {"Ctrl+Z", kEditUndo}, {"Alt+Backspace", kEditUndo}, {"Ctrl+X", kEditCut},         {"Shift+Del", kEditCut},
        {"Ctrl+C", kEditCopy}, {"Ctrl+Ins", kEditCopy},      {"Ctrl+V", kEditPaste},       {"Shift+Ins", kEditPaste},
        {"F6", kNextPane},     {"Shift+F6", kPrevPane},      {"PgDown", kNextPageCommand}, {"PgUp", kPreviousPageCommand},
    };
    for (const auto& accelerator : accelerators) {
        QAction* action = commandAction(QString(), accelerator.command);
        action->setShortcut(QKeySequence(accelerator.keys));
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut is live only while its action belongs to a widget. These have no text and no
        // menu item, so they are added to the frame itself.
        addAction(action);
    }
}

void CMainFrame::buildStatusBar() {
    statusBar()->showMessage("Ready");
    pageStatus_ = new QLabel(this);
    // Permanent widgets sit at the right and are not covered by temporary messages such as
    // "Ready".
    statusBar()->addPermanentWidget(pageStatus_);
    for (const char* text : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(text, this);
        indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addPermanentWidget(indicator);
        indicators_[text] = indicator;
    }
}

// Gives null for a text that has no indicator; looking up with find() adds no entry for it.
QLabel* CMainFrame::statusIndicator(const QString& text) const {
    const auto found = indicators_.find(text);
    return found == indicators_.end() ? nullptr : found->second;
}

bool CMainFrame::OnCommand(int commandId) {
    // The view comes first, so an identifier it handles never reaches the switch. True means the
    // command was taken, even if the user then cancelled the dialog it opened.
    if (view_.OnCommand(commandId)) return true;
    switch (commandId) {
        case kAppExit:
            close();
            return true;
        case kAppAbout:
            app_.OnAppAbout();
            return true;
        case kFileNew:
            app_.OnFileNew();
            return true;
        case kFileOpen:
            openDocument();
            return true;
        case kVerifyResultsCommand:
            verifyResults();
            return true;
        case kAdaptiveExtractionCommand:
        case kConvolutionalRecognitionCommand: {
            // The menu item has already changed its check mark when it sends the command.
            const bool on = actions_.find(commandId)->second->isChecked();
            app_.setOption(commandId == kAdaptiveExtractionCommand ? CQuillonApp::Option::AdaptiveExtraction
                                                                   : CQuillonApp::Option::ConvolutionalRecognition,
                           on);
            return true;
        }
        case kFileSave:
            saveEmptyDocument();
            return true;
        // Both print commands go through the print dialog.
        case kFilePrint:
        case kFilePrintDirect:
            print(false);
            return true;
        case kFilePrintPreview:
            print(true);
            return true;
        case kFilePrintSetup: {
            QPrinter printer;
            QPageSetupDialog(&printer, this).exec();
            return true;
        }
        default:
            return false;  // the edit and pane commands and the empty menu item do nothing
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (verifyWindow_) verifyWindow_->close();  // it keeps the corrections of the field in progress
    event->accept();
    // Qt by default quits when the last window closes, so other windows still open would keep the
    // program running without this call.
    QApplication::quit();
}

void CMainFrame::openDocument() {
    // The document holds nothing, so opening one reads nothing.
    QFileDialog::getOpenFileName(this);
}

// The new window is opened before the old one is closed, so cancelling the dialog or failing to
// open the results leaves the present verification window as it was.
void CMainFrame::verifyResults() {
    const std::optional<std::string> results =
        app_.platform().openFileDialog({{VerifyWindow::kResultsFilter, "*.jsonl"}, {"All Files (*.*)", "*"}});
    if (!results) return;
    std::unique_ptr<VerifyWindow> window = VerifyWindow::open(*results, view_.dataDir(), app_.platform(), this);
    if (!window) return;
    // Closed before it is replaced, because the assignment below destroys it.
    if (verifyWindow_) verifyWindow_->close();
    verifyWindow_ = std::move(window);
    verifyWindow_->show();
}

void CMainFrame::saveEmptyDocument() {
    const QString path = QFileDialog::getSaveFileName(this);
    if (path.isEmpty()) return;
    // The document holds nothing, so the file is empty.
    QFile file(path);
    // Opening is all the work: it creates the file, or empties an existing one, and the QFile
    // closes it on leaving the function.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        app_.platform().messageBox("Cannot create the file " + path.toStdString() + ": " + file.errorString().toStdString());
}

// Draws the displayed picture at the page's top left, one dot a pixel, so a picture 2550 pixels
// wide takes 8.5 inches. It serves both the preview and the real printer.
void CMainFrame::printView(QPrinter& printer) {
    // The resolution has to be set before the painter starts, since a printer does not take it
    // once painting has begun.
    printer.setResolution(300);
    QPainter painter(&printer);
    const ViewPicture shown = view_.displayedPicture();
    if (!shown.image) return;
    // The QImage wraps the view's pixels without copying them, so they must stay valid until
    // drawImage() returns. The row step is the full image's width, while the size is that of the
    // part shown; this relies on rows lying one after another in memory, a byte a pixel.
    const QImage picture(shown.image->rows()[0], shown.width, shown.height, shown.image->width(), QImage::Format_Grayscale8);
    painter.drawImage(0, 0, picture);
}

void CMainFrame::print(bool preview) {
    QPrinter printer(QPrinter::HighResolution);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        // A preview can ask for its pages again, for example after a change of paper, so each
        // request draws the view anew.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { printView(*target); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) printView(printer);
}

}  // namespace quillon
