// The verification window under the offscreen platform, on the results of two kit pages, driven
// by key events as an operator would drive it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ExportCommand.h"
#include "PostgresServer.h"
#include "ReadCommand.h"
#include "RecordingQtPlatform.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "gui/BoxRowWidget.h"
#include "gui/Commands.h"
#include "gui/MainFrame.h"
#include "gui/QuillonApp.h"
#include "gui/VerifyWindow.h"
#include "image/Tiff.h"
#include "reading/PageReader.h"
#include "station/StationReview.h"
#include "store/BatchStore.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;  // the records' own order of fields
using test::kKit;

// Slurps the file through its stream buffer. A file that can't be opened gives an empty string
// rather than an error, so callers check for existence or count the records.
std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parses one record per line. The newline that ends the last line adds no extra record, but a
// blank line in between would make Json::parse throw. An empty or absent file gives an empty
// vector, so check the size before indexing where that is possible.
std::vector<Json> recordsOf(const fs::path& file) {
    std::vector<Json> records;
    std::istringstream lines(textOf(file));
    for (std::string line; std::getline(lines, line);) records.push_back(Json::parse(line));
    return records;
}

// Kit pages filled-01 (SOFIA WONG, read "SOFJA WOIG": S, J, O and G below 0.9) and filled-02 (its
// Address alone uncertain), read once for the suite with their images kept and a confidence floor
// of 0.9.
class VerifyWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        batch_ = new test::TempDir;
        fs::create_directory(batch_->path() / "images");
        cli::ReadCommandOptions options;
        options.dataDir = kKit;
        options.minConfidence = 0.9f;
        options.keepImages = batch_->path() / "images";
        options.quiet = true;
        std::ofstream out(batch_->path() / "results.jsonl");
        std::ostringstream errors;
        ASSERT_EQ(
            cli::runRead({(kKit / "pages" / "filled-01.tif").string(), (kKit / "pages" / "filled-02.tif").string()}, options, out, errors),
            0)
            << errors.str();
    }
    static void TearDownTestSuite() { delete batch_; }

    // Gives each test its own copy in a fresh scratch_. The window writes batch.verified.jsonl
    // beside the results and resumes from it, so with a shared file one test would start where
    // another stopped.
    void SetUp() override {
        results_ = scratch_.path() / "batch.jsonl";
        fs::copy_file(batch_->path() / "results.jsonl", results_);
    }

    // Returns null when the results are refused, with the reason left in platform_.messages.
    // Clearing the messages first lets a test count those of this opening alone.
    std::unique_ptr<VerifyWindow> openWindow() {
        platform_.messages.clear();
        std::unique_ptr<VerifyWindow> window = VerifyWindow::open(results_, kKit, platform_);
        if (window) window->show();
        return window;
    }
    // Delivers the press straight to the box row. sendEvent is synchronous and needs no keyboard
    // focus, so the session can be checked on the very next line.
    static void key(VerifyWindow& window, int code, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(window.boxRow(), &press);
    }
    // For letters only: Qt's letter codes run on from Key_A, so 'i' gives 'I' - 'A' = 8 and with
    // it Key_I. The text is sent as typed, in lower case, and the window is expected to record a
    // capital.
    static void type(VerifyWindow& window, char c) { key(window, Qt::Key_A + (std::toupper(c) - 'A'), QString(QChar(c))); }

    static test::TempDir* batch_;
    test::TempDir scratch_;
    fs::path results_;
    // Windows hold on to this platform by reference. They are locals of the test bodies, so they
    // are gone before the fixture and this member are destroyed.
    test::RecordingQtPlatform platform_;
};

test::TempDir* VerifyWindowTest::batch_ = nullptr;

