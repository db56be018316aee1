/*
 * Writes page readings as CSV: a header line, then one line a page, both driven by the same
 * CsvColumns so that cells and headings line up. A row judges its box and tick fields before it
 * writes them, because the page's own needsReview cell comes ahead of theirs. Broken rules and
 * messages come from the same functions that the JSON lines use. A page with an error still gets
 * its full number of cells, those of its fields left empty.
 */
#include "records/CsvRecord.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "common/TextLists.h"
#include "records/Csv.h"
#include "records/RecordedBox.h"

namespace quillon {

namespace {

const char* yesNo(bool value) { return value ? "true" : "false"; }

// Looks for one written box that has a reading; without one the field's confidence cell stays
// empty instead of showing a number.
bool hasRecognisedCharacter(const PageReading& page, const std::string& field) {
    return std::any_of(page.boxes.begin(), page.boxes.end(),
                       [&](const BoxReading& box) { return box.field == field && box.status == BoxStatus::Written && box.reading; });
}

}  // namespace

// Four cells a box field and two a tick field: writeCsvRow has to put out as many in the same
// order, also for a field it leaves empty.
void writeCsvHeader(const CsvColumns& columns, std::ostream& out) {
    out << "schema,version,file,page,width,height,formType,markX,markY,armH,armV,minConfidence,needsReview";
    for (const std::string& name : columns.boxFields)
        out << "," << csvField(name) << "," << csvField(name + ".confidence") << "," << csvField(name + ".needsReview") << ","
            << csvField(name + ".brokenRule");
    for (const std::string& name : columns.tickFields) out << "," << csvField(name) << "," << csvField(name + ".needsReview");
    out << ",messages,errorKind,error,seconds\r\n";
}

void writeCsvRow(const PageReading& page, const RecordSettings& settings, const CsvColumns& columns, std::ostream& out) {
    out << kRecordSchema << "," << QUILLON_VERSION << "," << csvField(page.file) << "," << page.page << "," << page.width << ","
        << page.height << "," << csvField(page.formType.value_or("")) << ",";
    // Three commas stand for four empty cells, as the commas before and after them are written by
    // the neighbouring statements.
    if (page.mark)
        out << page.mark->x << "," << page.mark->y << "," << page.mark->armH << "," << page.mark->armV;
    else
        out << ",,,";
    const Problem* error = page.error();
    const std::vector<std::string> pageFields = page.boxFields();
    const auto readField = [&](const std::string& name) {
        return !error && std::find(pageFields.begin(), pageFields.end(), name) != pageFields.end();
    };
    const auto tickOf = [&](const std::string& name) {
        const auto tick =
            std::find_if(page.tickFields.begin(), page.tickFields.end(), [&](const TickFieldReading& f) { return f.name == name; });
        return tick != page.tickFields.end() ? &*tick : nullptr;
    };
    // Each field judged once: its own cells, and the page's needsReview before them. A field the
    // page's form does not have, or a page not read, leaves its cells empty.
    std::vector<std::optional<bool>> boxReview, tickReview;
    for (const std::string& name : columns.boxFields)
        boxReview.push_back(readField(name) ? std::optional(fieldNeedsReview(page, name, settings)) : std::nullopt);
    for (const std::string& name : columns.tickFields) {
        const TickFieldReading* tick = error ? nullptr : tickOf(name);
        tickReview.push_back(tick ? std::optional(tick->uncertain()) : std::nullopt);
    }
    // A field that was not judged counts as needing no review here, so fields the form lacks do
    // not flag the page.
    const auto anyTrue = [](const std::vector<std::optional<bool>>& judged) {
        return std::any_of(judged.begin(), judged.end(), [](const std::optional<bool>& j) { return j.value_or(false); });
    };
    out << "," << recordRounded(settings.minConfidence) << "," << (error ? "" : yesNo(anyTrue(boxReview) || anyTrue(tickReview)));
    for (std::size_t i = 0; i < columns.boxFields.size(); ++i) {
        const std::string& name = columns.boxFields[i];
        if (!boxReview[i]) {
            out << ",,,,";
            continue;
        }
        const std::optional<BrokenRule> broken = brokenRule(page, name, settings);
        out << "," << csvField(joinedRows(page.fieldText(name), columns.rowSeparator)) << ",";
        if (hasRecognisedCharacter(page, name)) out << recordRounded(page.fieldConfidence(name));
        out << "," << yesNo(*boxReview[i]) << "," << csvField(broken ? broken->description() : "");
    }
    for (std::size_t i = 0; i < columns.tickFields.size(); ++i) {
        // A judgement exists only where tickOf found the field, so its pointer is not null here.
        if (tickReview[i])
            out << "," << csvField(joinedRows(tickOf(columns.tickFields[i])->text(), columns.rowSeparator)) << "," << yesNo(*tickReview[i]);
        else
            out << ",,";
    }
    // Rows are joined before the quoting, so a newline inside a message turns into the separator
    // and does not split the page's line.
    out << "," << csvField(joinedRows(joined(messagesOf(page), " | "), columns.rowSeparator)) << ","
        << (error ? problemKindName(error->kind) : "") << "," << csvField(error ? joinedRows(error->message, columns.rowSeparator) : "")
        << "," << recordRounded(page.seconds) << "\r\n";
}

}  // namespace quillon
