#include "InspectCommand.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "extraction/RegistrationMark.h"
#include "extraction/Threshold.h"
#include "ExitStatus.h"
#include "FileNames.h"
#include "RecordWriters.h"
#include "extraction/ReferenceGeometry.h"
#include "scan/PageSource.h"
#include "scan/PhotoPage.h"

namespace quillon::cli {

namespace {

// One page as stored in its file (not resampled): its size, thresholds and mark; for a photo, where
// its sheet was found, and the thresholds and mark of the sheet put square.
nlohmann::json pageRecord(const std::string& file, const PageSource& source, int index, const ScannedPage& page,
                          const ScannedPage& prepared) {
    RowArray& rows = *prepared.rows;  // the mark search reads through plain row pointers
    const std::int32_t threshold = selectThreshold(rows.rows(), rows.width(), rows.height());
    const std::int32_t pageThreshold = adjustPageThreshold(threshold);
    const RegistrationMark mark = locateMark({rows.rows(), rows.height(), rows.width(), pageThreshold}, RegistrationMark{});
    nlohmann::json record = {{"file", file}, {"width", page.rows->width()}, {"height", page.rows->height()}};
    if (page.ownReaderInfo) {
        record["bitsPerSample"] = page.ownReaderInfo->bitsPerSample;
        record["byteOrder"] = page.ownReaderInfo->byteOrder == 1 ? "little" : "big";
    } else {
        record["format"] = pageFormatName(source.format());
        record["page"] = index + 1;
        record["dpi"] = {{"x", page.resolution.x}, {"y", page.resolution.y}};
    }
    if (prepared.sheet) {
        record["photo"] = nlohmann::json::parse(photoRecord(*prepared.sheet).dump());
        record["photo"]["page"] = {{"width", rows.width()}, {"height", rows.height()}};
    }
    record["threshold"] = threshold;
    record["pageThreshold"] = pageThreshold;
    record["mark"] = {{"x", mark.x},       {"y", mark.y},          {"armH", mark.armH},
                      {"armV", mark.armV}, {"armEndX", mark.armEndX}, {"armEndY", mark.armEndY}};
    if (const std::optional<std::string> bytes = percentEncodedUnlessUtf8(file)) record["fileBytes"] = *bytes;
    return record;
}

}  // namespace

int runInspect(const std::vector<std::string>& files, std::ostream& out, std::ostream& errors) {
    int status = kAllRead;
    for (const std::string& file : files) {
        std::string problem;
        const std::unique_ptr<PageSource> source = openPageSource(file, problem);
        if (!source) {
            errors << "quillon inspect: " << file << ": " << problem << "\n";
            status = kSomePageFailed;
            continue;
        }
        for (int index = 0; index < source->pageCount(); ++index) {
            const std::optional<ScannedPage> page = source->readPage(index, problem);
            if (!page) {
                errors << "quillon inspect: " << file << (source->pageCount() > 1 ? " (page " + std::to_string(index + 1) + ")" : "")
                       << ": " << problem << "\n";
                status = kSomePageFailed;
                continue;
            }
            // A photo is read as its sheet, put square on the sample form's A4 page.
            ScannedPage prepared = *page;
            const PhotoPreparation photo = preparePhoto(prepared, kForm0420.page);
            if (photo.outcome == PhotoPreparation::Outcome::NoPage) {
                errors << "quillon inspect: " << file << (source->pageCount() > 1 ? " (page " + std::to_string(index + 1) + ")" : "")
                       << ": no page can be read from this photo: " << photo.problem << "\n";
                status = kSomePageFailed;
                continue;
            }
            out << pageRecord(file, *source, index, *page, prepared).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
        }
    }
    return afterFlushing(out, errors, "inspect", status);
}

}  // namespace quillon::cli
