/*
 * Lays out one page as a row of cells, and the header that names the columns. Cells and columns
 * are matched by position alone, so both functions must be given the same field lists in the same
 * order. Fields marked for review along the row decide the page's own needsReview cell.
 */
#include "records/WorkbookRecord.h"

#include <algorithm>

namespace quillon {

std::vector<std::string> workbookHeader(const std::vector<std::string>& boxFields, const std::vector<std::string>& tickFields) {
    std::vector<std::string> header{"file", "page", "needsReview"};
    header.insert(header.end(), boxFields.begin(), boxFields.end());
    header.insert(header.end(), tickFields.begin(), tickFields.end());
    header.insert(header.end(), {"errorKind", "error"});
    return header;
}

std::vector<SheetCell> workbookRow(const PageReading& page, const RecordSettings& settings, const std::vector<std::string>& boxFields,
                                   const std::vector<std::string>& tickFields) {
    const Problem* error = page.error();
    const std::vector<std::string> read = page.boxFields();
    // The third cell, needsReview, stays empty until the fields have been gone through.
    std::vector<SheetCell> row{{page.file}, {std::to_string(page.page), true}, {}};
    bool anyToReview = false;
    for (const std::string& field : boxFields) {
        // Added before the page is searched for the field, so that a field it lacks leaves an
        // empty cell and later columns stay in place. The reference is good until the next cell is
        // added.
        SheetCell& cell = row.emplace_back();
        if (error || std::find(read.begin(), read.end(), field) == read.end()) continue;
        cell.text = page.fieldText(field);
        cell.marked = fieldNeedsReview(page, field, settings);
        anyToReview = anyToReview || cell.marked;
    }
    for (const std::string& field : tickFields) {
        SheetCell& cell = row.emplace_back();
        const auto tick =
            std::find_if(page.tickFields.begin(), page.tickFields.end(), [&](const TickFieldReading& t) { return t.name == field; });
        if (error || tick == page.tickFields.end()) continue;
        cell.text = tick->text();
        cell.marked = tick->uncertain();
        anyToReview = anyToReview || cell.marked;
    }
    // A page with an error has no fields judged, so its needsReview stays empty rather than
    // "false".
    if (!error) row[2].text = anyToReview ? "true" : "false";
    row.push_back({error ? problemKindName(error->kind) : ""});
    row.push_back({error ? error->message : ""});
    return row;
}

}  // namespace quillon
