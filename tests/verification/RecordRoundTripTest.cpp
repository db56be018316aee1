// What a page's record says of its fields, judged where each reader of the records judges it: the
// writer and its summary, the CSV's cells, and the records read back for the verification session
// and export.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "CsvTable.h"
#include "TempDir.h"
#include "records/CsvRecord.h"
#include "records/PageRecord.h"
#include "records/ResultsFile.h"

namespace quillon {
namespace {

// A box of the Pin: written and read at a confidence, written and not read (nothing), or empty.
struct Box {
    bool written = true;
    std::optional<float> confidence;
};

// Box `index` of the Pin, in row `row` of its field.
BoxReading pinBox(int index, const Box& box, int row = 0) {
    BoxReading read;
    read.field = "Pin";
    read.index = index;
    read.reference = {400 + 56 * index, 1200 + 60 * row};
    read.referenceSize = {45, 50};
    read.corner = read.reference;
    read.size = read.referenceSize;
    read.status = box.written ? BoxStatus::Written : BoxStatus::Empty;
    if (box.written && box.confidence) read.reading = CharacterReading{"7", *box.confidence, "1", 0.0f, "", "", 0.0f};
    return read;
}

// The page's one record, written as quillon read writes it and read back as review and export do.
ResultsFile writtenAndReadBack(const PageReading& page, const RecordSettings& settings, const std::filesystem::path& dir) {
    const std::filesystem::path results = dir / "results.jsonl";
    {
        std::ofstream out(results);
        writeJsonLine(page, settings, out);
    }
    std::string problem;
    std::optional<ResultsFile> read = ResultsFile::read(results, {}, problem);
    EXPECT_TRUE(read) << problem;
    return read ? std::move(*read) : throw std::runtime_error(problem);
}

TEST(ReviewRule, EveryReaderOfTheRecordsSendsTheReviewerToTheSameFields) {
    test::TempDir dir;
    std::ofstream(dir.path() / FieldRules::kFileName) << "Pin 3\n";  // at least three written boxes
    std::vector<std::string> problems;
    const FieldRules rules = FieldRules::load(dir.path(), {"Pin"}, problems);
    ASSERT_TRUE(problems.empty());
    const struct {
        const char* what;
        std::vector<Box> boxes;
        bool needsReview;
        int uncertain;  // characters, as the summary counts them
    } cases[] = {
        {"every character sure", {{true, 0.99f}, {true, 0.99f}, {true, 0.99f}}, false, 0},
        {"one below the level", {{true, 0.99f}, {true, 0.5f}, {true, 0.99f}}, true, 1},
        {"one read at the level itself", {{true, 0.9f}, {true, 0.99f}, {true, 0.99f}}, false, 0},
        {"one written and not read (?)", {{true, 0.99f}, {true, std::nullopt}, {true, 0.99f}}, true, 1},
        {"the rule broken, every character sure", {{true, 0.99f}, {true, 0.99f}, {false, std::nullopt}}, true, 0},
    };
    const RecordSettings settings{0.9f, false, &rules};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageReading page;
        page.file = "a.tif";
        page.page = 1;
        for (std::size_t i = 0; i < c.boxes.size(); ++i) page.boxes.push_back(pinBox(static_cast<int>(i), c.boxes[i]));

        EXPECT_EQ(fieldNeedsReview(page, "Pin", settings), c.needsReview) << "the writer";
        EXPECT_EQ(uncertainCharacters(page, settings), c.uncertain) << "the summary";

        std::ostringstream csv;
        const CsvColumns columns{{"Pin"}, {}, kDefaultRowSeparator};
        writeCsvHeader(columns, csv);
        writeCsvRow(page, settings, columns, csv);
        const auto rows = test::csvRowsByColumn(csv.str());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("Pin.needsReview"), c.needsReview ? "true" : "false") << "the CSV's cell";
        EXPECT_EQ(rows[0].at("needsReview"), c.needsReview ? "true" : "false") << "the CSV's page";

