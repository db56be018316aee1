#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quillon::cli {

// Prints one JSON object a line for each page: its size, depth, byte order, thresholds and the
// registration mark found with the page threshold.
// Pages that cannot be read are reported on `errors` and skipped; returns the exit status.
int runInspect(const std::vector<std::string>& pages, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
