/*
 * Decodes a scanned file's bytes through one of five openers and checks what comes out. Each entry
 * point opens a source, which fills the reason when it fails, and lends it to one shared page
 * check. That check reads the first pages, tests their size and resolution, then runs the photo
 * stage on a copy. An empty text means everything held; otherwise the first broken rule is
 * returned.
 */
#include <unistd.h>

#include <fstream>

#include "FuzzChecks.h"
#include "image/PageLimits.h"
#include "scan/FormatSources.h"
#include "scan/PhotoPage.h"

namespace quillon {

namespace {

// libtiff and Poppler read files: the bytes go to a file of this process's own.
std::string fileOf(std::span<const std::uint8_t> bytes, const char* kind) {
    const std::string path = "/tmp/quillon-fuzz-" + std::string(kind) + "-" + std::to_string(::getpid());
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is handed to a reader. Truncating keeps the tail of a longer earlier input
    // out of this one.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Every page (the first few of a long file) decodes to a page within the limits, or is refused
// with a reason; a file that opens has a page.
std::string checkPages(PageSource* source, const std::string& problem) {
    if (!source) return problem.empty() ? "refused without saying why" : "";
    if (source->pageCount() < 1) return "opened with no page";
    constexpr int kPagesChecked = 3;
    // At most indexes 0, 1 and 2 are read, so a file of 500 pages costs no more than one of three.
    for (int index = 0; index < std::min(source->pageCount(), kPagesChecked); ++index) {
        // Fresh for each page, so one page's reason cannot cover for a later page refused
        // silently.
        std::string why;
        const std::optional<ScannedPage> page = source->readPage(index, why);
        if (!page) {
            if (why.empty()) return "page " + std::to_string(index + 1) + " refused without saying why";
            continue;
        }
        // Comes before the casts below, where a negative size would turn into a huge unsigned one.
        if (!page->rows || page->rows->width() < 1 || page->rows->height() < 1) return "a page without pixels";
        if (pageSizeProblem(static_cast<std::uint64_t>(page->rows->width()), static_cast<std::uint64_t>(page->rows->height())))
            return "a page beyond the size limits was decoded";
        // Written as a negated comparison because NaN fails every comparison: it is caught here
        // along with negative values, while 0 passes.
        if (!(page->resolution.x >= 0) || !(page->resolution.y >= 0)) return "a resolution that is not a number";
        // The photo stage leaves the page, puts a sheet square at the size asked, or says why not.
        constexpr Size kSmallPage{124, 175};
        // The stage changes this copy, leaving page->rows to compare against afterwards.
        ScannedPage prepared = *page;
        const PhotoPreparation photo = preparePhoto(prepared, kSmallPage);
        if (photo.outcome == PhotoPreparation::Outcome::NoPage && photo.problem.empty()) return "a photo refused without saying why";
        if (photo.outcome == PhotoPreparation::Outcome::Scan && prepared.rows != page->rows) return "a scan changed by the photo stage";
        if (photo.outcome == PhotoPreparation::Outcome::Photo &&
            (prepared.rows->width() != kSmallPage.width || prepared.rows->height() != kSmallPage.height || !prepared.sheet))
            return "a photo's sheet not put square at the page's size";
    }
    return {};
}

}  // namespace

std::string checkScannedTiff(std::span<const std::uint8_t> bytes) {
    std::string problem;
    const auto source = openLibTiff(fileOf(bytes, "tiff"), problem);
    return checkPages(source.get(), problem);
}

std::string checkScannedPdf(std::span<const std::uint8_t> bytes) {
    std::string problem;
    const auto source = openPdf(fileOf(bytes, "pdf"), problem);
    return checkPages(source.get(), problem);
}

std::string checkScannedPng(std::span<const std::uint8_t> bytes) {
    std::string problem;
    const auto source = openPng(fileOf(bytes, "png"), problem);
    return checkPages(source.get(), problem);
}

std::string checkScannedHeif(std::span<const std::uint8_t> bytes) {
    std::string problem;
    const auto source = openHeif({bytes.begin(), bytes.end()}, problem);
    return checkPages(source.get(), problem);
}

std::string checkScannedJpeg(std::span<const std::uint8_t> bytes) {
    std::string problem;
    const auto source = openJpeg({bytes.begin(), bytes.end()}, problem);
    return checkPages(source.get(), problem);
}

}  // namespace quillon
