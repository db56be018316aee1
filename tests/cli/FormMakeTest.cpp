// quillon form make: a template becomes a form that prints and reads.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CsvTable.h"
#include "ExportCommand.h"
#include "FormFolder.h"
#include "FormLearnCommand.h"
#include "FormMakeCommand.h"
#include "LearntTemplate.h"
#include "PageDrawing.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "common/WholeFile.h"
#include "extraction/Deskew.h"
#include "extraction/PageLevels.h"
#include "extraction/TickMarks.h"
#include "form/FormIdentity.h"
#include "form/FormLearning.h"
#include "form/FormTemplate.h"
#include "image/Tiff.h"
#include "reading/PageReader.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;

// A form not designed for these tests' fixtures: bigger boxes, a comb, a digits field and a line.
constexpr const char* kMembership = R"({
  "code": "0733", "title": "MEMBERSHIP FORM", "paper": "A4",
  "fields": [
    { "name": "Surname", "kind": "letters", "x": 40, "y": 80, "boxes": 12, "box": [5.0, 5.6], "gap": 0.9,
      "rule": "[A-Z]+", "atLeast": 2 },
    { "name": "Born", "kind": "digits", "label": "Date of birth", "x": 40, "y": 100, "boxes": 8 },
    { "name": "Notes", "kind": "alphanumeric", "x": 40, "y": 120, "boxes": 10, "rows": 2, "gap": 0, "rowGap": 2.5 },
    { "name": "Signature", "kind": "line", "x": 30, "y": 150, "width": 90, "height": 14 } ] })";

// A page read with the form, by the extraction given.
PageReading readWith(const FormDefinition& form, const fs::path& page, ExtractionMode extraction) {
    ReadOptions options;
    options.form = &form;
    options.extraction = extraction;
    return readPage(page, options);
}

class FormMakeTest : public ::testing::Test {
protected:
    int make(const std::string& json, const fs::path& into) {
        std::ofstream(work.file("form.json")) << json;
        out.str({}), errors.str({});
        return runFormMake(work.file("form.json"), into, test::kKit, out, errors);
    }
    int make(const std::string& json) { return make(json, made); }

    // A made form's blank page as its reference page has it.
    static SharedRows blankPage(const fs::path& form) {
        std::string problem;
        const auto source = openPageSource((form / "reference-page.tif").string(), problem);
        EXPECT_TRUE(source) << problem;
        std::optional<ScannedPage> page = source ? source->readPage(0, problem) : std::nullopt;
        EXPECT_TRUE(page) << problem;
        return page ? page->rows : std::make_shared<RowArray>(1, 1);
    }
    // The page with `code`'s QR code printed where forms print theirs, over whatever was there.
    static void pasteCode(RowArray& page, const std::string& code) {
        const Rect place = identityPlace({page.width(), page.height()});
        test::fillRect(page, place.corner.x, place.corner.y, place.size.width, place.size.height, 255);
        for (const Rect& square : identityPrint(code, {page.width(), page.height()}))
            test::fillRect(page, square.corner.x, square.corner.y, square.size.width, square.size.height, 0);
    }
    void save(const RowArray& page, const std::string& name) const {
        Tiff writer;
        ASSERT_TRUE(writer.WriteImage(work.file(name), page.rows(), page.width(), page.height()));
    }

    // Writing in Surname's boxes 1 and 3 and in the second row of Notes (a comb: boxes share sides)
    // of the membership form made into `form`, read with both extractions.
    void expectFilledPageRead(const fs::path& formDir, Registration registration) {
        const SharedRows blank = blankPage(formDir);
        RowArray& rows = *blank;
        EXPECT_EQ(rows.width(), 2480);
        std::vector<std::string> problems;
        const FormTemplate designed = *readTemplate(kMembership, problems);
        const std::vector<Rect> surname = templateBoxes(designed.fields[0]);
        for (const int i : {1, 3}) test::drawInk(rows, surname[i].corner.x + 18, surname[i].corner.y + 16, 22, 34);
        const std::vector<Rect> notes = templateBoxes(designed.fields[2]);
        test::drawInk(rows, notes[12].corner.x + 14, notes[12].corner.y + 14, 20, 25);
        save(rows, "filled.tif");

        const FormDefinition form = FormDefinition::load(formDir, {RecognizerChoice::Wavelet, {}, true});
        EXPECT_EQ(definitionProblems(form), std::vector<std::string>{});
        EXPECT_EQ(form.registration(), registration);
        for (const ExtractionMode extraction : {ExtractionMode::Classic, ExtractionMode::Adaptive}) {
            const PageReading reading = readWith(form, work.file("filled.tif"), extraction);
            ASSERT_EQ(reading.error(), nullptr) << reading.error()->message;
            EXPECT_EQ(reading.formType, "0733");
            ASSERT_TRUE(reading.registration);
            EXPECT_EQ(reading.registration->by, registration);
            EXPECT_EQ(reading.mark.has_value(), registration == Registration::Mark);
            std::vector<std::string> written;
            for (const BoxReading& box : reading.boxes)
                if (box.status == BoxStatus::Written)
                    written.push_back(box.field + " " + std::to_string(box.index));
                else
                    EXPECT_EQ(box.status, BoxStatus::Empty) << box.field << " " << box.index;
            EXPECT_EQ(written, (std::vector<std::string>{"Surname 1", "Surname 3", "Notes 12"})) << extractionModeName(extraction);
            EXPECT_EQ(reading.fieldRows("Notes"), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
            ASSERT_EQ(reading.lineRegions.size(), 1u) << "the region list names its line region once";
        }
    }
    std::vector<nlohmann::json> readRecords(const std::vector<std::string>& pages, const fs::path& form,
                                            const std::vector<fs::path>& others, int expectedStatus) {
        ReadCommandOptions options;
        options.dataDir = form;
        options.otherDataDirs = others;
        options.recognizer = RecognizerChoice::Wavelet;
        options.quiet = true;
        std::ostringstream records;
        EXPECT_EQ(runRead(pages, options, records, errors), expectedStatus) << errors.str();
        std::istringstream lines(records.str());
        std::vector<nlohmann::json> parsed;
        for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::json::parse(line));
        return parsed;
    }

