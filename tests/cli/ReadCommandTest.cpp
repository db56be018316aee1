// quillon read: whole kit pages read to JSON Lines and CSV, the same for any number of jobs,
// nothing left on disk, failed pages reported while the others are still written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "CsvTable.h"
#include "OnnxModelBuilder.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "XlsxTable.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;
using test::kKit;

// The records without the time each took, which no two runs share.
std::string withoutTimes(const std::string& jsonLines) { return std::regex_replace(jsonLines, std::regex(R"(,"seconds":[^,}]*)"), ""); }

using test::jsonRecords;

class ReadCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("TMPDIR");
        previousTmp_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("TMPDIR", tmp_.path().c_str(), 1);
        options_.dataDir = kKit;
    }
    void TearDown() override {
        if (previousTmp_)
            setenv("TMPDIR", previousTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    int read(const std::vector<std::string>& pages) {
        out_.str({});
        errors_.str({});
        return runRead(pages, options_, out_, errors_);
    }
    static std::string page(int number) { return (kKit / "pages" / ("filled-0" + std::to_string(number) + ".tif")).string(); }

    test::TempDir tmp_;
    std::optional<std::string> previousTmp_;
    ReadCommandOptions options_;
    std::ostringstream out_, errors_;
};

TEST_F(ReadCommandTest, ReadsEveryFieldWithItsOwnNetworkTheSameForAnyNumberOfJobs) {
    // the texts below are what the classic boxes read through the wavelet networks
    options_.extraction = ExtractionMode::Classic;
    options_.recognizer = RecognizerChoice::Wavelet;
    const std::vector<std::string> pages{page(1), page(2), page(3), page(4)};
    ASSERT_EQ(read(pages), 0) << errors_.str();
    const std::string oneJob = withoutTimes(out_.str());
    const auto parsed = jsonRecords(oneJob);
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[0]["file"], page(1));
    EXPECT_EQ(parsed[0]["formType"], "0420");
    EXPECT_GT(parsed[0]["mark"]["armH"], 380);
    EXPECT_EQ(parsed[0]["fields"]["Pin"]["text"], "613307");                                    // digits through the numeral network
    EXPECT_EQ(parsed[1]["fields"]["Name"]["text"], "HANNA FARAH");                              // letters, the empty box between kept
    EXPECT_EQ(parsed[0]["fields"]["Address"]["text"].get<std::string>().substr(0, 4), "208 ");  // alphanumerics
    EXPECT_EQ(parsed[0]["fields"]["Pin"]["boxes"].size(), 6u);
    EXPECT_EQ(parsed[0]["messages"], nlohmann::json::array());
    EXPECT_FALSE(parsed[0].contains("error"));

    options_.jobs = 3;
    ASSERT_EQ(read(pages), 0);
    EXPECT_EQ(withoutTimes(out_.str()), oneJob) << "records and their order do not depend on the jobs";
    EXPECT_TRUE(fs::is_empty(tmp_.path())) << "no field image stays on disk";
}

// Kit page 1's Address, 208 QUEEN CLOSE / MILTON 21: box by box, as each box reads; in context, its
// words as letters or digits; with a word list, QUEEN as listed.
TEST_F(ReadCommandTest, AFieldIsReadAsAWholeUnlessContextIsOff) {
    const auto address = [&]() {
        EXPECT_EQ(read({page(1)}), 0) << errors_.str();
        return jsonRecords(withoutTimes(out_.str())).at(0)["fields"]["Address"];
    };
    options_.context = false;
    EXPECT_EQ(address()["text"], "208 QMEEI CL0SE\nMILT0N 21");

    options_.context = true;
    const auto inContext = address();
    EXPECT_EQ(inContext["text"], "208 QUEEI CLOSE\nMILTON 21");
    const auto& thirdOfClose = inContext["boxes"][12];
    EXPECT_EQ(thirdOfClose["character"], "O");
    EXPECT_EQ(thirdOfClose["context"], "word");
    EXPECT_EQ(thirdOfClose["recognized"]["character"], "0");

    const fs::path data = tmp_.path() / "data";
    fs::create_directory(data);
    test::copyDataFiles(kKit, data);
    std::ofstream(data / "FieldRules.txt", std::ios::app) << "Address list streets.txt\n";
    std::ofstream(data / "streets.txt") << "Queen\nRiverton\nSpringfield\n";
    options_.dataDir = data;
    const auto listed = address();
    EXPECT_EQ(listed["text"], "208 QUEEN CLOSE\nMILTON 21");
    EXPECT_EQ(listed["boxes"][8]["context"], "list");

    fs::copy_file(kKit / "FieldRules.txt", data / "FieldRules.txt", fs::copy_options::overwrite_existing);
    std::ofstream(data / "FieldRules.txt", std::ios::app) << "Address code\n";
    EXPECT_EQ(address()["text"], "208 QMEEI CL0SE\nMILT0N 21") << "a field of codes reads no word as of one kind";
}

