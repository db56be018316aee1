#include "ExportCommand.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "ExitStatus.h"
#include "common/TextLists.h"
#include "records/Csv.h"
#include "records/ResultsFile.h"

namespace quillon::cli {

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

int runExport(const std::filesystem::path& file, const ExportOptions& options, std::ostream& out, std::ostream& errors) {
    std::string problem;
    std::optional<ResultsFile> results = ResultsFile::read(file, {}, problem);
    if (!results) {
        errors << "quillon export: " << problem << "\n";
        return kUsageError;
    }
    // The fields of each page still to be reviewed, and those no reviewer accepted, flagged or not
    // (an office may want to check some of it by hand).
    std::vector<std::vector<std::string>> unverified(results->pages().size()), unreviewed(results->pages().size());
    int uncertainCharacters = 0;
    std::size_t unreviewedFields = 0;
    for (const ReviewField& field : results->fields()) {
        if (!field.verified) unreviewed[field.page].push_back(field.name), ++unreviewedFields;
        const ReviewPage& page = results->pages()[field.page];
        const double level = options.minConfidence.value_or(page.minConfidence);
        if (!field.needsReview(level)) continue;
        unverified[field.page].push_back(field.name);
        uncertainCharacters += field.uncertainBoxes(level);
    }
    // A tick or choice field a person must look at (a box unsure, two marks in a choice of one) and
    // has not.
    int uncertainTicks = 0;
    for (std::size_t i = 0; i < results->pages().size(); ++i)
        for (const ReviewTick& tick : results->pages()[i].ticks) {
            if (!tick.verified) unreviewed[i].push_back(tick.name), ++unreviewedFields;
            if (tick.needsReview()) unverified[i].push_back(tick.name), ++uncertainTicks;
        }
    const auto pageName = [&](const ReviewPage& page) { return page.file + " (page " + std::to_string(page.pageOfFile) + ")"; };
    if (!options.allowUnverified) {
        std::string pages;
        std::size_t fields = 0;
        for (std::size_t i = 0; i < unverified.size(); ++i) {
            fields += unverified[i].size();
            if (!unverified[i].empty()) pages += "  " + pageName(results->pages()[i]) + ": " + joined(unverified[i], ", ") + "\n";
        }
        if (!pages.empty()) {
            errors << "quillon export: " << fields << " fields with " << uncertainCharacters << " uncertain characters or a broken rule"
                   << (uncertainTicks ? ", or uncertain marks," : "")
                   << " are not verified yet; verify them, or export with --allow-unverified:\n"
                   << pages;
            return kSomePageFailed;
        }
    }

    if (unreviewedFields > 0)
        errors << "quillon export: " << unreviewedFields
               << " fields were exported as read, no one having reviewed them; each record names them"
               << (options.csv ? " in its unreviewed column" : " under \"unreviewed\"") << "\n";

    const std::vector<std::string> names = results->fieldNames(), tickNames = results->tickFieldNames();
    if (options.csv) {
        out << "file,page";
        for (const std::string& name : names) out << "," << csvField(name);
        for (const std::string& name : tickNames) out << "," << csvField(name);
        out << ",unverified,unreviewed,error\r\n";
    }
    for (std::size_t i = 0; i < results->pages().size(); ++i) {
        const ReviewPage& page = results->pages()[i];
        Json fields = Json::object();  // each field's text, in the page's order
        for (std::size_t f = page.firstField; f < page.firstField + page.fieldCount; ++f)
            fields[results->fields()[f].name] = results->fields()[f].text();
        for (const ReviewTick& tick : page.ticks) fields[tick.name] = tick.text();
        if (options.csv) {
            out << csvField(page.file) << "," << page.pageOfFile;
            for (const std::string& name : names) out << "," << csvField(joinedRows(fields.value(name, ""), options.rowSeparator));
            for (const std::string& name : tickNames) out << "," << csvField(fields.value(name, ""));
            out << "," << csvField(joined(unverified[i], " ")) << "," << csvField(joined(unreviewed[i], " ")) << "," << csvField(page.error)
                << "\r\n";
            continue;
        }
        Json record{{"file", page.file}, {"page", page.pageOfFile}};
        record["fields"] = std::move(fields);
        if (!unverified[i].empty()) record["unverified"] = unverified[i];
        if (!unreviewed[i].empty()) record["unreviewed"] = unreviewed[i];
        if (!page.error.empty()) record["error"] = page.error;
        out << record.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    }
    return afterFlushing(out, errors, "export", kAllRead);
}

}  // namespace quillon::cli