    test::TempDir work;
    fs::path made = work.path() / "made";
    std::vector<std::string> errorsSeen;
    std::ostringstream out, errors;
};

// The same form registered on its print rather than its mark.
std::string registeredOnPrint(std::string json) {
    json.insert(json.find("\"paper\""), "\"registration\": \"print\", ");
    return json;
}

// The reference page the form makes, written on, reads with the data directory made beside it:
// each box where the template put it, at its own size, whichever extraction and registration.
TEST_F(FormMakeTest, TheMadeFormReadsItsOwnFilledPage) {
    for (const bool onPrint : {false, true}) {
        SCOPED_TRACE(onPrint ? "registered on its print" : "registered by its mark");
        const fs::path form = work.path() / (onPrint ? "on-print" : "by-mark");
        ASSERT_EQ(make(onPrint ? registeredOnPrint(kMembership) : kMembership, form), 0) << errors.str();
        for (const char* file : {"form.pdf", "reference-page.tif", "Form.txt", "Boxes_0420.txt", "English_Abh.onnx", "FieldRules.txt"})
            EXPECT_TRUE(fs::is_regular_file(form / file)) << file;
        expectFilledPageRead(form, onPrint ? Registration::Print : Registration::Mark);
    }
}

// A form printed as an office would have it, with a line of instructions, every label above its
// field and the guides "DD MM YYYY" under Born's boxes, reads its filled page as the plain one
// does: no guide is taken for writing.
TEST_F(FormMakeTest, InstructionsLabelsAboveAndGuidesUnderTheBoxesReadAsThePlainForm) {
    std::string dressed = kMembership;
    dressed.insert(dressed.find("\"fields\""), R"("instructions": "Write in capital letters, one a box.", "labels": "above", )");
    dressed.insert(dressed.find("\"boxes\": 8"), R"("hint": "DD MM YYYY", )");
    ASSERT_EQ(make(dressed), 0) << errors.str();
    expectFilledPageRead(made, Registration::Mark);
    // The guides are printed where the reference page shows them: small, under Born's boxes.
    const SharedRows page = blankPage(made);
    std::vector<std::string> problems;
    const FormTemplate designed = *readTemplate(dressed, problems);
    const Rect born = templateBoxes(designed.fields[1]).front();
    int ink = 0;
    for (std::int32_t y = born.corner.y + born.size.height + 5; y < born.corner.y + 2 * born.size.height; ++y)
        for (std::int32_t x = born.corner.x; x < born.corner.x + born.size.width; ++x) ink += (*page)[y][x] < 160 ? 1 : 0;
    EXPECT_GT(ink, 20) << "a D under Born's first box";
    // ... clear of the margin the adaptive clean-up examines around a box, a quarter of its height.
    int inMargin = 0;
    for (std::int32_t y = born.corner.y + born.size.height + 2; y < born.corner.y + born.size.height + born.size.height / 4; ++y)
        for (std::int32_t x = born.corner.x; x < born.corner.x + born.size.width; ++x) inMargin += (*page)[y][x] < 160 ? 1 : 0;
    EXPECT_EQ(inMargin, 0);
}