// The committed kit pages read end to end, against tests/data/gold/kit-pages.jsonl. After a
// deliberate change, regenerate it from the top of the repository with
//   LC_ALL=C build/release/cli/quillon read --quiet --jobs 1 --data data/form-0420 data/form-0420/pages/*.tif |
//     sed -E 's/,"seconds":[^,}]*//' > tests/data/gold/kit-pages.jsonl
TEST_F(ReadCommandTest, TheKitPagesReadAsTheGoldFileSays) {
    const fs::path source = fs::path(QUILLON_SHIPPED_DATA_DIR).parent_path();
    const fs::path previous = fs::current_path();
    fs::current_path(source);  // the gold file names the pages as the command above does
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator("data/form-0420/pages"))
        if (entry.path().extension() == ".tif") pages.push_back("data/form-0420/pages/" + entry.path().filename().string());
    std::sort(pages.begin(), pages.end());
    options_.dataDir = "data/form-0420";
    const int status = read(pages);
    fs::current_path(previous);
    ASSERT_EQ(status, 0) << errors_.str();

    std::ifstream goldFile(source / "tests" / "data" / "gold" / "kit-pages.jsonl");
    std::stringstream gold;
    gold << goldFile.rdbuf();
    const auto expected = jsonRecords(gold.str()), actual = jsonRecords(withoutTimes(out_.str()));
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        nlohmann::json expectedRecord = expected[i], actualRecord = actual[i];
        expectedRecord.erase("version"), actualRecord.erase("version");  // the gold outlives releases
        EXPECT_EQ(actualRecord, expectedRecord) << pages[i];
    }
}

TEST_F(ReadCommandTest, AFailedPageSaysWhyAndTheOthersAreStillWritten) {
    test::TempDir blank;
    std::ofstream(blank.file("not-a-page.tif")) << "text";
    options_.jobs = 2;
    EXPECT_EQ(read({blank.file("missing.tif"), page(2), blank.file("not-a-page.tif")}), 1);
    const auto parsed = jsonRecords(out_.str());
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0]["error"], (nlohmann::json{{"kind", "unreadable-page"}, {"message", "the file does not exist"}}));
    EXPECT_EQ(parsed[0]["mark"], nullptr);
    EXPECT_FALSE(parsed[1].contains("error"));
    EXPECT_EQ(parsed[2]["error"]["kind"], "unreadable-page");
    EXPECT_NE(errors_.str().find("quillon read: " + blank.file("missing.tif") + ": the file does not exist\n"), std::string::npos);
    EXPECT_NE(errors_.str().find("quillon read: 1 pages read, 2 failed, 0 not begun;"), std::string::npos) << "the summary";
}

TEST_F(ReadCommandTest, ABlankFormHasItsMarkAndEmptyFields) {
    options_.quiet = true;
    EXPECT_EQ(read({(kKit / "reference-page.tif").string()}), 0) << errors_.str();
    const auto blank = jsonRecords(out_.str());
    EXPECT_EQ(blank[0]["mark"], (nlohmann::json{{"x", 1376}, {"y", 256}, {"armH", 441}, {"armV", 286}}));
    EXPECT_EQ(blank[0]["fields"]["Name"]["text"], "");
    EXPECT_EQ(blank[0]["fields"]["Name"]["boxes"][0]["status"], "empty");
    EXPECT_EQ(errors_.str(), "") << "--quiet leaves out the summary";
}

TEST_F(ReadCommandTest, AnUnusableDataDirectoryIsReportedOnceBeforeAnyPage) {
    test::TempDir dir;
    test::copyDataFiles(kKit, dir.path());
    fs::remove(dir.path() / "Boxes_0420.txt");
    fs::remove(dir.path() / "TrainingOnly32x32_English_Num_w.dat");
    fs::create_symlink(dir.path() / "nowhere.dat", dir.path() / "TrainingOnly32x32_English_Num_w.dat");
    options_.dataDir = dir.path();
    options_.recognizer = RecognizerChoice::Wavelet;
    EXPECT_EQ(read({page(1), page(2)}), 2);
    EXPECT_EQ(out_.str(), "") << "no page is read";
    const std::string errors = errors_.str();
    EXPECT_NE(errors.find((dir.path() / "Boxes_0420.txt").string() + " is missing"), std::string::npos) << errors;
    EXPECT_NE(errors.find("TrainingOnly32x32_English_Num"), std::string::npos) << errors;
    EXPECT_EQ(errors.find(page(1)), std::string::npos) << "said once, not for every page";
}