TEST_F(VerifyWindowTest, CorrectsByKeysSavesEachFieldAndResumesWhereItStopped) {
    std::unique_ptr<VerifyWindow> window = openWindow();
    ASSERT_TRUE(window) << platform_.messages.front();
    const VerificationSession& session = window->session();
    EXPECT_DOUBLE_EQ(window->levelBox()->value(), 0.9) << "the level the batch was read with";
    EXPECT_FALSE(session.resumed());
    // The first field with uncertain characters, at its least confident box: the O of WOIG (0.21).
    EXPECT_EQ(session.field().name, "Name");
    EXPECT_EQ(session.pageIndex(), 0u);
    EXPECT_EQ(session.box(), 7);
    EXPECT_FALSE(window->strip()->pixmap().isNull()) << "the page around the field is shown";
    EXPECT_TRUE(window->progress()->text().startsWith("Page 1 of 2  |  14 uncertain characters left in 3 fields"))
        << window->progress()->text().toStdString();

    key(*window, Qt::Key_Tab);  // past the right O to the right G of WOIG (0.67)
    EXPECT_EQ(session.box(), 9);
    key(*window, Qt::Key_Tab);  // and on to the J of SOFJA (0.78)
    EXPECT_EQ(session.box(), 3);
    type(*window, 'i');  // one key: the J becomes I, and the next least confident box (the right S, 0.83) is current
    EXPECT_EQ(session.box(), 0);
    key(*window, Qt::Key_Backtab, {}, Qt::ShiftModifier);  // back to the G, the corrected J no longer uncertain
    EXPECT_EQ(session.box(), 9);
    key(*window, Qt::Key_Left);  // to the I of WOIG, read at 0.9 or more
    EXPECT_EQ(session.box(), 8);
    type(*window, 'n');
    EXPECT_EQ(session.field().text(), "SOFIA WONG");
    key(*window, Qt::Key_Return);  // accepted and saved; on to the next field that needs review
    EXPECT_EQ(session.field().name, "Address");
    EXPECT_EQ(session.box(), 26) << "the O of MILTON, at 0.45";
    key(*window, Qt::Key_Space);  // the box marked empty: a slip, kept beside what was read
    EXPECT_EQ(session.field().text(), "208 QUEEI CLOSE\nMILT N 21");
    key(*window, Qt::Key_Enter);
    EXPECT_EQ(session.pageIndex(), 1u);
    EXPECT_EQ(session.field().name, "Address") << "page 2's Name holds nothing uncertain";
    EXPECT_TRUE(window->progress()->text().startsWith("Page 2 of 2  |  2 uncertain characters left in 1 field  |"))
        << window->progress()->text().toStdString();

    // Saved after every field: the original readings kept beside the corrections.
    const fs::path saved = scratch_.path() / "batch.verified.jsonl";
    ASSERT_TRUE(fs::exists(saved));
    const std::vector<Json> records = recordsOf(saved);
    ASSERT_EQ(records.size(), 2u);
    const Json& name = records[0]["fields"]["Name"];
    EXPECT_EQ(name["text"], "SOFIA WONG");
    EXPECT_EQ(name["verified"], true);
    EXPECT_EQ(name["boxes"][3]["character"], "I");
    EXPECT_EQ(name["boxes"][3]["original"]["character"], "J");
    EXPECT_EQ(name["boxes"][3]["original"]["confidence"], 0.7806);
    EXPECT_FALSE(name["boxes"][3].contains("confidence")) << "the reading moved under original";
    EXPECT_FALSE(name["boxes"][7].contains("original")) << "a confirmed character stays as read";
    const Json& address = records[0]["fields"]["Address"];
    EXPECT_EQ(address["verified"], true);
    EXPECT_EQ(address["boxes"][26]["status"], "empty");
    EXPECT_EQ(address["boxes"][26]["original"]["status"], "written");
    EXPECT_FALSE(records[0]["fields"]["Pin"].contains("verified")) << "a field with nothing uncertain is not visited";
    EXPECT_FALSE(records[1]["fields"]["Name"].contains("verified"));
    EXPECT_EQ(records[1]["schema"], 3);

    // Opened again, it resumes from the reviewed copy at the field it stopped at.
    window->close();
    window = openWindow();
    ASSERT_TRUE(window) << platform_.messages.front();
    EXPECT_TRUE(window->session().resumed());
    EXPECT_EQ(window->session().pageIndex(), 1u);
    EXPECT_EQ(window->session().field().name, "Address");
    EXPECT_EQ(window->session().box(), 5) << "the I of HIGH, at 0.77";
    EXPECT_EQ(window->session().results().fields()[0].text(), "SOFIA WONG");
}

