/*
 * Writes the final values of a batch's results as JSON lines, CSV or a workbook, from a results
 * file or from a store. Both entry points end in exportResults, which first sorts field names into
 * two lists a page: those that need review and those not verified. Both lists are indexed like
 * results.pages(), and all three formats rely on that. The first list can refuse the export before
 * anything reaches the output, while the second only adds a note to the errors.
 */
#include "ExportCommand.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "ExitStatus.h"
#include "common/TextLists.h"
#include "records/Csv.h"
#include "records/ResultsFile.h"
#include "records/XlsxWorkbook.h"
#include "store/BatchStore.h"

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;
using FieldLists = std::vector<std::vector<std::string>>;

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A sheet a form, in the order the forms first come; the pages not read on a sheet of their own.
// Each row a page: its file and page, whether a person must still look, each field's final text
// (a text cell, so that 007 stays 007; marked where it is not verified yet), the fields still to
// review and those no one reviewed, and a failed page's error kind and message.
std::vector<Sheet> exportSheets(const ResultsFile& results, const FieldLists& unverified, const FieldLists& unreviewed) {
    // Pages of forms A, B, A give the sheets A, B. Failed pages with an empty form type share one
    // entry here, and so one sheet.
    std::vector<std::string> forms;
    for (const ReviewPage& page : results.pages())
        if (!listed(forms, page.formType)) forms.push_back(page.formType);
    std::vector<Sheet> sheets;
    for (const std::string& form : forms) {
        // The reference holds because the next sheet is added only in the next round, when this
        // one is complete; adding one earlier could move the vector's elements and leave it
        // dangling.
        Sheet& sheet = sheets.emplace_back();
        sheet.name = form.empty() ? "Pages not read" : "Form " + form;
        // The columns are the union of the names over the form's pages, each page's box fields
        // before its ticks: a page with box a and tick t, then one with box b, gives a, t, b. This
        // pass must end before the header and the rows are built, since both follow its order.
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < results.pages().size(); ++i) {
            const ReviewPage& page = results.pages()[i];
            if (page.formType != form) continue;
            for (std::size_t f = page.firstField; f < page.firstField + page.fieldCount; ++f)
                if (!listed(fields, results.fields()[f].name)) fields.push_back(results.fields()[f].name);
            for (const ReviewTick& tick : page.ticks)
                if (!listed(fields, tick.name)) fields.push_back(tick.name);
        }
        sheet.header = {"file", "page", "needsReview"};
        sheet.header.insert(sheet.header.end(), fields.begin(), fields.end());
        sheet.header.insert(sheet.header.end(), {"unverified", "unreviewed", "errorKind", "error"});
        for (std::size_t i = 0; i < results.pages().size(); ++i) {
            const ReviewPage& page = results.pages()[i];
            if (page.formType != form) continue;
            std::vector<SheetCell>& row = sheet.rows.emplace_back();
            row.push_back({page.file});
            row.push_back({std::to_string(page.pageOfFile), true});
            // Blank for a failed page, where neither answer would be true; otherwise "true" as
            // soon as one field is in the unverified list.
            row.push_back({page.error.empty() ? (unverified[i].empty() ? "false" : "true") : ""});
            for (const std::string& field : fields) {
                // The cell starts empty and is pushed whether or not the page has the field, so
                // that later cells stay under their own headings. Were a name to come twice, the
                // last text would stand, a tick's over a box field's, as in the JSON record.
                SheetCell cell{{}, false, listed(unverified[i], field)};
                for (std::size_t f = page.firstField; f < page.firstField + page.fieldCount; ++f)
                    if (results.fields()[f].name == field) cell.text = results.fields()[f].text();
                for (const ReviewTick& tick : page.ticks)
                    if (tick.name == field) cell.text = tick.text();
                row.push_back(std::move(cell));
            }
            row.push_back({joined(unverified[i], " ")});
            row.push_back({joined(unreviewed[i], " ")});
            row.push_back({page.errorKind});
            row.push_back({page.error});
        }
    }
    return sheets;
}

