#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quillon::cli {

// Prints one JSON object a line for each page of each file, as the file stores it: its size, the
// depth and byte order of a page the form reader's own reader reads (else the file's kind, the
// page number and the resolution it states), the thresholds and the registration mark found with
// the page threshold. Pages that cannot be read are reported on `errors` and skipped; returns the
// exit status.
int runInspect(const std::vector<std::string>& files, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