// A tick and a choice are printed with their labels and defined in the tick-box file, never in the
// character boxes' files; on the reference page, each of their boxes reads as the ink put in it.
TEST_F(FormMakeTest, TickAndChoiceFieldsArePrintedAndDefinedBesideTheCharacterBoxes) {
    const std::string json = R"({ "code": "0734", "fields": [
        { "name": "Surname", "kind": "letters", "x": 40, "y": 80, "boxes": 12, "box": [5.0, 5.6], "gap": 0.9 },
        { "name": "Member", "kind": "tick", "label": "Already a member", "x": 22, "y": 200, "box": [5, 5] },
        { "name": "Visits", "kind": "choice", "select": "one", "label": "Visits a year", "x": 60, "y": 215, "box": [5, 5], "gap": 25,
          "options": [ { "label": "None", "value": "0" }, { "label": "1-2", "value": "1" }, { "label": "3-5", "value": "3" } ] } ] })";
    ASSERT_EQ(make(json), 0) << errors.str();
    const FormDefinition form = FormDefinition::load(made);
    EXPECT_EQ(definitionProblems(form), std::vector<std::string>{});
    EXPECT_EQ(form.boxFieldNames(), std::vector<std::string>{"Surname"});
    ASSERT_EQ(form.tickFields().size(), 2u);
    const TickField& visits = form.tickFields()[1];
    ASSERT_EQ(visits.boxes.size(), 3u);

    const SharedRows blank = blankPage(made);
    RowArray& rows = *blank;
    const Rect ticked = visits.boxes[1].place;
    test::drawInk(rows, ticked.corner.x + 15, ticked.corner.y + 15, 30, 30);
    const PageLevels levels = measurePageLevels(rows);
    const float line = float(kForm0420.frameLine) / ticked.size.height;
    for (std::size_t i = 0; i < visits.boxes.size(); ++i) {
        const Rect box = visits.boxes[i].place;
        EXPECT_LT(rows[box.corner.y + 1][box.corner.x + box.size.width / 2], 100) << "option " << i << "'s frame is printed";
        EXPECT_EQ(readTickBox(rows, box.corner, box.size, levels, line).status, i == 1 ? TickStatus::Marked : TickStatus::Empty)
            << "option " << i;
    }
    const Rect member = form.tickFields()[0].boxes[0].place;
    EXPECT_EQ(readTickBox(rows, member.corner, member.size, levels, line).status, TickStatus::Empty);
    // The option's label is printed after its box.
    int dark = 0;
    for (std::int32_t x = ticked.corner.x + ticked.size.width + 5; x < ticked.corner.x + ticked.size.width + 120; ++x)
        for (std::int32_t y = ticked.corner.y; y < ticked.corner.y + ticked.size.height; ++y) dark += rows[y][x] < 128;
    EXPECT_GT(dark, 50);

    // Read whole: the record says each field's answer, each box's mark, and what needs a person.
    save(rows, "one-choice.tif");
    const Rect other = visits.boxes[2].place;
    test::drawInk(rows, other.corner.x + 15, other.corner.y + 15, 30, 30);                                         // a second option of one
    test::drawInk(rows, member.corner.x + 4, member.corner.y + 4, member.size.width - 8, member.size.height - 8);  // filled in
    save(rows, "two-choices.tif");
    ReadCommandOptions options;
    options.dataDir = made;
    options.quiet = true;
    std::ostringstream records;
    ASSERT_EQ(runRead({work.file("one-choice.tif"), work.file("two-choices.tif")}, options, records, errors), 0) << errors.str();
    const std::vector<nlohmann::json> pages = test::jsonRecords(records.str());
    ASSERT_EQ(pages.size(), 2u);
    const nlohmann::json& first = pages[0]["ticks"];
    EXPECT_EQ(first["Member"]["value"], false);
    EXPECT_EQ(first["Member"]["uncertain"], false);
    EXPECT_EQ(first["Visits"]["value"], "1");
    EXPECT_EQ(first["Visits"]["uncertain"], false);
    EXPECT_EQ(first["Visits"]["boxes"][1]["status"], "marked");
    EXPECT_EQ(first["Visits"]["boxes"][1]["label"], "1-2");
    EXPECT_GT(first["Visits"]["boxes"][1]["fill"].get<double>(), 0.2);
    const nlohmann::json& second = pages[1]["ticks"];
    EXPECT_EQ(second["Member"]["boxes"][0]["status"], "cancelled");
    EXPECT_EQ(second["Member"]["value"], false) << "a mark filled in is taken back";
    EXPECT_TRUE(second["Visits"]["value"].is_null()) << "two marks choose nothing of one";
    EXPECT_EQ(second["Visits"]["uncertain"], true);
    EXPECT_FALSE(pages[0]["fields"].contains("Visits")) << "the box fields stay the region list's";
    options.format = OutputFormat::Csv;
    std::ostringstream csvRecords;
    ASSERT_EQ(runRead({work.file("one-choice.tif")}, options, csvRecords, errors), 0) << errors.str();
    const auto csvRows = test::csvRowsByColumn(csvRecords.str());
    ASSERT_EQ(csvRows.size(), 1u);
    EXPECT_EQ(csvRows[0].at("Member"), "false");
    EXPECT_EQ(csvRows[0].at("Visits"), "1");
    EXPECT_EQ(csvRows[0].at("Visits.needsReview"), "false");
    options.format = OutputFormat::JsonLines;
    options.quiet = false;
    std::ostringstream again, summary;
    ASSERT_EQ(runRead({work.file("one-choice.tif"), work.file("two-choices.tif")}, options, again, summary), 0) << summary.str();
    EXPECT_NE(summary.str().find("; 1 of 4 tick and choice fields uncertain; "), std::string::npos) << summary.str();

    // Exported: a column a tick or choice field; the choice of one with two marks is not exported
    // until a person has looked, unless the export is told to go on.
    std::ofstream(work.file("ticks.jsonl")) << records.str();
    ExportOptions exporting;
    exporting.format = OutputFormat::Csv;
    std::ostringstream csv, refused;
    EXPECT_EQ(runExport(work.file("ticks.jsonl"), exporting, csv, refused), 1);
    EXPECT_NE(refused.str().find("uncertain marks"), std::string::npos) << refused.str();
    EXPECT_NE(refused.str().find("two-choices.tif (page 1): Visits"), std::string::npos) << refused.str();
    exporting.allowUnverified = true;
    ASSERT_EQ(runExport(work.file("ticks.jsonl"), exporting, csv, refused), 0) << refused.str();
    std::istringstream lines(csv.str());
    std::string header, oneChoice, twoChoices;
    std::getline(lines, header), std::getline(lines, oneChoice), std::getline(lines, twoChoices);
    EXPECT_EQ(header, "file,page,Surname,Member,Visits,unverified,unreviewed,error\r");
    EXPECT_NE(oneChoice.find(",false,1,,Surname Member Visits,\r"), std::string::npos) << oneChoice;
    EXPECT_NE(twoChoices.find(",false,,Visits,Surname Member Visits,\r"), std::string::npos) << twoChoices;
}