// What the reviewer types is checked as the reading was, each refusal in the status bar: a letter
// in the Pin's digits, Enter on a Pin that no longer keeps its rule (Ctrl+Enter insists), and the
// fields no flag points at reached with Ctrl+Down and counted until someone accepts them.
TEST_F(VerifyWindowTest, ChecksEachCorrectionAndStepsThroughTheFieldsNoFlagPointsAt) {
    std::unique_ptr<VerifyWindow> window = openWindow();
    ASSERT_TRUE(window);
    const VerificationSession& session = window->session();
    EXPECT_NE(window->progress()->text().indexOf("3 fields no flag points at not accepted, 3 never looked at (Ctrl+Down)"), -1)
        << window->progress()->text().toStdString();
    key(*window, Qt::Key_Down, {}, Qt::ControlModifier);
    key(*window, Qt::Key_Down, {}, Qt::ControlModifier);
    ASSERT_EQ(session.field().name, "Pin") << "the first field no one has accepted after the current, flagged or not";
    EXPECT_EQ(session.pageIndex(), 0u);
    EXPECT_NE(window->progress()->text().indexOf("3 fields no flag points at not accepted, 2 never looked at"), -1)
        << window->progress()->text().toStdString();

    key(*window, Qt::Key_O, "o");
    EXPECT_EQ(window->statusBar()->currentMessage(), "O is not a digit: Pin takes digits only");
    EXPECT_EQ(session.field().text(), "613307") << "the box keeps its reading";
    key(*window, Qt::Key_Space);  // the first box emptied: five written boxes, six expected
    EXPECT_EQ(window->statusBar()->currentMessage(), "") << "the next key clears the refusal";
    ASSERT_TRUE(session.field().brokenRule);
    EXPECT_NE(window->fieldTitle()->text().indexOf("breaks its rule: 5 written boxes, at least 6 expected"), -1)
        << window->fieldTitle()->text().toStdString();
    key(*window, Qt::Key_Return);
    EXPECT_FALSE(session.field().verified) << "Enter alone may be a slip";
    EXPECT_NE(window->statusBar()->currentMessage().indexOf("press Ctrl+Enter to accept it as it stands"), -1)
        << window->statusBar()->currentMessage().toStdString();
    key(*window, Qt::Key_Return, {}, Qt::ControlModifier);
    const std::vector<Json> records = recordsOf(scratch_.path() / "batch.verified.jsonl");
    EXPECT_EQ(records[0]["fields"]["Pin"]["verified"], true);
    EXPECT_EQ(records[0]["fields"]["Pin"]["brokenRule"], (Json{{"rule", "written-boxes"}, {"atLeast", 6}, {"written", 5}}));
}

TEST_F(VerifyWindowTest, MovesByBoxFieldAndPageAndMarksUnreadable) {
    std::unique_ptr<VerifyWindow> window = openWindow();
    ASSERT_TRUE(window);
    const VerificationSession& session = window->session();
    key(*window, Qt::Key_Backtab, {}, Qt::ShiftModifier);  // no uncertain box before the least confident: one box back
    EXPECT_EQ(session.box(), 6);
    key(*window, Qt::Key_Right);
    EXPECT_EQ(session.box(), 7);
    key(*window, Qt::Key_Question, "?");
    EXPECT_EQ(session.field().text(), "SOFJA W?IG");
    key(*window, Qt::Key_PageDown);
    EXPECT_EQ(session.pageIndex(), 1u);
    EXPECT_EQ(session.field().name, "Address") << "the page's first field that needs review";
    key(*window, Qt::Key_PageUp);
    key(*window, Qt::Key_Down);
    EXPECT_EQ(session.field().name, "Address");
    key(*window, Qt::Key_Up);
    EXPECT_EQ(session.field().name, "Name");

    // A higher level makes more characters uncertain; the unaccepted correction is kept on closing.
    const int before = session.uncertainLeft();
    window->levelBox()->setValue(0.99);
    EXPECT_GT(session.uncertainLeft(), before);
    window->close();
    const std::vector<Json> records = recordsOf(scratch_.path() / "batch.verified.jsonl");
    EXPECT_EQ(records[0]["fields"]["Name"]["text"], "SOFJA W?IG");
    EXPECT_FALSE(records[0]["fields"]["Name"].contains("verified"));

    if (const char* screenshots = std::getenv("QUILLON_SCREENSHOT_DIR")) {
        window = openWindow();
        key(*window, Qt::Key_Tab);
        window->grab().save(QString(screenshots) + "/verification.png");
    }
}

