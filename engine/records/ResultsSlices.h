#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/ResultsFile.h"

namespace quillon {

// The records of a results text (see ResultsFile::fromText), a large one read in slices of whole
// lines side by side on the cores given, the slices in the text's order; each slice names its
// lines as the whole text numbers them. Nothing, with the problem of the text's first line that is
// not a record, when any slice cannot be read.
std::optional<std::vector<ResultsFile>> resultsInSlices(const std::string& text, const std::string& name, std::string& problem);

}  // namespace quillon