TEST_F(ReadCommandTest, KeptImagesGoToAFolderAPageAndLowConfidenceIsFlagged) {
    test::TempDir kept;
    options_.keepImages = kept.path();
    options_.minConfidence = 0.999f;
    ASSERT_EQ(read({page(1), page(2)}), 0);
    EXPECT_TRUE(fs::exists(kept.path() / "1-filled-01" / "Name_0.tif"));
    EXPECT_TRUE(fs::exists(kept.path() / "2-filled-02" / "Pin_0.tif"));
    EXPECT_TRUE(fs::exists(kept.path() / "2-filled-02" / "Signature_0.tif"));
    EXPECT_FALSE(fs::exists(kKit / "Name_0.tif")) << "the data directory only lends its definitions";
    bool flagged = false;
    const auto parsed = jsonRecords(out_.str());
    for (const auto& box : parsed[0]["fields"]["Name"]["boxes"])
        flagged = flagged || (box.value("lowConfidence", false) && box["confidence"] < 0.999);
    EXPECT_TRUE(flagged);
}

TEST_F(ReadCommandTest, DeskewStraightensATiltedPageBeforeItsBoxesAreCut) {
    options_.extraction = ExtractionMode::Classic;  // adaptive extraction straightens every tilted page
    const auto writtenPinBoxes = [this](bool deskew) {
        options_.deskew = deskew;
        EXPECT_EQ(read({page(5)}), 0);
        const auto parsed = jsonRecords(out_.str());
        int written = 0;
        for (const auto& box : parsed[0]["fields"]["Pin"]["boxes"]) written += box["status"] == "written";
        return written;
    };
    EXPECT_GT(writtenPinBoxes(true), writtenPinBoxes(false)) << "more Pin boxes hold their digit once the page is level";
}

TEST_F(ReadCommandTest, StraighteningLeavesAStraightPageAsItReads) {
    // Kit page 3 is scanned with a tilt under 0.1 degree; its mark's trace end reads a quarter.
    options_.quiet = true;
    ASSERT_EQ(read({page(3)}), 0);
    const std::string straight = withoutTimes(out_.str());
    options_.deskew = true;
    ASSERT_EQ(read({page(3)}), 0);
    EXPECT_EQ(withoutTimes(out_.str()), straight);
}

// A field whose convolutional model is a valid model but cannot be used (it gives two rows of
// scores whatever the batch) gets an error on its record and the others are read; the page counts
// as failed. The same for any number of jobs. (A model that is missing or not a valid model is a
// set-up fault, refused before the first page: FaultsTest.)
TEST_F(ReadCommandTest, AFieldWhoseModelCannotBeReadFailsAloneOnItsRecord) {
    test::TempDir data;
    test::copyDataFiles(kKit, data.path());
    fs::remove(data.path() / "English_Abh.onnx");
    fs::remove(data.path() / "English_Aln.onnx");
    std::ofstream(data.path() / "English_Abh.onnx") << test::twoRowModel(26);
    std::ofstream(data.path() / "English_Aln.onnx") << test::twoRowModel(36);
    options_.dataDir = data.path();
    options_.quiet = true;
    ASSERT_EQ(read({page(1), page(2)}), 1) << errors_.str();
    const std::string oneJob = withoutTimes(out_.str());
    const auto parsed = jsonRecords(oneJob);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_FALSE(parsed[0].contains("error")) << "the page itself is read";
    EXPECT_EQ(parsed[0]["fields"]["Pin"]["text"].get<std::string>().size(), 6u);
    EXPECT_FALSE(parsed[0]["fields"]["Pin"].contains("error"));
    EXPECT_NE(parsed[0]["fields"]["Name"]["error"].get<std::string>().find("English_Abh.onnx is not a character model"), std::string::npos);
    EXPECT_NE(parsed[0]["fields"]["Address"]["error"].get<std::string>().find("English_Aln.onnx is not a character model"),
              std::string::npos);
    EXPECT_NE(errors_.str().find("English_Aln.onnx"), std::string::npos) << "said on standard error too";

    options_.jobs = 2;
    ASSERT_EQ(read({page(1), page(2)}), 1);
    EXPECT_EQ(withoutTimes(out_.str()), oneJob);
}

