// The form reader's window under the offscreen platform: its frame, menu, accelerators and
// status bar, and the operator's whole workflow driven through the commands it sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <filesystem>
#include <fstream>

#include "RecordingQtPlatform.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "browser/ViewImage.h"
#include "gui/Commands.h"
#include "gui/FormViewWidget.h"
#include "gui/LayoutDialog.h"
#include "gui/MainFrame.h"
#include "gui/QuillonApp.h"
#include "gui/ViewImageDialog.h"
#include "view/QuillonView.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;
using test::kKit;

// The form reader started in a copy of the kit's data directory (its files, not its pages),
// whose path holds a space.
class ShellTest : public ::testing::Test {
protected:
    // The working directory must change before the app is built, because InitInstance takes the
    // directory it starts in as the data directory. The form's files are copied into scratch space
    // first, so what a test extracts lands in the copy and not beside the form.
    void SetUp() override {
        dataDir_ = scratch_.path() / "form data";
        fs::create_directory(dataDir_);
        test::copyDataFiles(formDir(), dataDir_);
        previousDir_ = fs::current_path();
        fs::current_path(dataDir_);
        auto platform = std::make_unique<test::RecordingQtPlatform>();
        // Kept before the move: the app takes ownership of the platform, and this plain pointer is
        // the fixture's way to the recorded messages and queued file choices.
        platform_ = platform.get();
        app_ = std::make_unique<CQuillonApp>(std::move(platform));
        ASSERT_TRUE(app_->InitInstance({"GUI"}));
    }
    // The app goes first, while its data directory is still the working one. The process then
    // steps out of the scratch directory before scratch_ is destroyed with the fixture.
    void TearDown() override {
        app_.reset();
        fs::current_path(previousDir_);
    }
    // SetUp runs after construction, so its call reaches a derived fixture's override, and another
    // form can be tested with the same steps.
    virtual fs::path formDir() const { return kKit; }
    CMainFrame& frame() { return app_->mainFrame(); }
    CQuillonView& view() { return app_->view(); }
    // Sends a command from its menu item or accelerator when it has one, else straight to the
    // frame's dispatch, and returns the messages it showed.
    Messages command(int id) {
        // Cleared first, so the result holds what this command showed and nothing from an earlier
        // one.
        platform_->messages.clear();
        const auto action = frame().commandActions().find(id);
        // trigger() returns nothing, so an unhandled command goes unnoticed on this path; the
        // direct dispatch reports whether it was handled and is checked. On a checkable item
        // trigger() also flips the check mark.
        if (action != frame().commandActions().end())
            action->second->trigger();
        else
            EXPECT_TRUE(frame().OnCommand(id)) << id;
        // Lets events the command has posted be delivered before the messages are read.
        QApplication::processEvents();
        return platform_->messages;
    }
    // The choice is queued before the command because the recording dialog answers at once from
    // the front of its queue; with an empty queue it answers as if cancelled. A choice that is not
    // consumed stays for the next dialog.
    Messages open(const fs::path& page) {
        platform_->fileChoices.push_back(page.string());
        return command(kOpenFilledFormCommand);
    }
    // An unchecked cast through the view's pointer: View Extracted Data must have been sent first,
    // so that the browser exists.
    ViewImageDialog& browserWindow() { return *static_cast<ViewImageDialog*>(view().m_pViewImage->window()); }
    // Works as command() does, but for the browser's buttons: old messages are dropped, and
    // click() runs the button's directly connected handlers before it returns.
    Messages click(int button) {
        platform_->messages.clear();
        browserWindow().button(button)->click();
        return platform_->messages;
    }

    // Members are destroyed in reverse order, so app_, declared last, goes before the scratch
    // directory it works in.
    test::TempDir scratch_;
    fs::path dataDir_, previousDir_;
    // Not owned. It points into the platform that app_ holds, so it must be set again whenever a
    // test replaces app_.
    test::RecordingQtPlatform* platform_ = nullptr;
    std::unique_ptr<CQuillonApp> app_;
};

TEST_F(ShellTest, TheMainWindowIsScreenSizedTitledAndReady) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(frame().windowTitle(), "Brindlemark");
    EXPECT_EQ(frame().size(), screen);
    EXPECT_EQ(frame().minimumSize(), frame().maximumSize()) << "no sizing border";
    EXPECT_EQ(frame().statusBar()->currentMessage(), "Ready");
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) EXPECT_NE(frame().statusIndicator(indicator), nullptr) << indicator;
    EXPECT_EQ(view().dataDir(), dataDir_) << "the working directory at start-up is the data directory";
}