// The QR code says which form a page is, on the page as printed and as scanned askew.
TEST_F(FormMakeTest, APageSaysWhichFormItIsEvenTilted) {
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    const SharedRows page = blankPage(made);
    std::string problem;
    EXPECT_EQ(pageFormCode(*page, problem), "0733");
    straightenImage(*page, Angle::degrees(0.6));
    EXPECT_EQ(pageFormCode(*page, problem), "0733") << "tilted";
    EXPECT_EQ(pageFormCode(*blankPage(test::kKit), problem), std::nullopt) << "the sample form carries no code";
}

// Learnt from a blank, a box standing alone is a tick; boxes alone at one height and one pitch,
// a few boxes apart, are a choice's options; a row of boxes side by side stays a character field.
TEST_F(FormMakeTest, TickBoxesStandingApartAreLearntAsTicksAndChoices) {
    const std::string json = R"({ "code": "0735", "fields": [
        { "name": "Name", "kind": "letters", "x": 40, "y": 60, "boxes": 8 },
        { "name": "Member", "kind": "tick", "x": 22, "y": 95 }, { "name": "Parking", "kind": "tick", "x": 110, "y": 95 },
        { "name": "Volunteer", "kind": "tick", "x": 22, "y": 105 },
        { "name": "Visits", "kind": "choice", "select": "one", "x": 22, "y": 130, "gap": 25,
          "options": [ { "label": "None", "value": "0" }, { "label": "Some", "value": "1" }, { "label": "Many", "value": "9" } ] } ] })";
    ASSERT_EQ(make(json), 0) << errors.str();
    std::string problem;
    const std::optional<FormTemplate> learnt = learnTemplate(*blankPage(made), problem);
    ASSERT_TRUE(learnt) << problem;
    std::vector<std::string> kinds;
    for (const TemplateField& field : learnt->fields)
        kinds.push_back(field.kind == TemplateField::Kind::Tick     ? "tick"
                        : field.kind == TemplateField::Kind::Choice ? "choice of " + std::to_string(field.options.size())
                                                                    : std::to_string(field.boxes) + " boxes");
    EXPECT_EQ(kinds, (std::vector<std::string>{"8 boxes", "tick", "tick", "tick", "choice of 3"}));
    // The learnt template makes a form of the same scan, its ticks in the tick-box file.
    std::ofstream(work.file("learnt.json")) << templateJson(*learnt);
    save(*blankPage(made), "blank.tif");
    ASSERT_EQ(runFormMake(work.file("learnt.json"), work.path() / "relearnt", test::kKit, out, errors, work.file("blank.tif")), 0)
        << errors.str();
    EXPECT_EQ(FormDefinition::load(work.path() / "relearnt").tickFields().size(), 4u);
}

// A pile of two forms, each page read with its own; a page of a form not given fails as such.
TEST_F(FormMakeTest, AMixedPileIsReadEachPageWithTheFormItNames) {
    const fs::path sample = work.path() / "sample", other = work.path() / "other";
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    std::ofstream(work.file("kit.json")) << readWholeFile((test::kKit / "template.json").string()).value_or("");
    ASSERT_EQ(runFormMake(work.file("kit.json"), sample, test::kKit, out, errors), 0) << errors.str();
    ASSERT_EQ(make(R"({"code": "0999", "fields": [{"name": "Id", "kind": "digits", "x": 40, "y": 90, "boxes": 4}]})", other), 0);
    save(*blankPage(made), "membership.tif");
    save(*blankPage(sample), "sample.tif");
    save(*blankPage(other), "other.tif");

    ReadCommandOptions options;
    options.dataDir = sample;
    options.otherDataDirs = {made};
    options.recognizer = RecognizerChoice::Wavelet;
    options.quiet = true;
    std::ostringstream records;
    EXPECT_EQ(runRead({work.file("membership.tif"), work.file("sample.tif"), work.file("other.tif")}, options, records, errors), 1);
    std::istringstream lines(records.str());
    std::vector<nlohmann::json> pages;
    for (std::string line; std::getline(lines, line);) pages.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]["formType"], "0733");
    EXPECT_TRUE(pages[0]["fields"].contains("Surname"));
    EXPECT_EQ(pages[1]["formType"], "0420");
    EXPECT_TRUE(pages[1]["fields"].contains("Name"));
    EXPECT_FALSE(pages[1].contains("error"));
    EXPECT_EQ(pages[2]["error"]["kind"], "wrong-form-type");
    EXPECT_EQ(pages[2]["pageCode"], "0999");
}