        const std::optional<ResultsFile> read = writtenAndReadBack(page, settings, dir.path());
        ASSERT_EQ(read->fields().size(), 1u);
        const ReviewField& field = read->fields()[0];
        EXPECT_EQ(field.needsReview(read->pages()[0].minConfidence), c.needsReview) << "the records read back";
        if (!field.brokenRule) {
            EXPECT_EQ(field.uncertainBoxes(read->pages()[0].minConfidence), c.uncertain) << "the reviewer's shading";
        }
    }
}

// A field's text: an empty box between written ones a space, each row a line, blanks at a line's
// end and empty last rows dropped, "?" for a character not read; the CSV's cell, the record's
// "text" and the reviewer's composition of the boxes read back all agree.
TEST(FieldText, TheWriterAndEveryReaderComposeTheSameText) {
    test::TempDir dir;
    const Box sure{true, 0.99f}, unread{true, std::nullopt}, empty{false, std::nullopt};
    const struct {
        const char* what;
        std::vector<std::pair<Box, int>> boxes;  // each with its row
        const char* text;
    } cases[] = {
        {"one row", {{sure, 0}, {sure, 0}}, "77"},
        {"a gap inside a row, blanks at its end", {{sure, 0}, {empty, 0}, {sure, 0}, {empty, 0}}, "7 7"},
        {"two rows", {{sure, 0}, {sure, 1}}, "7\n7"},
        {"an empty first row kept", {{empty, 0}, {sure, 1}}, "\n7"},
        {"empty last rows dropped", {{sure, 0}, {empty, 1}, {empty, 2}}, "7"},
        {"a character not read", {{sure, 0}, {unread, 0}}, "7?"},
        {"nothing written", {{empty, 0}, {empty, 1}}, ""},
    };
    const RecordSettings settings{0.9f, false, nullptr};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageReading page;
        page.file = "a.tif";
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            page.boxes.push_back(pinBox(static_cast<int>(i), c.boxes[i].first, c.boxes[i].second));

        std::ostringstream csv;
        const CsvColumns columns{{"Pin"}, {}, "|"};
        writeCsvHeader(columns, csv);
        writeCsvRow(page, settings, columns, csv);
        EXPECT_EQ(test::csvRowsByColumn(csv.str()).at(0).at("Pin"), joinedRows(c.text, "|")) << "the CSV's cell";

        std::ostringstream line;
        writeJsonLine(page, settings, line);
        EXPECT_EQ(nlohmann::json::parse(line.str())["fields"]["Pin"]["text"], c.text) << "the record";

        const ResultsFile read = writtenAndReadBack(page, settings, dir.path());
        ASSERT_EQ(read.fields().size(), 1u);
        EXPECT_EQ(read.fields()[0].text(), c.text) << "the reviewer's";
    }
}

// A text a spreadsheet would run as a formula reaches it as text: a ' before it, and the cell
// still whole however many separators it holds.
TEST(CsvCells, AFormulaIsWrittenAsText) {
    const struct {
        const char* file;
        const char* cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\").tif", "'=HYPERLINK(\"http://x\",\"y\").tif"},
        {"@SUM(1+1)x.tif", "'@SUM(1+1)x.tif"},
        {"+1-1,quoted\"name.tif", "'+1-1,quoted\"name.tif"},
        {"-2+3.tif", "'-2+3.tif"},
        {"\tTAB.tif", "'\tTAB.tif"},
        {"'=quoted already.tif", "''=quoted already.tif"},
        {"plain-name=1.tif", "plain-name=1.tif"},
    };
    for (const auto& c : cases) {
        PageReading page;
        page.file = c.file;
        std::ostringstream csv;
        const CsvColumns columns{{}, {}, kDefaultRowSeparator};
        writeCsvHeader(columns, csv);
        writeCsvRow(page, RecordSettings{}, columns, csv);
        const auto rows = test::csvRowsByColumn(csv.str());
        ASSERT_EQ(rows.size(), 1u) << csv.str();
        EXPECT_EQ(rows[0].at("file"), c.cell);
    }
}

}  // namespace
}  // namespace quillon