// Flattens the menu bar into one list of strings, so that order, texts, separators and identifiers
// are compared at once. Each top entry gives its text, then an indented line per item: "&Open
// Filled Form" with data 32772 becomes "  &Open Filled Form 32772".
TEST_F(ShellTest, MenuAndAcceleratorsSendTheirIdentifiers) {
    QStringList menu;
    for (QAction* top : frame().menuBar()->actions()) {
        menu << top->text();
        if (top->menu())
            for (QAction* item : top->menu()->actions())
                menu << "  " + (item->isSeparator() ? QString("-") : item->text() + " " + item->data().toString());
        else
            menu << "  " + top->data().toString();
    }
    // The last pair, "" and "  32779", is a top entry with no text and no submenu, which carries
    // its identifier itself.
    EXPECT_EQ(menu, (QStringList{"&File", "  &Open Filled Form 32772", "  &Verify Results... 32804", "  -", "  E&xit 57665", "&Action",
                                 "  &Extract Data 32771", "  &View Extracted Data 32773", "  -", "  &Adaptive Extraction 32800",
                                 "  &Convolutional Recognition 32801", "", "  32779"}));
    // Keyed by shortcut and not by identifier, since one command may have two: Ctrl+Z and
    // Alt+Backspace both send kEditUndo, from separate actions under the same id.
    std::map<QString, int> keys;
    for (const auto& [id, action] : frame().commandActions())
        if (!action->shortcut().isEmpty()) keys[action->shortcut().toString()] = id;
    // The whole map is compared, so an accelerator added without being listed here fails as surely
    // as a missing one.
    EXPECT_EQ(keys, (std::map<QString, int>{{"Ctrl+N", commands::kFileNew},
                                            {"Ctrl+O", commands::kFileOpen},
                                            {"Ctrl+S", commands::kFileSave},
                                            {"Ctrl+P", commands::kFilePrint},
                                            {"Ctrl+Z", commands::kEditUndo},
                                            {"Alt+Backspace", commands::kEditUndo},
                                            {"Ctrl+X", commands::kEditCut},
                                            {"Shift+Del", commands::kEditCut},
                                            {"Ctrl+C", commands::kEditCopy},
                                            {"Ctrl+Ins", commands::kEditCopy},
                                            {"Ctrl+V", commands::kEditPaste},
                                            {"Shift+Ins", commands::kEditPaste},
                                            {"F6", commands::kNextPane},
                                            {"Shift+F6", commands::kPrevPane},
                                            {"PgDown", kNextPageCommand},
                                            {"PgUp", kPreviousPageCommand}}));
    // This id has an action, so command() triggers it and sees no message. Sent straight to the
    // frame, as on the next line, it is refused.
    EXPECT_EQ(command(commands::kEmptyMenuItem), Messages{});
    EXPECT_FALSE(frame().OnCommand(commands::kEmptyMenuItem)) << "nothing handles the empty item";
}