// A page whose code names a form whose mark lies elsewhere is that form's code pasted on another
// form: it is refused, never read as the form the code names.
TEST_F(FormMakeTest, APageWhoseCodeNamesAFormItDoesNotLookLikeIsRefused) {
    const fs::path sample = work.path() / "sample";
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    std::ofstream(work.file("kit.json")) << readWholeFile((test::kKit / "template.json").string()).value_or("");
    ASSERT_EQ(runFormMake(work.file("kit.json"), sample, test::kKit, out, errors), 0) << errors.str();
    const SharedRows page = blankPage(sample);  // form 0420, its mark 560 pixels from 0733's
    pasteCode(*page, "0733");
    save(*page, "pasted.tif");
    const std::vector<nlohmann::json> pages = readRecords({work.file("pasted.tif")}, sample, {made}, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]["pageCode"], "0733");
    EXPECT_EQ(pages[0]["error"]["kind"], "not-this-form");
    EXPECT_NE(pages[0]["error"]["message"].get<std::string>().find("mm from where form 0733 prints it"), std::string::npos)
        << pages[0]["error"]["message"];

    // And the other way about: a page of form 0733 that says it is 0420.
    const SharedRows other = blankPage(made);
    pasteCode(*other, "0420");
    save(*other, "pasted-0420.tif");
    const std::vector<nlohmann::json> others = readRecords({work.file("pasted-0420.tif")}, sample, {made}, 1);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0]["pageCode"], "0420");
    EXPECT_EQ(others[0].value("error", nlohmann::json{}).value("kind", ""), "not-this-form") << others[0].dump().substr(0, 600);
}

// A field that is a box field of one form and a tick field of another would share a CSV column and
// an exported value: the batch is refused, naming both.
TEST_F(FormMakeTest, AFieldOfOneNameAndTwoKindsInTwoFormsIsRefused) {
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    const fs::path other = work.path() / "other";
    ASSERT_EQ(make(R"({"code": "0734", "fields": [{"name": "Surname", "kind": "tick", "x": 40, "y": 80}]})", other), 0) << errors.str();
    ReadCommandOptions options;
    options.dataDir = made;
    options.otherDataDirs = {other};
    options.recognizer = RecognizerChoice::Wavelet;
    std::ostringstream records;
    errors.str({});
    EXPECT_EQ(runRead({test::kitPage(1).string()}, options, records, errors), 2);
    EXPECT_NE(errors.str().find("the field Surname is a box field of form 0733 and a tick or choice field of form 0734"), std::string::npos)
        << errors.str();
}

// A page that carries no code, read among two forms, is judged by the rules of the form it turned
// out to be, not the first form's: the membership form's blank page (registered on its print, so
// no mark of the sample form's is found on it) breaks its Surname's rule.
TEST_F(FormMakeTest, APageWithoutACodeIsJudgedByTheRulesOfTheFormItIs) {
    ASSERT_EQ(make(registeredOnPrint(kMembership)), 0) << errors.str();
    const SharedRows page = blankPage(made);
    const Rect place = identityPlace({page->width(), page->height()});
    test::fillRect(*page, place.corner.x, place.corner.y, place.size.width, place.size.height, 255);
    save(*page, "no-code.tif");
    const std::vector<nlohmann::json> pages = readRecords({work.file("no-code.tif")}, test::kKit, {made}, 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]["formType"], "0733");
    EXPECT_EQ(pages[0]["fields"]["Surname"]["brokenRule"]["rule"], "written-boxes") << pages[0]["fields"]["Surname"].dump();
}

// Two codes that name different forms: which form the page is cannot be told, and it is not read.
TEST_F(FormMakeTest, APageCarryingTwoFormsCodesIsNotRead) {
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    const SharedRows page = blankPage(made);
    for (const Rect& square : identityPrint("0420", {page->width(), page->height()}))
        test::fillRect(*page, square.corner.x, square.corner.y - 300, square.size.width, square.size.height, 0);
    save(*page, "two-codes.tif");
    const std::vector<nlohmann::json> pages = readRecords({work.file("two-codes.tif")}, made, {}, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]["error"]["kind"], "wrong-form-type");
    EXPECT_NE(pages[0]["error"]["message"].get<std::string>().find("carries the codes of 2 forms"), std::string::npos)
        << pages[0]["error"]["message"];

    // A code's text reaches the terminal spelled out: no escape sequence colours it or sets its title.
    const SharedRows hostile = blankPage(made);
    pasteCode(*hostile, "\x1B]0;x\x07");
    save(*hostile, "escape.tif");
    errors.str({});
    readRecords({work.file("escape.tif")}, made, {}, 1);
    EXPECT_EQ(errors.str().find('\x1B'), std::string::npos) << errors.str();
    EXPECT_NE(errors.str().find("form \\x1B]0;x\\x07, which is not the form read"), std::string::npos) << errors.str();
}

