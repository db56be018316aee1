/*
 * Reads one page with the data directory serving both as the form's definition and as the place
 * for its field images, then reports what was saved. A page that cannot be opened ends the command
 * with one line; after other problems the images saved are still listed.
 */
#include "ExtractCommand.h"

#include "common/TextLists.h"

#include <ostream>

#include "DataDirHint.h"
#include "ExitStatus.h"
#include "reading/PageReader.h"

namespace quillon::cli {

int runExtract(const std::string& file, int page, const std::filesystem::path& dataDir, ExtractionMode extraction, std::ostream& out,
               std::ostream& errors, bool dataDirNamed) {
    const FormDefinition form = FormDefinition::load(dataDir);
    ReadOptions options;
    // Only the address is kept in the options, so `form` must outlive the readPage call.
    options.form = &form;
    options.fieldImageDir = dataDir;  // beside the definitions, as Extract Data saves them
    options.extraction = extraction;
    options.replaceEarlierImages = true;
    // Pages count from 1 for the user and from 0 for readPage: page 3 is index 2.
    const PageReading reading = readPage(file, options, page - 1);
    if (const Problem* error = reading.error();
        error && (error->kind == ProblemKind::UnreadablePage || error->kind == ProblemKind::NoPage)) {
        errors << "quillon extract: " << printableText(file) << (page > 1 ? " (page " + std::to_string(page) + ")" : "") << ": "
               << printableText(error->message) << "\n";
        return kSomePageFailed;
    }
    for (const Problem& problem : reading.problems) errors << problem.diagnostic << "message: " << printableText(problem.message) << "\n";
    if (const std::string hint = missingFormHint(dataDir, dataDirNamed); !hint.empty()) errors << "quillon extract: " << hint << "\n";
    for (const std::string& image : reading.fieldImages) out << image << "\n";
    return afterFlushing(out, errors, "extract", reading.error() ? kSomePageFailed : kAllRead);
}

}  // namespace quillon::cli