// The steps build on each other: extraction needs the opened page, the browser shows the images
// extraction wrote, and recognition reads the image the browser is on.
TEST_F(ShellTest, OpenExtractViewAndRecognise) {
    EXPECT_EQ(open(kKit / "pages" / "filled-01.tif"), Messages{});
    ASSERT_TRUE(view().m_bPageLoaded);
    ASSERT_NE(platform_->readingNotice(), nullptr);
    EXPECT_EQ(platform_->readingNotice()->windowTitle(), "Reading Image");
    EXPECT_FALSE(platform_->readingNotice()->isVisible()) << "hidden once the page is read";

    // The window shows the page, scrolled with the bars.
    FormViewWidget& widget = *frame().viewWidget();
    widget.horizontalScrollBar()->setValue(420);
    widget.verticalScrollBar()->setValue(880);
    const QImage shown = widget.grabViewport();
    // The bars scroll by single pixels: viewport pixel (5, 5) is page column 420 + 5 = 425 and row
    // 880 + 5 = 885. The rows are indexed row first, while pixel() takes x first.
    EXPECT_EQ(qGray(shown.pixel(5, 5)), (*view().m_pageRows)[885][425]);
    // The page is 3508 rows high, so at this maximum its last row sits at the bottom of the
    // viewport.
    EXPECT_EQ(widget.verticalScrollBar()->maximum(), 3508 - widget.viewport()->height()) << "the whole page can be reached";

    EXPECT_EQ(command(kExtractDataCommand), Messages{});
    EXPECT_TRUE(fs::exists(dataDir_ / "Name_0.tif"));
    EXPECT_TRUE(fs::exists(dataDir_ / "Signature_0.tif"));
    EXPECT_EQ(command(kViewExtractedDataCommand), Messages{});
    ViewImageDialog& window = browserWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Extracted Images and their Recognition");
    EXPECT_EQ(window.fieldList()->count(), 3);
    EXPECT_EQ(window.indexBox()->text(), "0");

    EXPECT_EQ(click(ViewImage::kViewImageButton), Messages{});
    EXPECT_FALSE(window.pictureFrame()->picture().isNull());
    EXPECT_EQ(click(ViewImage::kRecognizeButton), Messages{"Recognized character is :S"});
    EXPECT_EQ(click(ViewImage::kPreviousImageButton), Messages{"Index is not valid"});
    window.fieldList()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it to have the browser change field.
    emit window.fieldList()->activated(2);
    EXPECT_EQ(click(ViewImage::kViewImageButton), Messages{});
    EXPECT_EQ(click(ViewImage::kRecognizeButton), Messages{"Recognized numeral is :6"});
    // Pin is 613307, so index 0 reads 6 and five steps lead to index 5, the last digit. A sixth
    // step is refused and leaves the index there, which the 7 read afterwards confirms.
    for (int i = 0; i < 5; ++i) click(ViewImage::kNextImageButton);
    EXPECT_EQ(window.indexBox()->text(), "5");
    EXPECT_EQ(click(ViewImage::kNextImageButton), Messages{"Index is not valid"});
    EXPECT_EQ(click(ViewImage::kRecognizeButton), Messages{"Recognized numeral is :7"});  // Pin 613307

    // Runs if the variable is set, and comes after the checks, so scrolling the window here cannot
    // affect them.
    if (const char* screenshots = std::getenv("QUILLON_SCREENSHOT_DIR")) {
        widget.horizontalScrollBar()->setValue(300);
        widget.verticalScrollBar()->setValue(700);
        frame().grab().save(QString(screenshots) + "/form-reader.png");
        window.grab().save(QString(screenshots) + "/field-browser.png");
    }
}

// Off at first; when turned on, Extract Data straightens the tilted page, saves every written Pin
// box, and the choice is there in the next session; turned off, the run is classic again.

// The second sample form, made from a template, in the window as the sample form is: its page
// opened, its boxes extracted at their own size, its fields listed and read by their networks.
class OwnFormShellTest : public ShellTest {
protected:
    fs::path formDir() const override { return kKit.parent_path() / "form-0733"; }
};

// The page is turned 0.4 degrees, beyond what classic extraction reads well: adaptive extraction on.
TEST_F(OwnFormShellTest, OpenExtractViewAndRecognise) {
    // trigger() toggles, so this turns the option on only if it was off at the start.
    frame().commandActions().find(commands::kAdaptiveExtractionCommand)->second->trigger();
    EXPECT_EQ(open(formDir() / "pages" / "filled-01.tif"), Messages{});
    EXPECT_EQ(command(kExtractDataCommand), Messages{});
    EXPECT_TRUE(fs::exists(dataDir_ / "Surname_0.tif"));
    EXPECT_TRUE(fs::exists(dataDir_ / "Postcode_0.tif"));
    EXPECT_EQ(command(kViewExtractedDataCommand), Messages{});
    ViewImageDialog& window = browserWindow();
    EXPECT_EQ(window.fieldList()->count(), 6);
    // Each field read as the form's image-name file says: Surname (SMITH) as letters, Born
    // (26922975) and Postcode (ZD9 2KG) as the form made them, by either recogniser.
    const auto recognise = [&](int field) {
        // Selects the field as an operator would, shows its image, then recognises it. A single
        // message is returned as it is; any other number is returned as the printed list, so that
        // a failed match shows what was said.
        window.fieldList()->setCurrentIndex(field);
        emit window.fieldList()->activated(field);
        EXPECT_EQ(click(ViewImage::kViewImageButton), Messages{});
        const Messages said = click(ViewImage::kRecognizeButton);
        return said.size() == 1 ? said[0] : ::testing::PrintToString(said);
    };
    // The first recogniser is held to the kind of answer, character or numeral, and not to the
    // symbol read. The convolutional one below must also read the first symbol of each field: S, 2
    // and Z.
    EXPECT_THAT(recognise(0), ::testing::StartsWith("Recognized character is :"));
    EXPECT_THAT(recognise(2), ::testing::StartsWith("Recognized numeral is :"));
    frame().commandActions().find(commands::kConvolutionalRecognitionCommand)->second->trigger();
    EXPECT_THAT(recognise(0), ::testing::StartsWith("Recognized character is :S (confidence"));
    EXPECT_THAT(recognise(2), ::testing::StartsWith("Recognized numeral is :2 (confidence"));
    EXPECT_THAT(recognise(5), ::testing::StartsWith("Recognized character is :Z (confidence")) << "an alphanumeric field";
}