// A page of another form whose mark lies just where the named form prints its own: its code is
// believed only where the named form's print is on the page too, by either extraction.
TEST_F(FormMakeTest, ACodeIsBelievedOnlyWhereItsFormsPrintIsOnThePage) {
    const fs::path sample = work.path() / "sample";
    std::ofstream(work.file("kit.json")) << readWholeFile((test::kKit / "template.json").string()).value_or("");
    ASSERT_EQ(runFormMake(work.file("kit.json"), sample, test::kKit, out, errors), 0) << errors.str();
    std::string alike = kMembership;
    alike.insert(alike.find("\"fields\""), "\"mark\": [116.5, 21.67], ");  // form 0420's place
    ASSERT_EQ(make(alike), 0) << errors.str();
    const SharedRows page = blankPage(made);
    pasteCode(*page, "0420");
    save(*page, "pasted.tif");
    for (const ExtractionMode extraction : {ExtractionMode::Classic, ExtractionMode::Adaptive}) {
        ReadCommandOptions options;
        options.dataDir = sample;
        options.otherDataDirs = {made};
        options.extraction = extraction;
        options.recognizer = RecognizerChoice::Wavelet;
        options.quiet = true;
        std::ostringstream records;
        EXPECT_EQ(runRead({work.file("pasted.tif")}, options, records, errors), 1) << extractionModeName(extraction);
        const nlohmann::json record = nlohmann::json::parse(records.str());
        EXPECT_EQ(record.value("error", nlohmann::json{}).value("kind", ""), "not-this-form") << extractionModeName(extraction);
        EXPECT_NE(record.value("error", nlohmann::json{}).value("message", "").find("does not carry form 0420's print"), std::string::npos)
            << record.dump().substr(0, 400);
    }
}

// A form registered on its print, its page fed a degree crooked: learnt from the crooked blank, the
// blank is turned level first; read, the page is straightened by what the fit finds and its written
// box found.
TEST_F(FormMakeTest, ACrookedPageOfAFormRegisteredOnItsPrintIsTurnedLevel) {
    ASSERT_EQ(make(registeredOnPrint(kMembership)), 0) << errors.str();
    const SharedRows page = blankPage(made);
    std::vector<std::string> problems;
    const Rect box = templateBoxes(readTemplate(kMembership, problems)->fields[0])[1];
    test::drawInk(*page, box.corner.x + 18, box.corner.y + 16, 22, 34);
    const Angle crooked = Angle::degrees(1.0);
    straightenImage(*page, crooked);
    save(*page, "crooked.tif");

    RowArray blank = copyOf(*page);
    std::string problem;
    const std::optional<FormTemplate> learnt = learnTemplate(blank, problem);
    ASSERT_TRUE(learnt) << problem;
    EXPECT_NEAR(learnt->straightenedBy.inDegrees(), -crooked.inDegrees(), 0.1);

    const FormDefinition form = FormDefinition::load(made);
    const PageReading reading = readWith(form, work.file("crooked.tif"), ExtractionMode::Adaptive);
    ASSERT_EQ(reading.error(), nullptr) << reading.error()->message;
    EXPECT_NEAR(reading.straightenedBy.inDegrees(), -crooked.inDegrees(), 0.1);
    std::vector<std::string> written;
    for (const BoxReading& read : reading.boxes)
        if (read.status == BoxStatus::Written) written.push_back(read.field + " " + std::to_string(read.index));
    EXPECT_EQ(written, std::vector<std::string>{"Surname 1"});
}

// Forms registered on their print, without marks or codes: each page of a pile is read with the
// form whose print it carries, and a page of a form not given fails as not-this-form.
TEST_F(FormMakeTest, APileOfFormsWithoutMarksOrCodesIsReadEachPageWithItsOwn) {
    const fs::path first = work.path() / "first", second = work.path() / "second", third = work.path() / "third";
    ASSERT_EQ(make(registeredOnPrint(kMembership), first), 0) << errors.str();
    ASSERT_EQ(make(R"({"code": "0998", "registration": "print", "title": "VISITOR PASS", "fields": [
        {"name": "Badge", "kind": "digits", "label": "Badge number", "x": 30, "y": 60, "boxes": 6, "box": [7, 8], "gap": 2},
        {"name": "Host", "kind": "letters", "label": "Host", "x": 30, "y": 120, "boxes": 14, "rows": 2, "rowGap": 4}]})",
                   second),
              0)
        << errors.str();
    ASSERT_EQ(make(R"({"code": "0997", "registration": "print", "title": "KEY RETURN", "fields": [
        {"name": "Key", "kind": "alphanumeric", "label": "Key", "x": 120, "y": 200, "boxes": 5, "box": [9, 10], "gap": 3}]})",
                   third),
              0)
        << errors.str();
    // Printed elsewhere: no QR code, only the print.
    const auto withoutCode = [&](const fs::path& form, const std::string& name) {
        const SharedRows page = blankPage(form);
        const Rect place = identityPlace({page->width(), page->height()});
        test::fillRect(*page, place.corner.x, place.corner.y, place.size.width, place.size.height, 255);
        save(*page, name);
        return work.file(name);
    };
    const std::vector<nlohmann::json> pages = readRecords(
        {withoutCode(second, "second.tif"), withoutCode(first, "first.tif"), withoutCode(third, "third.tif")}, first, {second}, 1);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]["formType"], "0998");
    EXPECT_EQ(pages[0]["registration"]["by"], "print");
    EXPECT_LT(pages[0]["registration"]["residualMm"].get<double>(), 0.1);
    EXPECT_FALSE(pages[0].contains("error")) << pages[0]["error"];
    EXPECT_EQ(pages[1]["formType"], "0733");
    EXPECT_FALSE(pages[1].contains("error")) << pages[1]["error"];
    EXPECT_EQ(pages[2]["error"]["kind"], "not-this-form");
    EXPECT_NE(pages[2]["error"]["message"].get<std::string>().find("none of the forms read (0733, 0998)"), std::string::npos)
        << pages[2]["error"]["message"];
}

