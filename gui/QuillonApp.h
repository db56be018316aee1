#pragma once

#include <QSettings>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/QtPlatform.h"

namespace quillon {

class CMainFrame;
class CQuillonView;
class VerifyWindow;

// The document of the form reader: it holds no data, so saving writes nothing and opening reads
// nothing.
class CQuillonDoc {
public:
    bool OnNewDocument() { return true; }
};

// The application: its settings, the document, the form view and the main window.
class CQuillonApp {
public:
    // Settings live under this organisation and application name.
    static constexpr const char* kRegistryKey = "Local AppWizard-Generated Applications";
    static constexpr const char* kAppName = "Quillon";
    static constexpr int kRecentFiles = 4;

    explicit CQuillonApp(std::unique_ptr<QtPlatform> platform = std::make_unique<QtPlatform>());
    ~CQuillonApp();

    // Makes the document, the view and the main window and shows it; false when the command line
    // names a document that cannot be opened. "--verify RESULTS" shows the verification window of
    // RESULTS instead of the main window; false when it cannot be opened.
    bool InitInstance(const QStringList& arguments);

    void OnAppAbout();
    void OnFileNew();

    QtPlatform& platform() { return *platform_; }
    CQuillonView& view() { return *view_; }
    CMainFrame& mainFrame() { return *frame_; }
    // The window "--verify" opened; nothing without it.
    VerifyWindow* verifyWindow() const { return verifyWindow_.get(); }
    const QStringList& recentFiles() const { return recentFiles_; }
    // The Action menu's options: off until the operator turns them on, and remembered from one
    // session to the next. Adaptive Extraction: Extract Data uses the adaptive clean-up.
    // Convolutional Recognition: the browser's Recognize uses the convolutional models.
    enum class Option { AdaptiveExtraction, ConvolutionalRecognition };
    bool option(Option option) const;
    void setOption(Option option, bool on);

private:
    void LoadStdProfileSettings(int recentFiles);

    std::unique_ptr<QtPlatform> platform_;
    // Field images saved per record of the region list by Extract Data, read by View Extracted
    // Data: zero at start, kept for the whole program.
    std::vector<std::int32_t> fieldImageCounts_;
    CQuillonDoc document_;
    std::unique_ptr<CQuillonView> view_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<VerifyWindow> verifyWindow_;
    QStringList recentFiles_;
};

}  // namespace quillon