TEST_F(ShellTest, AdaptiveExtractionIsAnOptionRememberedAcrossSessions) {
    // The action belongs to the current main window and dies with it, so it is looked up again
    // after the restart below.
    QAction* item = frame().commandActions().find(commands::kAdaptiveExtractionCommand)->second;
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(view().extraction(), ExtractionMode::Classic);

    item->trigger();
    EXPECT_EQ(view().extraction(), ExtractionMode::Adaptive);
    open(kKit / "pages" / "filled-05.tif");  // tilted by more than a degree
    EXPECT_EQ(command(kExtractDataCommand), Messages{});
    EXPECT_EQ(view().lastReading().extraction, ExtractionMode::Adaptive);
    EXPECT_FALSE(view().lastReading().straightenedBy.isZero()) << "the tilted page is straightened first";
    // The mark is located afresh on the page now shown. Its arm's end may differ in height from
    // the mark by at most one pixel.
    view().locateMark();
    EXPECT_LE(std::abs(view().mark().armEndY - view().mark().y), 1) << "and shown level";
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(fs::exists(dataDir_ / ("Pin_" + std::to_string(i) + ".tif"))) << i;

    // Ends the first session before the second begins. The working directory is unchanged, so the
    // new app starts on the same data directory.
    app_.reset();
    auto platform = std::make_unique<test::RecordingQtPlatform>();
    platform_ = platform.get();
    app_ = std::make_unique<CQuillonApp>(std::move(platform));
    ASSERT_TRUE(app_->InitInstance({"GUI"}));
    item = frame().commandActions().find(commands::kAdaptiveExtractionCommand)->second;
    EXPECT_TRUE(item->isChecked()) << "remembered";
    EXPECT_EQ(view().extraction(), ExtractionMode::Adaptive);
    // Off again, which also leaves the option as this test found it.
    item->trigger();
    EXPECT_EQ(view().extraction(), ExtractionMode::Classic);
    EXPECT_FALSE(app_->option(CQuillonApp::Option::AdaptiveExtraction));
}

// With Convolutional Recognition on, the browser reads the shown image with the field's model and
// says how sure it is; off, it answers as ever.
TEST_F(ShellTest, ConvolutionalRecognitionIsAnOptionOfTheBrowser) {
    QAction* item = frame().commandActions().find(commands::kConvolutionalRecognitionCommand)->second;
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_EQ(view().recognizer(), RecognizerChoice::Convolutional);

    open(kKit / "pages" / "filled-01.tif");
    EXPECT_EQ(command(kExtractDataCommand), Messages{});
    EXPECT_EQ(command(kViewExtractedDataCommand), Messages{});
    ViewImageDialog& window = browserWindow();
    window.fieldList()->setCurrentIndex(2);
    emit window.fieldList()->activated(2);
    EXPECT_EQ(click(ViewImage::kViewImageButton), Messages{});
    const Messages said = click(ViewImage::kRecognizeButton);
    ASSERT_EQ(said.size(), 1u);
    // rfind from position 0 can match only at the start, so this is a prefix test. The confidence
    // varies with the model, but it must print as a value beginning "0.".
    EXPECT_EQ(said[0].rfind("Recognized numeral is :6 (confidence 0.", 0), 0u) << said[0];  // Pin 613307

    item->trigger();  // off again: the open browser answers as ever
    EXPECT_EQ(click(ViewImage::kRecognizeButton), Messages{"Recognized numeral is :6"});
}

