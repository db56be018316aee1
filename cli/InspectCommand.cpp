#include "InspectCommand.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "ExitStatus.h"
#include "common/TextLists.h"
#include "extraction/Threshold.h"
#include "reading/PageReader.h"
#include "records/FileNames.h"
#include "records/PageRecord.h"
#include "records/RecordedBox.h"
#include "scan/PageSource.h"

namespace quillon::cli {

namespace {

// The page number is added only for files of several pages; index 0 shows as page 1.
std::string pageName(const std::string& file, const PageSource& source, int index) {
    return file + (source.pageCount() > 1 ? " (page " + std::to_string(index + 1) + ")" : "");
}

// A page as its file stores it: its size, and its depth and byte order (the own reader's kind) or
// its kind, page number and resolution.
nlohmann::json storedFacts(const std::string& file, const PageSource& source, int index, const ScannedPage& stored) {
    nlohmann::json record = {{"file", file}, {"width", stored.rows->width()}, {"height", stored.rows->height()}};
    if (stored.ownReaderInfo) {
        record["bitsPerSample"] = stored.ownReaderInfo->bitsPerSample;
        record["byteOrder"] = stored.ownReaderInfo->byteOrder == 1 ? "little" : "big";
    } else {
        record["format"] = pageFormatName(source.format());
        record["page"] = index + 1;
        record["dpi"] = {{"x", stored.resolution.x}, {"y", stored.resolution.y}};
    }
    if (const std::optional<std::string> bytes = percentEncodedUnlessUtf8(file)) record["fileBytes"] = *bytes;
    return record;
}

// One page: its facts as stored; then, as `quillon read` takes it (brought to the reference
// resolution, or for a photo its sheet put square, and straightened), its thresholds and its
// mark, so that the two never disagree on where the mark is.
nlohmann::json pageRecord(const std::string& file, const PageSource& source, int index, const ScannedPage& stored,
                          const ScannedPage& opened, const FormDefinition* form) {
    nlohmann::json record = storedFacts(file, source, index, stored);
    const RowArray& rows = *opened.rows;
    const nlohmann::json readSize = {{"width", rows.width()}, {"height", rows.height()}};
    if (opened.sheet) {
        record["photo"] = nlohmann::json::parse(photoRecord(*opened.sheet).dump());
        record["photo"]["page"] = readSize;
    } else if (opened.rows != stored.rows) {
        record["resampledTo"] = readSize;
    }
    record["threshold"] = selectThreshold(rows.rows(), rows.width(), rows.height());
    // Straightened as the adaptive extraction, read's default, straightens it.
    PageReading reading;
    PreparedPage prepared = prepareOpenedPage(opened, !form || form->registration() == Registration::Mark, reading);
    const RegistrationMark& mark = locatePageMark(prepared);
    if (form) {
        if (registerPage(prepared, *form, reading) && reading.registration)
            record["registration"] = nlohmann::json::parse(registrationRecord(*reading.registration).dump());
        else if (const Problem* error = reading.error())
            record["registration"] = {{"problem", error->message}, {"kind", problemKindName(error->kind)}};
    }
    if (!reading.straightenedBy.isZero()) record["straightenedBy"] = recordRounded(reading.straightenedBy.inDegrees());
    record["pageThreshold"] = prepared.threshold;
    record["mark"] = {
        {"x", mark.x}, {"y", mark.y}, {"armH", mark.armH}, {"armV", mark.armV}, {"armEndX", mark.armEndX}, {"armEndY", mark.armEndY}};
    // Said apart from the facts: the page's facts stand whether or not it is a form.
    if (!mark.found()) record["markFound"] = false;
    return record;
}

}  // namespace

int runInspect(const std::vector<std::string>& files, std::ostream& out, std::ostream& errors,
               const std::optional<std::filesystem::path>& dataDir) {
    int status = kAllRead;
    const std::optional<FormDefinition> form = dataDir ? std::optional<FormDefinition>(FormDefinition::load(*dataDir)) : std::nullopt;
    const ReferenceGeometry& geometry = form ? form->geometry() : kForm0420;
    for (const std::string& file : files) {
        std::string problem;
        const std::unique_ptr<PageSource> source = openPageSource(file, problem);
        if (!source) {
            errors << "quillon inspect: " << printableText(file) << ": " << printableText(problem) << "\n";
            status = kSomePageFailed;
            continue;
        }
        for (int index = 0; index < source->pageCount(); ++index) {
            const std::optional<ScannedPage> stored = source->readPage(index, problem);
            std::vector<Problem> problems;
            const std::optional<ScannedPage> opened =
                stored ? prepareDecodedPage(source->format(), *stored, problems, geometry) : std::nullopt;
            if (!opened && stored) {
                // Decoded but not a page read would take (a photo without a whole sheet): its facts
                // still, and apart from them why it is not read.
                nlohmann::json record = storedFacts(file, *source, index, *stored);
                record["threshold"] = selectThreshold(stored->rows->rows(), stored->rows->width(), stored->rows->height());
                record["notRead"] = {{"kind", problemKindName(problems.back().kind)}, {"message", problems.back().message}};
                out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
            }
            if (!opened) {
                errors << "quillon inspect: " << printableText(pageName(file, *source, index)) << ": "
                       << printableText(stored ? problems.back().message : problem) << "\n";
                status = kSomePageFailed;
                continue;
            }
            out << pageRecord(file, *source, index, *stored, *opened, form ? &*form : nullptr)
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
        }
    }
    return afterFlushing(out, errors, "inspect", status);
}

}  // namespace quillon::cli