// A form printed elsewhere: its blank scan is the reference page, its mark the one found on it.
TEST_F(FormMakeTest, ABlankScanOfAFormPrintedElsewhereIsItsReference) {
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    // Printed elsewhere with the mark further down: the scan's own place is the one that counts.
    const SharedRows printed = blankPage(made);
    RowArray scan(printed->height(), printed->width());
    for (std::int32_t y = 0; y < scan.height(); ++y)
        for (std::int32_t x = 0; x < scan.width(); ++x) scan[y][x] = y >= 40 ? (*printed)[y - 40][x] : 255;
    save(scan, "blank-scan.tif");
    const fs::path reference = work.path() / "reference";
    std::ofstream(work.file("form.json")) << kMembership;
    ASSERT_EQ(runFormMake(work.file("form.json"), reference, test::kKit, out, errors, work.file("blank-scan.tif")), 0) << errors.str();
    EXPECT_FALSE(fs::exists(reference / "form.pdf"));
    const FormDefinition form = FormDefinition::load(reference);
    EXPECT_EQ(definitionProblems(form), std::vector<std::string>{});
    EXPECT_EQ(form.geometry().mark.y, templateMark(*readTemplate(kMembership, errorsSeen))->y + 40);

    RowArray white(3508, 2480);
    test::fillRect(white, 0, 0, 2480, 3508, 255);
    save(white, "white.tif");
    // Neither a mark nor print enough to register a page on.
    EXPECT_EQ(runFormMake(work.file("form.json"), work.path() / "none", test::kKit, out, errors, work.file("white.tif")), 2);
    EXPECT_NE(errors.str().find("no registration mark is found on it"), std::string::npos) << errors.str();
    EXPECT_NE(errors.str().find("and it prints too little to register its pages on"), std::string::npos) << errors.str();
}

// A blank form made elsewhere is learnt: every group of boxes, its counts and rows exact, its
// place within 1.5 mm and its box within 0.5 mm; the learnt template then makes a form that
// reads the filled scan.
TEST_F(FormMakeTest, ABlankFormIsLearntAndItsLearntTemplateReadsItsFilledPage) {
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    std::vector<std::string> problems;
    const FormTemplate designed = *readTemplate(kMembership, problems);
    const fs::path learnt = work.path() / "learnt.json";
    ASSERT_EQ(runFormLearn(made / "reference-page.tif", learnt, out, errors), 0) << errors.str();
    const std::optional<FormTemplate> learned = readTemplate(readWholeFile(learnt.string()).value_or(""), problems);
    ASSERT_TRUE(learned) << ::testing::PrintToString(problems);
    ASSERT_EQ(learned->fields.size(), 3u) << "the three box fields; the line is no group of boxes";
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(learned->fields[i].name, "Field" + std::to_string(i + 1));
    test::expectLearntAsDesigned(*learned, designed, 1.5, 0.5);

    // The designer gives the form its code: this scan carries 0733's QR code.
    std::string text = readWholeFile(learnt.string()).value_or("");
    text.replace(text.find("LEARNED"), 7, "0733");
    std::ofstream(learnt, std::ios::trunc) << text;
    const fs::path reference = work.path() / "from-learnt";
    ASSERT_EQ(runFormMake(learnt, reference, test::kKit, out, errors, made / "reference-page.tif"), 0) << errors.str();
    const SharedRows filled = blankPage(made);
    const std::vector<Rect> born = templateBoxes(designed.fields[1]);
    test::drawInk(*filled, born[2].corner.x + 14, born[2].corner.y + 14, 20, 25);
    save(*filled, "filled.tif");
    const FormDefinition form = FormDefinition::load(reference);
    const PageReading reading = readWith(form, work.file("filled.tif"), ExtractionMode::Adaptive);
    ASSERT_EQ(reading.error(), nullptr) << reading.error()->message;
    std::vector<std::string> written;
    for (const BoxReading& box : reading.boxes)
        if (box.status == BoxStatus::Written) written.push_back(box.field + " " + std::to_string(box.index));
    EXPECT_EQ(written, std::vector<std::string>{"Field2 2"});
}

// Making a form again into a folder whose files are links (to the shipped recognisers, or to
// another form's files) replaces the links and leaves what they name as it was.
TEST_F(FormMakeTest, LinksInTheFolderAreReplacedNotWrittenThrough) {
    fs::create_directories(made);
    const fs::path otherTypes = work.file("other-Type.txt"), otherNetwork = work.file("other-network.dat");
    std::ofstream(otherTypes) << "0420\n";
    std::ofstream(otherNetwork) << "another network";
    fs::create_symlink(otherTypes, made / "Type.txt");
    fs::create_symlink(otherNetwork, made / "TrainingOnly32x32_English_Num_w.dat");
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    EXPECT_EQ(readWholeFile(otherTypes.string()), "0420\n");
    EXPECT_EQ(readWholeFile(otherNetwork.string()), "another network");
    EXPECT_FALSE(fs::is_symlink(made / "Type.txt"));
    EXPECT_EQ(readWholeFile((made / "Type.txt").string()), "0733\n");
    EXPECT_EQ(readWholeFile((made / "TrainingOnly32x32_English_Num_w.dat").string()),
              readWholeFile((test::kKit / "TrainingOnly32x32_English_Num_w.dat").string()));
}