TEST_F(ShellTest, DeskewLevelsATiltedPageAndZoomHalvesIt) {
    open(kKit / "pages" / "filled-05.tif");
    EXPECT_EQ(command(kDeskewCommand), Messages{});
    view().locateMark();
    EXPECT_LE(std::abs(view().mark().armEndY - view().mark().y), 1);

    command(kZoomOutCommand);
    command(kZoomOutCommand);
    // Each step out halves the page: 2480 x 3508 becomes 1240 x 1754, then 620 x 877. One step in
    // returns to level 1 and 1240 x 1754.
    EXPECT_EQ(view().m_zoomWidth, 620);
    EXPECT_EQ(view().m_zoomHeight, 877);
    command(kZoomInCommand);
    EXPECT_EQ(view().m_zoomLevel, 1);
    EXPECT_EQ(view().m_zoomWidth, 1240);
    EXPECT_EQ(view().m_zoomHeight, 1754);
    EXPECT_TRUE(fs::exists(dataDir_ / "experiment.tif"));
    const QImage shown = frame().viewWidget()->grabViewport();
    // Compared with the zoomed rows and not the page's; nothing has been scrolled, so viewport and
    // image coordinates agree.
    EXPECT_EQ(qGray(shown.pixel(10, 10)), (*view().m_zoomRows)[10][10]);
}

TEST_F(ShellTest, PrintsWhatTheViewShowsToAPdf) {
    open(kKit / "pages" / "filled-02.tif");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const fs::path pdf = scratch_.path() / "page.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    frame().printView(printer);
    std::ifstream file(pdf, std::ios::binary);
    // Starts as five zero bytes, so a file that is missing or too short cannot pass for a PDF.
    std::string head(5, '\0');
    file.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    // The size shows that the page's picture went into the file, where the header alone would also
    // fit an empty page.
    EXPECT_GT(fs::file_size(pdf), 10000u);
}

// The codes are read through free functions, so they outlive a single accept() and carry over from
// one step of this test to the next.
TEST(LayoutDialogWindowTest, ListsItsEntriesSortedAndSetsTheCodesOnOk) {
    FileNameDlg logic;
    LayoutDialog dialog(logic, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Form Layout Customization");
    const auto entries = [](const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    };
    EXPECT_EQ(entries(dialog.fieldType()), (QStringList{"Alphabetic", "Alphanumeric", "Numeric"}));
    EXPECT_EQ(entries(dialog.script()), (QStringList{"Bengali", "Devnagari", "English"}));
    EXPECT_EQ(entries(dialog.roiType()), (QStringList{"Dotted", "Frame", "Line"}));

    dialog.accept();  // nothing chosen or typed
    // With nothing chosen, OK still sets the codes, each to 2.
    EXPECT_EQ(GetScriptCode(), 2);
    EXPECT_EQ(GetRoiTypeCode(), 2);
    EXPECT_EQ(GetFieldTypeCode(), 2);

    // Written in lower case, yet it must give English's code 0. Codes do not follow list
    // positions: Line and Numeric are both at index 2, but their codes are 1 and 0.
    dialog.script()->setCurrentText("english");
    dialog.roiType()->setCurrentIndex(2);    // Line
    dialog.fieldType()->setCurrentIndex(2);  // Numeric
    dialog.fieldName()->setText("Pin");
    dialog.accept();
    EXPECT_EQ(GetScriptCode(), 0);
    EXPECT_EQ(GetRoiTypeCode(), 1);
    EXPECT_EQ(GetFieldTypeCode(), 0);
    EXPECT_EQ(logic.m_strFieldName, "Pin");

    dialog.script()->setCurrentText("Bengali");
    dialog.reject();
    EXPECT_EQ(GetScriptCode(), 0) << "cancelling leaves the codes";
}

TEST(ShellStartTest, ADocumentThatCannotBeOpenedEndsTheStart) {
    auto platform = std::make_unique<test::RecordingQtPlatform>();
    // Taken before the move, and valid as long as the app that then owns the platform.
    test::RecordingQtPlatform& shown = *platform;
    CQuillonApp app(std::move(platform));
    EXPECT_FALSE(app.InitInstance({"GUI", "/no/such/document"}));
    EXPECT_EQ(shown.messages, Messages{"Failed to open document."});
}

}  // namespace
}  // namespace quillon

// The tests need their own main because widgets require a QApplication, and the environment has to
// be prepared before that is constructed: Qt picks its platform plugin then.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings go to a folder of this run, never the user's.
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / ("quillon-shell-settings-" + std::to_string(::getpid()));
    // The process id in the folder's name keeps runs at the same time from sharing settings.
    std::filesystem::create_directories(settings);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(settings.string()));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result is held so that the settings folder can be removed before returning it. The
    // error_code overload keeps a failed removal from throwing, so clean-up cannot change the
    // outcome.
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(settings, ignored);
    return status;
}
