// quillon export over the results of two kit pages: refused while uncertain characters are not
// verified, written once they are (or when allowed); and what quillon read records for a reviewer.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ExportCommand.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "XlsxTable.h"
#include "form/FieldRules.h"
#include "verification/VerificationSession.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using test::kKit;

std::string kitPageName(int number) { return test::kitPage(number).string(); }

// readBatch() writes `results_`, or a test writes that file itself; exportResults() then runs the
// export and leaves its output in `out_` and `errors_`. GoogleTest makes a new fixture for each
// test, so none sees another's batch.
class ExportCommandTest : public ::testing::Test {
protected:
    // Kit pages 1 and 2 read with their images kept and a confidence floor of 0.9, with the rules
    // given (the kit's own when nothing is given).
    int readBatch(const std::string& rules = {}) {
        const fs::path data = dir_.path() / "data";
        fs::create_directories(data);
        test::copyDataFiles(kKit, data);
        // Written after the copy and into it, so these rules replace the copied ones and the kit
        // itself stays unchanged.
        if (!rules.empty()) std::ofstream(data / FieldRules::kFileName) << rules;
        fs::create_directories(dir_.path() / "images");
        ReadCommandOptions options;
        options.dataDir = data;
        options.minConfidence = 0.9f;
        options.keepImages = dir_.path() / "images";
        options.quiet = true;
        std::ofstream out(results_);
        return runRead({kitPageName(1), kitPageName(2)}, options, out, errors_);
    }
    std::vector<Json> records() const {
        std::ifstream in(results_);
        std::vector<Json> all;
        for (std::string line; std::getline(in, line);) all.push_back(Json::parse(line));
        return all;
    }
    static ExportOptions allowingUnverified() {
        ExportOptions options;
        options.allowUnverified = true;
        return options;
    }
    static ExportOptions at(double level) {
        ExportOptions options;
        options.minConfidence = level;
        return options;
    }
    static ExportOptions asCsv() {
        ExportOptions options;
        options.format = OutputFormat::Csv;
        return options;
    }
    int exportResults(const fs::path& file, ExportOptions options = {}) {
        // Both streams start empty, so a test that exports several times sees the last export
        // alone. What readBatch() left in `errors_` is lost here too.
        out_.str({});
        errors_.str({});
        return runExport(file, options, out_, errors_);
    }

    test::TempDir dir_;
    // Built from `dir_`, so it has to stay declared after it: members are initialized in the order
    // of their declaration.
    fs::path results_ = dir_.path() / "batch.jsonl";
    std::ostringstream out_, errors_;
};

TEST_F(ExportCommandTest, RefusesWhileUncertainCharactersAreUnverifiedAndWritesOnceTheyAre) {
    ASSERT_EQ(readBatch(), 0) << errors_.str();
    EXPECT_EQ(exportResults(results_), 1);
    EXPECT_EQ(out_.str(), "") << "nothing half-verified goes out";
    // Name and Address of page 1 and Address of page 2 make the 3 fields; the Pin is not among
    // them.
    EXPECT_NE(errors_.str().find("3 fields with 14 uncertain characters"), std::string::npos) << errors_.str();
    EXPECT_NE(errors_.str().find(kitPageName(1) + " (page 1): Name, Address\n"), std::string::npos) << errors_.str();
    EXPECT_NE(errors_.str().find(kitPageName(2) + " (page 1): Address\n"), std::string::npos) << errors_.str();

    EXPECT_EQ(exportResults(results_, allowingUnverified()), 0);
    const Json allowed = Json::parse(out_.str().substr(0, out_.str().find('\n')));
    // `unverified` names the fields with uncertain characters, `unreviewed` those no one has
    // looked at, so the Pin stands in the second alone. ordered_json compares members in their
    // order, so the order of the fields is checked too.
    EXPECT_EQ(allowed, (Json{{"file", kitPageName(1)},
                             {"page", 1},
                             {"fields", {{"Name", "SOFJA WOIG"}, {"Address", "208 QUEEI CLOSE\nMILTON 21"}, {"Pin", "613307"}}},
                             {"unverified", {"Name", "Address"}},
                             {"unreviewed", {"Name", "Address", "Pin"}}}));
    EXPECT_EQ(exportResults(results_, at(0.1)), 0) << "nothing is uncertain below a level of 0.1";

    std::string problem;
    std::optional<VerificationSession> session = VerificationSession::open(results_, {}, problem);
    ASSERT_TRUE(session) << problem;
    session->selectBox(3);
    // The ASSERT in the loop below leaves the test at the first refusal; without it a field that
    // cannot be accepted would keep the loop running for ever.
    session->type("I");
    while (session->fieldsLeft() > 0) ASSERT_EQ(session->acceptField(), "");
    EXPECT_EQ(exportResults(session->savedTo(), asCsv()), 0) << errors_.str();
    std::istringstream rows(out_.str());
    std::string header, first;
    // std::getline drops the \n of a row and leaves the \r before it, which is why the expected
    // rows end in one.
    std::getline(rows, header);
    std::getline(rows, first);
    EXPECT_EQ(header, "file,page,Name,Address,Pin,unverified,unreviewed,error\r");
    EXPECT_EQ(first, kitPageName(1) + ",1,SOFIA WOIG,208 QUEEI CLOSE / MILTON 21,613307,,Pin,\r")
        << "the rows of a field on one line; the Pin, which no flag pointed at, named as no one reviewed it";
}

