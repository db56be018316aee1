/*
 * Owns the platform, the view and the main window, and starts the program in one of two ways: with
 * the form window, or with only a verification window when the command line asks for one. The
 * platform is needed to make the view, the view to make the frame, and the frame to attach the
 * platform's dialogs. The two options live in the stored settings and are passed to the view at
 * the start and at each change.
 */
#include "gui/QuillonApp.h"

#include <QFileInfo>
#include <QSysInfo>
#include <cstdlib>

#include "gui/AboutDialog.h"
#include "gui/FormViewWidget.h"
#include "gui/MainFrame.h"
#include "gui/VerifyWindow.h"
#include "view/QuillonView.h"

namespace quillon {

namespace {

// Who reviews at this station, unless named: the user at the machine.
std::string defaultStationName() {
    const char* user = std::getenv("USER");
    // A variable that is set but empty counts as missing. An empty USER with LOGNAME "clerk" on
    // the machine "desk" gives "clerk@desk"; with neither, it is "reviewer@desk".
    if (!user || !*user) user = std::getenv("LOGNAME");
    return std::string(user && *user ? user : "reviewer") + "@" + QSysInfo::machineHostName().toStdString();
}

}  // namespace

CQuillonApp::CQuillonApp(std::unique_ptr<QtPlatform> platform) : platform_(std::move(platform)) {}

CQuillonApp::~CQuillonApp() {
    verifyWindow_.reset();
    // There is no view if InitInstance() never ran.
    if (view_) view_->OnDestroy();
    frame_.reset();  // the window first, then the view it shows
}

void CQuillonApp::LoadStdProfileSettings(int recentFiles) {
    QSettings settings(kRegistryKey, kAppName);
    // Entries count from 1, and a missing one is skipped without ending the list: with File2
    // absent, File1 and File3 are both kept.
    for (int i = 1; i <= recentFiles; ++i) {
        const QString file = settings.value(QString("Recent File List/File%1").arg(i)).toString();
        if (!file.isEmpty()) recentFiles_ << file;
    }
}

namespace {

// Every option but AdaptiveExtraction falls to the second key, so a further option needs its own
// case here and in setOption().
const char* settingOf(CQuillonApp::Option option) {
    return option == CQuillonApp::Option::AdaptiveExtraction ? "Settings/Adaptive Extraction" : "Settings/Convolutional Recognition";
}

}  // namespace

// Reads the stored setting each time; an option never set is off.
bool CQuillonApp::option(Option option) const { return QSettings(kRegistryKey, kAppName).value(settingOf(option), false).toBool(); }

// The setting is stored even when there is no view yet; with a view, the change takes effect there
// at once.
void CQuillonApp::setOption(Option option, bool on) {
    QSettings(kRegistryKey, kAppName).setValue(settingOf(option), on);
    if (!view_) return;
    if (option == Option::AdaptiveExtraction)
        view_->useExtraction(on ? ExtractionMode::Adaptive : ExtractionMode::Classic);
    else
        view_->useRecognizer(on ? RecognizerChoice::Convolutional : RecognizerChoice::Wavelet);
}

// Returns true once a window is shown, and false when the arguments, the results or the document
// stop the start.
bool CQuillonApp::InitInstance(const QStringList& arguments) {
    LoadStdProfileSettings(kRecentFiles);
    // The view captures the working directory as its data directory.
    view_ = std::make_unique<CQuillonView>(*platform_, fieldImageCounts_);
    // Passes the stored options to the new view. It also writes them back, so an option never set
    // is stored as off.
    for (const Option each : {Option::AdaptiveExtraction, Option::ConvolutionalRecognition}) setOption(each, option(each));
    frame_ = std::make_unique<CMainFrame>(*this, *view_);
    // From here on the platform's dialogs have the main window as owner, even when only a
    // verification window is shown.
    platform_->attach(frame_.get(), frame_->viewWidget(), frame_->pageStatus());

    if (arguments.size() > 1 && arguments[1] == "--verify") {
        // --verify RESULTS, or --verify --db STORE [--station NAME]
        const bool store = arguments.size() > 2 && arguments[2] == "--db";
        const bool named = arguments.size() == 6 && arguments[4] == "--station" && !arguments[5].isEmpty();
        // The counts include the program's name. With --db, four arguments pass, as do six with a
        // non-empty station name, while five are refused. "--verify --db" alone is also refused,
        // as --db is never taken for a results file.
        if (store ? arguments.size() != 4 && !named : arguments.size() != 3) {
            platform_->messageBox(
                "--verify takes the results file to verify, or --db and the batch store to verify with, perhaps, --station and "
                "the name its reviews go under; and nothing else.");
            return false;
        }
        verifyWindow_ = store
                            ? VerifyWindow::openStore(arguments[3].toStdString(), named ? arguments[5].toStdString() : defaultStationName(),
                                                      view_->dataDir(), *platform_)
                            : VerifyWindow::open(arguments[2].toStdString(), view_->dataDir(), *platform_);
        // No window means the results or the store could not be opened, and the start fails.
        if (!verifyWindow_) return false;
        verifyWindow_->show();
        return true;
    }
    // A document named on the command line is opened; it holds nothing, but it must exist.
    if (arguments.size() > 1 && !QFileInfo(arguments[1]).isReadable()) {
        platform_->messageBox("Failed to open document.");
        return false;
    }
    if (!document_.OnNewDocument()) return false;
    frame_->viewWidget()->OnInitialUpdate();
    frame_->show();
    frame_->setWindowTitle("Brindlemark");
    return true;
}

void CQuillonApp::OnAppAbout() {
    CAboutDlg about(frame_.get());
    about.exec();
}

void CQuillonApp::OnFileNew() {
    if (document_.OnNewDocument()) frame_->viewWidget()->OnInitialUpdate();
}

}  // namespace quillon
