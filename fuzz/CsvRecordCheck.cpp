// A page's CSV row of any texts (file name, field names and characters, messages, an error): RFC
// 4180 with one cell a column, no cell a spreadsheet would take for a formula, and each text
// recovered whole from its cell.
#include "FuzzChecks.h"
#include "Rfc4180.h"
#include "records/Csv.h"
#include "records/CsvRecord.h"

#include <sstream>

namespace quillon {

namespace {

// The bytes as texts, parted at each NUL.
std::vector<std::string> textsOf(std::string_view bytes) {
    std::vector<std::string> texts(1);
    for (char c : bytes) {
        if (c == '\0')
            texts.emplace_back();
        else
            texts.back().push_back(c);
    }
    return texts;
}

bool startsAFormula(const std::string& cell) {
    return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

// A cell as the text it was written from: the ' every text starting with a formula's sign or a '
// was given taken off again.
std::string textOf(const std::string& cell) { return !cell.empty() && cell.front() == '\'' ? cell.substr(1) : cell; }

}  // namespace

std::string checkCsvRecord(std::string_view bytes) {
    const std::vector<std::string> texts = textsOf(bytes);
    const auto text = [&](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    PageReading page;
    page.file = text(0);
    page.formType = text(1);
    page.problems.push_back({ProblemKind::Information, text(2), {}});
    if (texts.size() % 2 == 0) page.problems.push_back({ProblemKind::UnreadablePage, text(3), {}});
    // One field, its name and its boxes' characters from the rest, a row of boxes a text.
    const std::string field = text(4).empty() ? "F" : text(4);
    for (std::size_t i = 5; i < texts.size(); ++i) {
        BoxReading& box = page.boxes.emplace_back();
        box.field = field;
        box.index = static_cast<std::int32_t>(i - 5);
        box.reference = {0, static_cast<std::int32_t>(100 * (i - 5))};
        box.referenceSize = {45, 50};
        box.status = BoxStatus::Written;
        box.reading = CharacterReading{texts[i], 0.5f, "", 0.0f, "", "", 0.0f};
    }
    const CsvColumns columns{{field}, {}, kDefaultRowSeparator};
    std::ostringstream csv;
    writeCsvHeader(columns, csv);
    writeCsvRow(page, RecordSettings{}, columns, csv);
    const auto records = test::rfc4180Records(csv.str());
    if (!records) return "not RFC 4180: " + csv.str();
    if (records->size() != 2) return "not one header and one row: " + std::to_string(records->size()) + " records";
    for (const std::vector<std::string>& record : *records)
        for (const std::string& cell : record)
            if (startsAFormula(cell)) return "a cell a spreadsheet takes for a formula: " + cell;
    // The page's file is its third column, the field's text the first after the page's thirteen.
    const std::vector<std::string>& row = records->back();
    if (row.size() < 14) return "a row of " + std::to_string(row.size()) + " cells";
    if (textOf(row[2]) != page.file) return "the file name does not come back: " + page.file;
    if (!page.error() && textOf(row[13]) != joinedRows(page.fieldText(field), kDefaultRowSeparator))
        return "the field's text does not come back: " + page.fieldText(field);
    return {};
}

}  // namespace quillon