TEST_F(ExportCommandTest, ResultsThatCannotBeReadAreNamedWithTheirLine) {
    std::ofstream(results_) << "{\"schema\":3}\n";
    EXPECT_EQ(exportResults(results_), 2);
    EXPECT_EQ(errors_.str(), "quillon export: " + results_.string() + ", line 1: not a record of quillon read\n");
    EXPECT_EQ(exportResults(dir_.path() / "missing.jsonl"), 2);

    // Refused before they are parsed: a parser copies nested values recursively, and takes
    // several times a line's size.
    const std::string record = "{\"schema\":3,\"file\":\"a.tif\",\"page\":1,\"fields\":{}";
    // The first case has 20000 brackets inside the record's own object, hence 20001 deep. The
    // second has a string of 17 * 2^20 characters, past the 16 MB limit. The third asks for layout
    // 4294967299, which is 2^32 + 3: cut to 32 bits it would be 3, the layout that is accepted.
    const struct {
        std::string line;
        const char* says;
    } refused[] = {
        {record + ",\"unused\":" + std::string(20'000, '[') + std::string(20'000, ']') + "}",
         "line 2: its values nest 20001 deep; a record nests at most 64"},
        {record + ",\"unused\":\"" + std::string(17u << 20, 'x') + "\"}", "line 2: the line is 17 MB long; a record is at most 16 MB"},
        {"{\"schema\":4294967299,\"file\":\"a.tif\",\"page\":1,\"fields\":{}}", "line 2: written in record layout 4294967299"},
    };
    for (const auto& [line, says] : refused) {
        std::ofstream(results_) << record << "}\n" << line << "\n";
        EXPECT_EQ(exportResults(results_), 2) << says;
        EXPECT_NE(errors_.str().find(says), std::string::npos) << errors_.str().substr(0, 300);
    }
}

TEST_F(ExportCommandTest, CsvHasAColumnForEveryFieldOfEveryRecord) {
    // Two forms in one batch: a page of each, a field of one box each.
    const auto page = [](const char* file, const char* field, const char* character) {
        Json record{{"schema", 3}, {"file", file}, {"page", 1}};
        // A confidence of 1.0 leaves nothing uncertain, so the export below needs no allowance for
        // unverified characters.
        const Json box{{"index", 0},
                       {"x", 10},
                       {"y", 10},
                       {"width", 40},
                       {"height", 40},
                       {"row", 0},
                       {"status", "written"},
                       {"character", character},
                       {"confidence", 1.0}};
        record["fields"][field] = {{"text", character}, {"boxes", Json::array({box})}};
        return record.dump() + "\n";
    };
    std::ofstream(results_) << page("a.tif", "Name", "A") << page("b.tif", "Surname", "R");
    ASSERT_EQ(exportResults(results_, asCsv()), 0) << errors_.str();
    // The columns are the fields of both records together, and one that a record lacks stays
    // empty: b.tif has nothing under Name, then R under Surname.
    EXPECT_EQ(out_.str(), "file,page,Name,Surname,unverified,unreviewed,error\r\na.tif,1,A,,,Name,\r\nb.tif,1,,R,,Surname,\r\n");
    EXPECT_EQ(
        errors_.str(),
        "quillon export: 2 fields were exported as read, no one having reviewed them; each record names them in its unreviewed column\n");
}

// The workbook: a sheet a form (the pages not read on one of their own), a row a page, every cell
// as the records say, a field's text a text cell whatever it holds, its cell marked while it waits
// for review.
TEST_F(ExportCommandTest, AWorkbookSaysWhatTheRecordsSayCellByCellAndKeepsLeadingZeros) {
    ASSERT_EQ(readBatch(), 0) << errors_.str();
    // A third page whose Pin starts with zeros, and a page not read.
    Json zeros = records().at(0);
    zeros["file"] = "zeros.tif";
    const char* pin[] = {"0", "0", "7", "0", "4", "2"};
    // Only the characters of the boxes change, so the 007042 expected below has to be put together
    // from the boxes.
    for (std::size_t i = 0; i < 6; ++i) zeros["fields"]["Pin"]["boxes"][i]["character"] = pin[i];
    {
        // Appended, so the two pages read stay first; the end of the block closes the file before
        // it is read back.
        std::ofstream add(results_, std::ios::app);
        add << zeros.dump() << "\n";
        add << R"({"schema": 3, "file": "gone.tif", "page": 1, "formType": null, "fields": {}, "error": {"kind": "unreadable-page", "message": "the file does not exist"}})"
            << "\n";
    }
    std::string problem;
    const std::optional<ResultsFile> results = ResultsFile::read(results_, {}, problem);
    ASSERT_TRUE(results) << problem;
    ExportOptions options = allowingUnverified();
    options.format = OutputFormat::Xlsx;
    ASSERT_EQ(exportResults(results_, options), 0) << errors_.str();
    const fs::path workbook = dir_.path() / "batch.xlsx";
    std::ofstream(workbook, std::ios::binary) << out_.str();
    const std::map<std::string, test::XlsxSheet> sheets = test::readXlsx(workbook);
    ASSERT_EQ(sheets.size(), 2u);
    const test::XlsxSheet& form = sheets.at("Form 0420");
    ASSERT_EQ(form.size(), 4u) << "the header and three pages";
    std::vector<std::string> header;
    for (const test::XlsxCell& cell : form[0]) header.push_back(cell.text);
    EXPECT_EQ(header, (std::vector<std::string>{"file", "page", "needsReview", "Name", "Address", "Pin", "unverified", "unreviewed",
                                                "errorKind", "error"}));
    // Row 0 is the header, so page i stands in row i + 1. The page not read comes last in the
    // results and has no row here.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<test::XlsxCell>& row = form[i + 1];
        ASSERT_GE(row.size(), 6u);
        EXPECT_EQ(row[0].text, results->pages()[i].file);
        EXPECT_TRUE(row[1].number);
        EXPECT_EQ(row[1].text, "1");
        for (std::size_t f = 0; f < 3; ++f) {
            // The fields of all pages lie in one list, and `firstField` is where this page's
            // begin. In the sheet they begin at column 3, after file, page and needsReview.
            const ReviewField& field = results->fields()[results->pages()[i].firstField + f];
            EXPECT_EQ(row[3 + f].text, field.text()) << field.name;
            // A number cell would turn 007042 into 7042.
            EXPECT_FALSE(row[3 + f].number) << field.name;
            // Checked both ways: a field that needs no review must have style 0. The level is the
            // 0.9 that readBatch() set.
            EXPECT_EQ(row[3 + f].style != 0, field.needsReview(0.9)) << field.name << ": marked while it waits for review";
        }
    }
    EXPECT_EQ(form[3][5].text, "007042") << "the zeros stay";
    const test::XlsxSheet& notRead = sheets.at("Pages not read");
    ASSERT_EQ(notRead.size(), 2u);
    EXPECT_EQ(notRead[1][0].text, "gone.tif");
    // Counted back from the end of this sheet's header, where the kind of error and its message
    // stand.
    EXPECT_EQ(notRead[1].at(notRead[0].size() - 2).text, "unreadable-page");
    EXPECT_EQ(notRead[1].at(notRead[0].size() - 1).text, "the file does not exist");
}