// The final values of a batch's results, in the format asked for; see runExport.
int exportResults(const ResultsFile& results, const ExportOptions& options, std::ostream& out, std::ostream& errors) {
    // The fields of each page still to be reviewed, and those no reviewer accepted, flagged or not
    // (an office may want to check some of it by hand).
    std::vector<std::vector<std::string>> unverified(results.pages().size()), unreviewed(results.pages().size());
    int uncertainCharacters = 0;
    std::size_t unreviewedFields = 0;
    for (const ReviewField& field : results.fields()) {
        // Unreviewed asks only whether the field was verified; no confidence level enters into it,
        // so a field read with full confidence is listed too.
        if (!field.verified) unreviewed[field.page].push_back(field.name), ++unreviewedFields;
        const ReviewPage& page = results.pages()[field.page];
        // One level given in the options replaces that of every page: with 0.9 given, a page read
        // at 0.7 is judged at 0.9. The same level must serve needsReview and uncertainBoxes, or
        // the count in the message would not fit the fields named.
        const double level = options.minConfidence.value_or(page.minConfidence);
        if (!field.needsReview(level)) continue;
        unverified[field.page].push_back(field.name);
        uncertainCharacters += field.uncertainBoxes(level);
    }
    // A tick or choice field a person must look at (a box unsure, two marks in a choice of one) and
    // has not.
    int uncertainTicks = 0;
    for (std::size_t i = 0; i < results.pages().size(); ++i)
        for (const ReviewTick& tick : results.pages()[i].ticks) {
            if (!tick.verified) unreviewed[i].push_back(tick.name), ++unreviewedFields;
            // Ticks take no confidence level, so minConfidence does not change which of them are
            // held back.
            if (tick.needsReview()) unverified[i].push_back(tick.name), ++uncertainTicks;
        }
    const auto pageName = [&](const ReviewPage& page) { return page.file + " (page " + std::to_string(page.pageOfFile) + ")"; };
    // The refusal stands before the first write to `out`, so a refused export leaves no partial
    // output. Two fields on one page and one on another are told as 3 fields, with a line for each
    // of the two pages. When unverified fields are allowed, the lists are kept and still go out
    // with the values.
    if (!options.allowUnverified) {
        std::string pages;
        std::size_t fields = 0;
        for (std::size_t i = 0; i < unverified.size(); ++i) {
            fields += unverified[i].size();
            if (!unverified[i].empty()) pages += "  " + pageName(results.pages()[i]) + ": " + joined(unverified[i], ", ") + "\n";
        }
        if (!pages.empty()) {
            errors << "quillon export: " << fields << " fields with " << uncertainCharacters << " uncertain characters or a broken rule"
                   << (uncertainTicks ? ", or uncertain marks," : "")
                   << " are not verified yet; verify them, or export with --allow-unverified:\n"
                   << pages;
            return kSomePageFailed;
        }
    }

    // A note only: the exit status does not change. It is reached with allowUnverified as well, or
    // when nothing needed review.
    if (unreviewedFields > 0)
        errors << "quillon export: " << unreviewedFields
               << " fields were exported as read, no one having reviewed them; each record names them"
               << (options.format == OutputFormat::JsonLines ? " under \"unreviewed\"" : " in its unreviewed column") << "\n";

    if (options.format == OutputFormat::Xlsx) {
        // A non-empty string from writeWorkbook is its failure. What fails only when the stream is
        // flushed is caught by afterFlushing.
        if (const std::string problem = writeWorkbook(exportSheets(results, unverified, unreviewed), out); !problem.empty()) {
            errors << "quillon export: " << problem << "\n";
            return kSomePageFailed;
        }
        return afterFlushing(out, errors, "export", kAllRead);
    }
    // The CSV has one header for the whole batch, so its columns come from all pages, box fields
    // before ticks, not form by form as in the workbook.
    const std::vector<std::string> names = results.fieldNames(), tickNames = results.tickFieldNames();
    if (options.format == OutputFormat::Csv) {
        out << "file,page";
        for (const std::string& name : names) out << "," << csvField(name);
        for (const std::string& name : tickNames) out << "," << csvField(name);
        out << ",unverified,unreviewed,error\r\n";
    }
    for (std::size_t i = 0; i < results.pages().size(); ++i) {
        const ReviewPage& page = results.pages()[i];
        // An ordered_json object keeps the order of insertion; a plain nlohmann::json would sort
        // the names. The CSV branch uses the same object to look texts up by name.
        Json fields = Json::object();  // each field's text, in the page's order
        for (std::size_t f = page.firstField; f < page.firstField + page.fieldCount; ++f)
            fields[results.fields()[f].name] = results.fields()[f].text();
        for (const ReviewTick& tick : page.ticks) fields[tick.name] = tick.text();
        if (options.format == OutputFormat::Csv) {
            out << csvField(page.file) << "," << page.pageOfFile;
            // A name this page does not have gives an empty cell, so a page of another form, or a
            // failed one, still fills every column. The cells must follow the header's order:
            // names, tickNames, unverified, unreviewed, error.
            for (const std::string& name : names) out << "," << csvField(joinedRows(fields.value(name, ""), options.rowSeparator));
            for (const std::string& name : tickNames) out << "," << csvField(fields.value(name, ""));
            out << "," << csvField(joined(unverified[i], " ")) << "," << csvField(joined(unreviewed[i], " ")) << "," << csvField(page.error)
                << "\r\n";
            continue;
        }
        Json record{{"file", page.file}, {"page", page.pageOfFile}};
        record["fields"] = std::move(fields);
        // These keys are left out when there is nothing to say, so a reader of the records must
        // take a missing "unverified", "unreviewed" or "error" as none. "fields" is there for
        // every page, if only as an empty object.
        if (!unverified[i].empty()) record["unverified"] = unverified[i];
        if (!unreviewed[i].empty()) record["unreviewed"] = unreviewed[i];
        if (!page.error.empty()) record["error"] = page.error;
        // Indent -1 keeps the record on one line, as JSON lines need. With `replace`, bytes that
        // are not valid UTF-8 become the replacement character; the default handler would throw
        // and end the export midway.
        out << record.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    }
    return afterFlushing(out, errors, "export", kAllRead);
}

}  // namespace

int runExport(const std::filesystem::path& file, const ExportOptions& options, std::ostream& out, std::ostream& errors) {
    std::string problem;
    std::optional<ResultsFile> results = ResultsFile::read(file, {}, problem);
    if (!results) {
        errors << "quillon export: " << problem << "\n";
        return kUsageError;
    }
    return exportResults(*results, options, out, errors);
}

int runExportFromStore(const std::string& given, const ExportOptions& options, std::ostream& out, std::ostream& errors) {
    std::string problem;
    std::optional<BatchStore> store = BatchStore::open(given, problem);
    const std::string records = store ? store->records() : std::string();
    // lastProblem is asked after records(), so that it covers that call too. If it tells of a
    // failure, the text is not parsed, and a store that could not be read is not taken for a
    // batch.
    if (store && !store->lastProblem().empty()) problem = store->lastProblem();
    std::optional<ResultsFile> results =
        store && store->lastProblem().empty() ? ResultsFile::fromText(records, given, {}, problem) : std::nullopt;
    if (!results) {
        errors << "quillon export: " << problem << "\n";
        return kUsageError;
    }
    return exportResults(*results, options, out, errors);
}

}  // namespace quillon::cli
