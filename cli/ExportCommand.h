#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "OutputFormat.h"
#include "records/Csv.h"

namespace quillon::cli {

struct ExportOptions {
    OutputFormat format = OutputFormat::JsonLines;
    bool allowUnverified = false;                     // export even while uncertain characters remain unverified
    std::optional<double> minConfidence;              // nothing: each page's own, as it was read
    std::string rowSeparator = kDefaultRowSeparator;  // joins a field's rows in a CSV cell
};

// Writes the final values of a batch's results (reviewed or not): one record a page with each
// box field's text. Refuses, naming the pages, while a field that needs review has not been
// verified, unless allowed. Each record lists the fields no one reviewed ("unreviewed"), flagged
// or not, and `errors` counts them. Returns the exit status: 0 when written, 1 when refused, 2 when the
// results cannot be read.
int runExport(const std::filesystem::path& results, const ExportOptions& options, std::ostream& out, std::ostream& errors);
// The same of the batch a store holds (`store` as quillon import takes it).
int runExportFromStore(const std::string& store, const ExportOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