TEST_F(ExportCommandTest, RecordsNameThePageAndImagesAndTheRulesFieldsBreak) {
    // A rule gives a field, the least number of written boxes and, if wanted, a pattern. Name has
    // 9 written boxes against 12. The Pin has its 6, but the pattern must match the whole text: a
    // search would have found five digits within 613307.
    ASSERT_EQ(readBatch("Pin 6 [0-9]{5}\nName 12\n"), 0) << errors_.str();
    const std::vector<Json> read = records();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]["pageFile"], fs::absolute(kitPageName(1)).string());
    // 0.9f widened to a double is about 0.89999998, so this equality needs the record to hold the
    // short decimal 0.9.
    EXPECT_EQ(read[0]["minConfidence"], 0.9);
    const Json& pin = read[0]["fields"]["Pin"];
    EXPECT_EQ(pin["brokenRule"], (Json{{"rule", "pattern"}, {"pattern", "[0-9]{5}"}}));
    EXPECT_EQ(read[0]["fields"]["Name"]["brokenRule"], (Json{{"rule", "written-boxes"}, {"atLeast", 12}, {"written", 9}}));
    EXPECT_FALSE(read[0]["fields"]["Address"].contains("brokenRule"));
    const fs::path image = pin["boxes"][0]["imageFile"].get<std::string>();
    // The folder is named by the page's place in the batch, counted from 1, and its file name
    // without the ending.
    EXPECT_EQ(image, dir_.path() / "images" / "1-filled-01" / "Pin_0.tif");
    EXPECT_TRUE(fs::exists(image));
    EXPECT_TRUE(fs::exists(read[0]["lineRegions"][0]["imageFile"].get<std::string>())) << "the signature too";
    // No confidence lies below 0.0, so Address, held back at 0.9, is not named, while Name and Pin
    // still are.
    EXPECT_EQ(exportResults(results_, at(0.0)), 1) << "a broken rule needs review at any level";
    EXPECT_NE(errors_.str().find(kitPageName(1) + " (page 1): Name, Pin\n"), std::string::npos) << errors_.str();
}

}  // namespace
}  // namespace quillon::cli
