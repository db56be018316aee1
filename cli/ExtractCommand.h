#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "reading/PageReading.h"

namespace quillon::cli {

// Opens page `page` (from 1) of a file as the form reader does and runs Extract Data with `dataDir` as the data
// directory, cleaning and judging boxes by `extraction` (adaptive extraction straightens a
// tilted page first). Message boxes go to `errors` as "message: TEXT", the path of every field image saved
// to `out`, one a line. The earlier images of every field written are removed first. Returns the
// exit status: 1 if the page cannot be read or Extract Data reads nothing from it. `dataDirNamed`
// false: `dataDir` is the working directory, for want of --data, and a folder without a form says so.
int runExtract(const std::string& file, int page, const std::filesystem::path& dataDir, ExtractionMode extraction, std::ostream& out,
               std::ostream& errors, bool dataDirNamed = true);

}  // namespace quillon::cli