// Results the window cannot review are named with their line, and nothing is opened.
// A choice of as many options as keys choose shows every box, and its last option is chosen by Z.
TEST_F(VerifyWindowTest, EveryOptionOfTheLargestChoiceIsShownAndChosenByItsKey) {
    nlohmann::ordered_json boxes = nlohmann::ordered_json::array();
    for (int i = 0; i < 26; ++i) {
        std::string value = "v";
        value += std::to_string(i);
        boxes.push_back({{"index", i},
                         {"x", 100 + 70 * i},
                         {"y", 2400},
                         {"width", 59},
                         {"height", 59},
                         {"status", "unsure"},
                         {"fill", 0.05},
                         {"label", value},
                         {"value", value}});
    }
    const nlohmann::ordered_json page{
        {"schema", 3},
        {"file", "a.tif"},
        {"page", 1},
        {"minConfidence", 0.9},
        {"fields",
         {{"Name", {{"text", ""}, {"boxes", nlohmann::ordered_json::array()}}},
          {"Address", {{"text", ""}, {"boxes", nlohmann::ordered_json::array()}}},
          {"Pin", {{"text", ""}, {"boxes", nlohmann::ordered_json::array()}}}}},
        {"ticks", {{"Pick", {{"kind", "choice"}, {"value", nullptr}, {"uncertain", true}, {"boxes", boxes}}}}}};
    std::ofstream(results_, std::ios::trunc) << page.dump() << "\n";
    std::unique_ptr<VerifyWindow> window = openWindow();
    ASSERT_TRUE(window) << ::testing::PrintToString(platform_.messages);
    QApplication::processEvents();
    EXPECT_GE(window->boxRow()->width(), 26 * 54) << "every box in view";
    type(*window, 'z');
    key(*window, Qt::Key_Return);
    std::ifstream saved(verifiedResultsFile(results_));
    std::string line;
    std::getline(saved, line);
    EXPECT_EQ(nlohmann::json::parse(line)["ticks"]["Pick"]["value"], "v25");
}

TEST_F(VerifyWindowTest, RefusesResultsItCannotReview) {
    const std::string good = textOf(results_);
    const std::string first = good.substr(0, good.find('\n') + 1);
    Json otherForm = Json::parse(first);
    otherForm["fields"]["Surname"] = otherForm["fields"]["Name"];
    otherForm["fields"].erase("Name");
    Json rowBeyondItsField = Json::parse(first);
    rowBeyondItsField["fields"]["Pin"]["boxes"][1]["row"] = 2000000000;
    Json withoutImages = Json::parse(first);
    for (Json& box : withoutImages["fields"]["Pin"]["boxes"]) box.erase("imageFile");
    const struct {
        const char* what;
        std::string contents;
        std::string expected;
    } cases[] = {
        {"not JSON", first + "{\"schema\":3,\n", "batch.jsonl, line 2: not valid JSON"},
        {"not a record", "[1,2,3]\n", "batch.jsonl, line 1: not a record of quillon read"},
        {"another form", otherForm.dump() + "\n",
         "batch.jsonl, line 1: written for another form: its box fields are "
         "Address, Pin, Surname, this form's are Name, Address, Pin"},
        {"a row beyond its field", rowBeyondItsField.dump() + "\n",
         "batch.jsonl, line 1: field Pin: box 1: \"row\" 2000000000 is not a row of its field"},
        {"read without its images", withoutImages.dump() + "\n", "batch.jsonl, line 1: the box 0 of Pin names no field image file"},
        {"empty", "\n", "batch.jsonl holds no records"},
    };
    for (const auto& each : cases) {
        std::ofstream(results_, std::ios::trunc) << each.contents;
        EXPECT_FALSE(openWindow()) << each.what;
        ASSERT_EQ(platform_.messages.size(), 1u) << each.what;
        EXPECT_NE(platform_.messages[0].find(each.expected), std::string::npos) << each.what << ": " << platform_.messages[0];
    }

    std::ofstream(results_, std::ios::trunc) << good;
    const Json record = Json::parse(first);
    const fs::path image = record["fields"]["Pin"]["boxes"][2]["imageFile"].get<std::string>();
    const fs::path aside = image.string() + ".aside";
    fs::rename(image, aside);
    EXPECT_FALSE(openWindow());
    fs::rename(aside, image);
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_NE(platform_.messages[0].find("line 1: the field image " + image.string() + " of the box 2 of Pin is missing"),
              std::string::npos)
        << platform_.messages[0];
}