// Neither a mark nor print enough to register on: one box on white paper.
TEST_F(FormMakeTest, APageWithoutARegistrationMarkOrPrintTeachesNothing) {
    RowArray white(3508, 2480);
    test::fillRect(white, 0, 0, 2480, 3508, 255);
    test::drawBox(white, 400, 900, 60, 66);
    save(white, "marked-not.tif");
    EXPECT_EQ(runFormLearn(work.file("marked-not.tif"), work.path() / "t.json", out, errors), 2);
    EXPECT_NE(errors.str().find("no registration mark is found on it"), std::string::npos) << errors.str();
}

TEST_F(FormMakeTest, AWrongTemplateIsRefusedWithEveryProblemAndNothingMade) {
    EXPECT_EQ(make(R"({"code": "0733", "fields": [{"name": "A", "kind": "dates", "x": 20, "y": 80},
                                                   {"name": "B", "kind": "digits", "script": "greek", "x": 20, "y": 100}]})"),
              2);
    EXPECT_NE(errors.str().find("field A: \"kind\" must be"), std::string::npos) << errors.str();
    EXPECT_NE(errors.str().find("field B: \"script\" must be"), std::string::npos) << errors.str();
    EXPECT_FALSE(fs::exists(made));
}

// The sample form made anew into its own folder, its networks taken from that folder: the same
// definitions, nothing left of the make but the form.
TEST_F(FormMakeTest, TheSampleFormMadeIntoItsOwnFolderIsTheSameForm) {
    fs::create_directories(made);
    test::copyDataFiles(test::kKit, made);
    out.str({}), errors.str({});
    ASSERT_EQ(runFormMake(test::kKit / "template.json", made, made, out, errors), 0) << errors.str();
    for (const char* file : {"roifile.txt", "Boxes_0420.txt", "ImageFile.txt", "FieldRules.txt", "Type.txt"})
        EXPECT_EQ(readWholeFile((made / file).string()), readWholeFile((test::kKit / file).string())) << file;
    for (const auto& entry : fs::directory_iterator(made)) EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// A form that would not read is not made, and the form that was in the folder stays whole: here a
// networks folder whose model is no model, which only loading the made form finds.
TEST_F(FormMakeTest, AFormThatWouldNotReadIsNotMadeAndTheEarlierOneStays) {
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    const std::optional<std::string> earlierRegions = readWholeFile((made / "roifile.txt").string());
    test::TempDir networks;
    test::copyDataFiles(test::kKit, networks.path());
    fs::remove(networks.path() / "English_Abh.onnx");
    std::ofstream(networks.path() / "English_Abh.onnx") << "not a model";
    std::ofstream(work.file("other.json")) << R"({"code": "0734", "fields": [{"name": "Town", "kind": "letters", "x": 40, "y": 80}]})";
    out.str({}), errors.str({});
    EXPECT_EQ(runFormMake(work.file("other.json"), made, networks.path(), out, errors), 2);
    EXPECT_NE(errors.str().find("makes a form that cannot be read: The model file " + (made / "English_Abh.onnx").string()),
              std::string::npos)
        << errors.str();
    EXPECT_EQ(readWholeFile((made / "roifile.txt").string()), earlierRegions);
    EXPECT_EQ(readWholeFile((made / "Type.txt").string()), "0733\n");
    for (const auto& entry : fs::directory_iterator(made)) EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();

    // Into a folder of its own, the refused form leaves no folder behind.
    out.str({}), errors.str({});
    EXPECT_EQ(runFormMake(work.file("other.json"), work.path() / "never", networks.path(), out, errors), 2);
    EXPECT_FALSE(fs::exists(work.path() / "never"));
}

// A form made from a blank scan prints nothing of its own: the earlier form's printout goes with it.
TEST_F(FormMakeTest, AFormMadeOverAnotherLeavesNoneOfItsPages) {
    ASSERT_EQ(make(kMembership), 0) << errors.str();
    ASSERT_TRUE(fs::exists(made / "form.pdf"));
    out.str({}), errors.str({});
    ASSERT_EQ(runFormMake(test::kKit / "template.json", made, test::kKit, out, errors, test::kKit / "reference-page.tif"), 0)
        << errors.str();
    EXPECT_FALSE(fs::exists(made / "form.pdf")) << "the membership form's printout";
    EXPECT_EQ(readWholeFile((made / "Type.txt").string()), "0420\n");
}

// A make stopped before its form moves in (Ctrl+C, say) leaves the earlier form as it was, and
// nothing of itself.
TEST(FormFolder, AMakeThatNeverMovesInLeavesTheFolderAsItWas) {
    test::TempDir dir;
    std::ofstream(dir.file("Type.txt")) << "0420\n";
    std::ofstream(dir.file("form.pdf")) << "the earlier form";
    {
        FormFolder folder;
        std::string problem;
        ASSERT_TRUE(folder.open(dir.path(), problem)) << problem;
        std::ofstream(folder.staging() / "Type.txt") << "0733\n";
    }
    EXPECT_EQ(readWholeFile(dir.file("Type.txt")), "0420\n");
    EXPECT_EQ(readWholeFile(dir.file("form.pdf")), "the earlier form");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace quillon::cli
