#pragma once

#include <QMainWindow>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QPrinter;

namespace quillon {

class CQuillonApp;
class CQuillonView;
class FormViewWidget;
class VerifyWindow;

// The main window: screen-sized without a sizing border, the menu and accelerators whose actions
// carry command identifiers, the status bar, and the form view's widget in the middle.
class CMainFrame : public QMainWindow {
public:
    CMainFrame(CQuillonApp& app, CQuillonView& view);
    ~CMainFrame() override;

    // Routes a command identifier as the window system would: to the view first, then to the
    // frame and the application. False if nothing handles it.
    bool OnCommand(int commandId);

    FormViewWidget* viewWidget() const { return viewWidget_; }
    // The actions of menu 128 and accelerators 128, by the identifier they send.
    const std::multimap<int, QAction*>& commandActions() const { return actions_; }
    QLabel* statusIndicator(const QString& text) const;
    // The status bar's pane for the page of a multi-page file ("Page 1 of 3").
    QLabel* pageStatus() const { return pageStatus_; }

    // The verification window File > Verify Results... opened last, if any.
    VerifyWindow* verifyWindow() const { return verifyWindow_.get(); }

    // Prints what the view shows, one printer dot a page pixel at 300 dots an inch.
    void printView(QPrinter& printer);

protected:
    // Closing the main window ends the program, whatever browser windows are still open.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildAccelerators();
    void buildStatusBar();
    QAction* commandAction(const QString& text, int commandId);
    void print(bool preview);
    void saveEmptyDocument();
    void openDocument();
    void verifyResults();

    CQuillonApp& app_;
    CQuillonView& view_;
    FormViewWidget* viewWidget_ = nullptr;
    QLabel* pageStatus_ = nullptr;
    std::multimap<int, QAction*> actions_;
    std::map<QString, QLabel*> indicators_;
    std::unique_ptr<VerifyWindow> verifyWindow_;
};

}  // namespace quillon