// GUI --verify RESULTS shows the verification window alone; File > Verify Results... opens one
// beside the form reader.
TEST_F(VerifyWindowTest, OpensFromTheCommandLineAndTheFileMenu) {
    const fs::path previous = fs::current_path();
    fs::create_directory(scratch_.path() / "data");
    test::copyDataFiles(kKit, scratch_.path() / "data");
    fs::current_path(scratch_.path() / "data");
    {
        auto platform = std::make_unique<test::RecordingQtPlatform>();
        CQuillonApp app(std::move(platform));
        ASSERT_TRUE(app.InitInstance({"GUI", "--verify", QString::fromStdString(results_.string())}));
        ASSERT_TRUE(app.verifyWindow());
        EXPECT_TRUE(app.verifyWindow()->isVisible());
        EXPECT_FALSE(app.mainFrame().isVisible());
    }
    const QString store = QString::fromStdString((scratch_.path() / "batch.sqlite").string());
    {
        auto platform = std::make_unique<test::RecordingQtPlatform>();
        CQuillonApp app(std::move(platform));
        ASSERT_TRUE(app.InitInstance({"GUI", "--verify", "--db", store, "--station", "ann"}));
        ASSERT_TRUE(app.verifyWindow());
        EXPECT_TRUE(app.verifyWindow()->windowTitle().endsWith("(as ann)"));
        EXPECT_FALSE(app.verifyWindow()->hasSession()) << "an empty store: nothing to review";
    }
    for (const QStringList& wrong : {QStringList{"GUI", "--verify", "--db"}, QStringList{"GUI", "--verify", "--db", store, "--station"},
                                     QStringList{"GUI", "--verify", "--db", store, "ann"}}) {
        auto platform = std::make_unique<test::RecordingQtPlatform>();
        test::RecordingQtPlatform& shown = *platform;
        CQuillonApp app(std::move(platform));
        EXPECT_FALSE(app.InitInstance(wrong)) << wrong.join(' ').toStdString();
        ASSERT_EQ(shown.messages.size(), 1u);
        EXPECT_TRUE(shown.messages[0].starts_with("--verify takes the results file to verify, or --db")) << shown.messages[0];
    }
    {
        auto platform = std::make_unique<test::RecordingQtPlatform>();
        test::RecordingQtPlatform& shown = *platform;
        CQuillonApp app(std::move(platform));
        ASSERT_TRUE(app.InitInstance({"GUI"}));
        shown.fileChoices.push_back(results_.string());
        EXPECT_TRUE(app.mainFrame().OnCommand(commands::kVerifyResultsCommand));
        ASSERT_TRUE(app.mainFrame().verifyWindow());
        EXPECT_TRUE(app.mainFrame().verifyWindow()->isVisible());
        EXPECT_EQ(shown.messages, std::vector<std::string>{});
    }
    fs::current_path(previous);
}