// The CSV of a batch read back cell by cell as RFC 4180 has it, against the JSON records of the
// same pages: one row a page, a field's rows joined on one line, and for each field what a
// spreadsheet filters on.
TEST_F(ReadCommandTest, CsvReadsBackCellByCellAsTheRecordsSay) {
    test::TempDir blank;
    std::ofstream(blank.file("not-a-page.tif")) << "text";
    const std::vector<std::string> pages{page(1), page(3), blank.file("not-a-page.tif"), page(4)};
    options_.minConfidence = 0.8f;
    ASSERT_EQ(read(pages), 1);
    const auto records = jsonRecords(out_.str());
    options_.format = OutputFormat::Csv;
    ASSERT_EQ(read(pages), 1);
    const std::string csv = out_.str();
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5) << "a header and a line a page:\n" << csv;
    const auto rows = test::csvRowsByColumn(csv);
    ASSERT_EQ(rows.size(), 4u);

    for (std::size_t i = 0; i < pages.size(); ++i) {
        const nlohmann::json& record = records[i];
        const std::map<std::string, std::string>& row = rows[i];
        EXPECT_EQ(row.at("file"), pages[i]);
        EXPECT_EQ(row.at("minConfidence"), "0.8");
        if (record.contains("error")) {
            EXPECT_EQ(row.at("errorKind"), record["error"]["kind"]);
            EXPECT_EQ(row.at("error"), record["error"]["message"]);
            EXPECT_EQ(row.at("needsReview"), "") << "a page not read has nothing to review";
            EXPECT_EQ(row.at("Name"), "");
            continue;
        }
        EXPECT_EQ(row.at("errorKind"), "");
        bool pageToReview = false;
        for (const char* name : {"Name", "Address", "Pin"}) {
            const nlohmann::json& field = record.at("fields").at(name);
            std::string oneLine = field["text"];
            for (std::size_t at; (at = oneLine.find('\n')) != std::string::npos;) oneLine.replace(at, 1, " / ");
            EXPECT_EQ(row.at(name), oneLine);
            EXPECT_DOUBLE_EQ(std::stod(row.at(std::string(name) + ".confidence")), field["confidence"].get<double>()) << name;
            bool uncertain = field.contains("brokenRule");
            for (const nlohmann::json& box : field.at("boxes"))
                uncertain |= box.at("status") == "written" && box.value("lowConfidence", false);
            EXPECT_EQ(row.at(std::string(name) + ".needsReview"), uncertain ? "true" : "false") << pages[i] << " " << name;
            EXPECT_EQ(row.at(std::string(name) + ".brokenRule").empty(), !field.contains("brokenRule"));
            pageToReview |= uncertain;
        }
        EXPECT_EQ(row.at("needsReview"), pageToReview ? "true" : "false");
    }
    EXPECT_EQ(rows[0].at("Address"), "208 QUEEI CLOSE / MILTON 21") << "a field of two rows on one line";

    options_.rowSeparator = "; ";
    ASSERT_EQ(read({page(1)}), 0);
    EXPECT_EQ(test::csvRowsByColumn(out_.str()).at(0).at("Address"), "208 QUEEI CLOSE; MILTON 21");
}

// The workbook read writes: the form's sheet a row a page, each field's text a text cell marked
// where it needs review, as the records say; the page not read on a sheet of its own.
TEST_F(ReadCommandTest, AWorkbookReadsBackCellByCellAsTheRecordsSay) {
    test::TempDir blank;
    std::ofstream(blank.file("not-a-page.tif")) << "text";
    const std::vector<std::string> pages{page(1), page(3), blank.file("not-a-page.tif")};
    ASSERT_EQ(read(pages), 1);
    const auto records = jsonRecords(out_.str());
    options_.format = OutputFormat::Xlsx;
    ASSERT_EQ(read(pages), 1);
    std::ofstream(blank.file("read.xlsx"), std::ios::binary) << out_.str();
    const std::map<std::string, test::XlsxSheet> sheets = test::readXlsx(blank.file("read.xlsx"));
    ASSERT_EQ(sheets.size(), 2u);
    const test::XlsxSheet& form = sheets.at("Form 0420");
    ASSERT_EQ(form.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::vector<test::XlsxCell>& row = form[i + 1];
        ASSERT_GE(row.size(), 6u);
        EXPECT_EQ(row[0].text, pages[i]);
        bool pageToReview = false;
        for (std::size_t f = 0; f < 3; ++f) {
            const nlohmann::json& field = records[i]["fields"][form[0][3 + f].text];
            EXPECT_EQ(row[3 + f].text, field["text"]) << form[0][3 + f].text;
            bool uncertain = field.contains("brokenRule");
            for (const nlohmann::json& box : field.at("boxes"))
                uncertain |= box.at("status") == "written" && box.value("lowConfidence", false);
            EXPECT_EQ(row[3 + f].style != 0, uncertain) << pages[i] << " " << form[0][3 + f].text;
            pageToReview |= uncertain;
        }
        EXPECT_EQ(row[2].text, pageToReview ? "true" : "false");
    }
    const test::XlsxSheet& notRead = sheets.at("Pages not read");
    ASSERT_EQ(notRead.size(), 2u);
    EXPECT_EQ(notRead[1][0].text, pages[2]);
    EXPECT_EQ(notRead[1][3].text, records[2]["error"]["kind"]);
    EXPECT_EQ(notRead[1][4].text, records[2]["error"]["message"]);
}

}  // namespace
}  // namespace quillon::cli