// Stations share a store of the batch: each holds a page of its own, each accepted field is in the
// store at once, a station with no page left says so with the batch's progress, and a window
// closed mid-page lets its page go, what it had typed kept, for a waiting station to take up.
TEST_F(VerifyWindowTest, StationsShareABatchStoreAPageEach) {
    const std::string store = (scratch_.path() / "batch.sqlite").string();
    std::string problem;
    std::optional<BatchStore> check = BatchStore::open(store, problem);
    ASSERT_TRUE(check) << problem;
    ASSERT_EQ(check->importResults(results_, problem), 2) << problem;
    const auto storedName = [&] {
        const std::optional<ResultsFile> held = ResultsFile::fromText(check->records(), "store", {}, problem);
        return held ? std::make_pair(held->fields().at(0).text(), held->fields().at(0).verified) : std::make_pair(problem, false);
    };

    std::unique_ptr<VerifyWindow> ann = VerifyWindow::openStore(store, "ann", kKit, platform_);
    std::unique_ptr<VerifyWindow> bob = VerifyWindow::openStore(store, "bob", kKit, platform_);
    ASSERT_TRUE(ann && bob) << platform_.messages.front();
    ann->show();
    bob->show();
    EXPECT_TRUE(ann->windowTitle().endsWith("batch.sqlite (as ann)")) << ann->windowTitle().toStdString();
    EXPECT_EQ(ann->station()->page(), 1);
    EXPECT_EQ(bob->station()->page(), 2);
    EXPECT_TRUE(bob->progress()->text().startsWith(
        "Batch pages: 0 reviewed, 1 held by other stations, 0 left  |  Store page 2  |  2 uncertain characters left in 1 field"))
        << bob->progress()->text().toStdString();
    EXPECT_TRUE(ann->notice()->isHidden());

    ASSERT_EQ(ann->session().field().name, "Name");
    type(*ann, 'n');  // the O of WOIG, least confident
    key(*ann, Qt::Key_Return);
    EXPECT_EQ(storedName(), std::make_pair(std::string("SOFJA WNIG"), true)) << "in the store as soon as it is accepted";
    EXPECT_EQ(ann->session().field().name, "Address");

    key(*bob, Qt::Key_Return, {}, Qt::ControlModifier);  // page 2's one field: the page is done
    EXPECT_FALSE(bob->hasSession());
    EXPECT_TRUE(bob->fieldTitle()->text().startsWith("No page of the batch is left for this station"))
        << bob->fieldTitle()->text().toStdString();
    EXPECT_EQ(bob->progress()->text(), "Batch pages: 1 reviewed, 1 held by other stations, 0 left");
    key(*bob, Qt::Key_Return);  // nothing to accept, nothing to type into
    type(*bob, 'a');

    // A third station comes while nothing is free, and takes up ann's page as her window closes.
    std::unique_ptr<VerifyWindow> cy = VerifyWindow::openStore(store, "cy", kKit, platform_);
    ASSERT_TRUE(cy);
    cy->show();
    EXPECT_FALSE(cy->hasSession());
    type(*ann, 'q');  // typed, not accepted, and the window closed
    ann->close();
    cy->keepAlive();
    ASSERT_TRUE(cy->hasSession());
    EXPECT_EQ(cy->station()->page(), 1);
    EXPECT_DOUBLE_EQ(cy->levelBox()->value(), 0.9) << "the level of the page it took";
    EXPECT_EQ(cy->session().field().name, "Address");
    EXPECT_TRUE(cy->session().results().fields().at(0).verified) << "the Name as ann accepted it";
    EXPECT_NE(cy->session().field().text().find('Q'), std::string::npos) << "what ann typed is kept, unaccepted";
    key(*cy, Qt::Key_Return, {}, Qt::ControlModifier);
    EXPECT_FALSE(cy->hasSession());
    EXPECT_EQ(cy->progress()->text(), "Batch pages: 2 reviewed, 0 held by other stations, 0 left");
    EXPECT_EQ(platform_.messages, std::vector<std::string>{});
}

// A station whose hold on its page ran out while the reviewer was away finds the page taken up by
// another as it next renews its hold: the window says so, writes nothing over the other's work,
// and goes on.
TEST_F(VerifyWindowTest, APageTakenUpElsewhereIsSaidAndNeverWrittenOver) {
    const std::string store = (scratch_.path() / "batch.sqlite").string();
    std::string problem;
    std::optional<BatchStore> made = BatchStore::open(store, problem), other = BatchStore::open(store, problem);
    ASSERT_TRUE(made && other) << problem;
    ASSERT_EQ(made->importResults(results_, problem), 2) << problem;
    StationReview::Settings brief;
    brief.station = "ann";
    brief.lease = std::chrono::milliseconds(200);
    VerifyWindow ann(std::make_unique<StationReview>(std::move(*made), brief), "batch.sqlite", platform_, nullptr);
    ann.show();
    ASSERT_EQ(ann.station()->page(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    StationReview::Settings bobs;
    bobs.station = "bob";
    StationReview bob(std::move(*other), bobs);
    ASSERT_EQ(bob.page(), 1);
    bob.session().type("Z");
    ASSERT_EQ(bob.acceptField(true), "");

    type(ann, 'y');  // typed, not accepted, when the window next renews its hold
    ann.keepAlive();
    EXPECT_TRUE(ann.notice()->isVisible());
    EXPECT_TRUE(ann.notice()->text().startsWith("Page 1 was taken up by another station after this one's hold on it ran out"))
        << ann.notice()->text().toStdString();
    EXPECT_EQ(ann.station()->page(), 2) << "on to the next page";
    if (const char* screenshots = std::getenv("QUILLON_SCREENSHOT_DIR")) ann.grab().save(QString(screenshots) + "/verification-store.png");
    EXPECT_EQ(bob.session().results().fields().at(0).text(), "SOFJA WZIG");
    EXPECT_EQ(platform_.messages, std::vector<std::string>{});
}

// The store's server going away while a station works: the window says so and keeps the accepted
// field, will not close while it would lose it unless told twice, and saves it once the server is
// back.
TEST_F(VerifyWindowTest, WhileTheServerIsAwayTheAcceptedFieldIsKeptAndSavedOnceItIsBack) {
    test::PostgresServer going;
    ASSERT_TRUE(going.running()) << going.problem();
    const std::string store = going.freshDatabase("away");
    std::string problem;
    std::optional<BatchStore> made = BatchStore::open(store, problem);
    ASSERT_TRUE(made) << problem;
    ASSERT_EQ(made->importResults(results_, problem), 2) << problem;
    std::unique_ptr<VerifyWindow> window = VerifyWindow::openStore(store, "ann", kKit, platform_);
    ASSERT_TRUE(window) << platform_.messages.front();
    window->show();
    ASSERT_EQ(window->session().field().name, "Name");

    going.stop();
    type(*window, 'n');
    key(*window, Qt::Key_Return);
    EXPECT_TRUE(window->notice()->text().startsWith("The store did not take page 1 (")) << window->notice()->text().toStdString();
    EXPECT_EQ(window->session().field().name, "Address") << "the reviewer goes on";
    window->close();
    EXPECT_TRUE(window->isVisible()) << "closing would lose the field kept";
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_TRUE(platform_.messages[0].starts_with("1 accepted field is not in the store yet: The store did not take page 1"))
        << platform_.messages[0];

    ASSERT_TRUE(going.start()) << going.problem();
    window->keepAlive();
    EXPECT_EQ(window->notice()->text(), "The store answers again: every field kept here is saved");
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(platform_.messages.size(), 1u);
    std::optional<BatchStore> check = BatchStore::open(store, problem);
    ASSERT_TRUE(check) << problem;
    const std::optional<ResultsFile> held = ResultsFile::fromText(check->records(), "store", {}, problem);
    ASSERT_TRUE(held) << problem;
    EXPECT_EQ(held->fields().at(0).text(), "SOFJA WNIG");
    EXPECT_TRUE(held->fields().at(0).verified);
    EXPECT_EQ(check->progress().held, 0) << "let go as the window closed";
}

const fs::path kMembershipForm = kKit.parent_path() / "form-0733";

// Reading the second sample form's pages for review, their images kept in DIR/images.
cli::ReadCommandOptions membershipFormForReview(const test::TempDir& dir) {
    fs::create_directory(dir.path() / "images");
    // The confidence floor is left at its default; a test that needs more characters to be
    // uncertain raises it.
    cli::ReadCommandOptions options;
    options.dataDir = kMembershipForm;
    options.keepImages = dir.path() / "images";
    options.quiet = true;
    return options;
}

// A batch of a form made from a template (the second sample form) is reviewed at its own boxes
// and exported with its own fields.
TEST(VerifyWindowOwnForm, AMadeFormsBatchIsReviewedAndExported) {
    const fs::path form = kMembershipForm;
    test::TempDir dir;
    cli::ReadCommandOptions options = membershipFormForReview(dir);
    options.minConfidence = 0.99f;
    const fs::path results = dir.path() / "results.jsonl";
    {
        std::ofstream out(results);
        std::ostringstream errors;
        ASSERT_EQ(cli::runRead({(form / "pages" / "filled-01.tif").string()}, options, out, errors), 0) << errors.str();
    }
    test::RecordingQtPlatform platform;
    std::unique_ptr<VerifyWindow> window = VerifyWindow::open(results, form, platform);
    ASSERT_TRUE(window) << platform.messages.front();
    window->show();
    const std::string first = window->session().field().name;
    EXPECT_NE(std::string("Surname Given Born Phone Address Postcode").find(first), std::string::npos) << first;
    EXPECT_FALSE(window->strip()->pixmap().isNull()) << "the page around the field is shown";
    QKeyEvent accept(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window->boxRow(), &accept);
    window->close();
    const std::vector<Json> reviewed = recordsOf(dir.path() / "results.verified.jsonl");
    ASSERT_EQ(reviewed.size(), 1u);
    EXPECT_EQ(reviewed[0]["fields"][first]["verified"], true);

    std::ostringstream csv, errors;
    ASSERT_EQ(cli::runExport(dir.path() / "results.verified.jsonl", {cli::OutputFormat::Csv, true, {}}, csv, errors), 0) << errors.str();
    EXPECT_EQ(csv.str().substr(0, csv.str().find("\r\n")),
              "file,page,Surname,Given,Born,Phone,Address,Postcode,Member,Visits,unverified,unreviewed,error");
}

// A second option marked in the choice of one (filled-01 chose None): the window shows the boxes
// and their options, and the option's key gives the answer that is saved and exported.
TEST(VerifyWindowOwnForm, AChoiceWithTwoMarksIsAnsweredByTheOptionsKey) {
    const fs::path form = kMembershipForm;
    test::TempDir dir;
    const cli::ReadCommandOptions options = membershipFormForReview(dir);
    const auto read = [&](const fs::path& page) {
        std::ostringstream out, errors;
        EXPECT_EQ(cli::runRead({page.string()}, options, out, errors), 0) << errors.str();
        return Json::parse(out.str());
    };
    const Json once = read(form / "pages" / "filled-01.tif");
    ASSERT_EQ(once["ticks"]["Visits"]["value"], "0");
    const Json& third = once["ticks"]["Visits"]["boxes"][2];
    std::string problem;
    const std::optional<ScannedPage> scanned = openScannedPage((form / "pages" / "filled-01.tif").string(), 0, problem, kForm0420);
    ASSERT_TRUE(scanned) << problem;
    RowArray& rows = *scanned->rows;
    // The record's boxes lie on the page as straightened: the mark goes where that box lies on the scan.
    const double turn = once["straightenedBy"].get<double>() * std::acos(-1.0) / 180.0;
    const double middleX = third["x"].get<double>() + 30, middleY = third["y"].get<double>() + 30;
    const int x = static_cast<int>(std::lround(middleX * std::cos(turn) + middleY * std::sin(turn)));
    const int y = static_cast<int>(std::lround(middleY * std::cos(turn) - middleX * std::sin(turn)));
    for (int row = y - 14; row < y + 14; ++row)
        for (int column = x - 14; column < x + 14; ++column) rows[row][column] = 20;
    const fs::path twice = dir.path() / "two-marks.tif";
    Tiff writer;
    ASSERT_TRUE(writer.WriteImage(twice.string(), rows.rows(), rows.width(), rows.height()));
    { std::ofstream(dir.path() / "results.jsonl") << read(twice).dump() << "\n"; }

    test::RecordingQtPlatform platform;
    std::unique_ptr<VerifyWindow> window = VerifyWindow::open(dir.path() / "results.jsonl", form, platform);
    ASSERT_TRUE(window) << platform.messages.front();
    window->show();
    const VerificationSession& session = window->session();
    const auto press = [&](int code, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(window->boxRow(), &event);
    };
    for (int fields = 0; fields < 8 && !session.onTick(); ++fields) press(Qt::Key_Return);  // the characters first
    ASSERT_TRUE(session.onTick());
    EXPECT_EQ(session.tick().name, "Visits");
    EXPECT_TRUE(window->fieldTitle()->text().contains("Visits (choice of one)  - 2 options are marked"))
        << window->fieldTitle()->text().toStdString();
    EXPECT_TRUE(window->options()->text().contains("3 or C   3-5   marked")) << window->options()->text().toStdString();
    EXPECT_FALSE(window->strip()->pixmap().isNull()) << "the page around the boxes is shown";
    press(Qt::Key_C, "c");
    if (const char* screenshots = std::getenv("QUILLON_SCREENSHOT_DIR"))
        window->grab().save(QString(screenshots) + "/verification-choice.png");
    EXPECT_EQ(session.tick().text(), "3");
    EXPECT_TRUE(window->options()->text().contains("3-5   marked, ")) << window->options()->text().toStdString();
    EXPECT_TRUE(window->options()->text().contains("\u2190 chosen")) << window->options()->text().toStdString();
    press(Qt::Key_Return);
    window->close();

    const std::vector<Json> reviewed = recordsOf(dir.path() / "results.verified.jsonl");
    ASSERT_EQ(reviewed.size(), 1u);
    EXPECT_EQ(reviewed[0]["ticks"]["Visits"]["value"], "3");
    EXPECT_EQ(reviewed[0]["ticks"]["Visits"]["verified"], true);
    std::ostringstream csv, errors;
    ASSERT_EQ(cli::runExport(dir.path() / "results.verified.jsonl", {cli::OutputFormat::Csv, true, {}}, csv, errors), 0) << errors.str();
    const std::string line = csv.str().substr(csv.str().find("\r\n") + 2);
    EXPECT_NE(line.find(",false,3,"), std::string::npos) << line;
}

}  // namespace
}  // namespace quillon
