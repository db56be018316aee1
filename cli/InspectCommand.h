#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quillon::cli {

// Prints one JSON object a line for each page of each file, as the file stores it: its size, the
// depth and byte order of a page the form reader's own reader reads (else the file's kind, the
// page number and the resolution it states), the thresholds and the registration mark found with
// the page threshold. With `dataDir`, each page is prepared at its form's size and registered as
// `quillon read` registers it (by the mark, or on the form's print), and how is said: by what, the
// transform, the features and anchors found and their distance from the fit, or why it is not the
// form. Pages that cannot be read are reported on `errors` and skipped; returns the exit status.
int runInspect(const std::vector<std::string>& files, std::ostream& out, std::ostream& errors,
               const std::optional<std::filesystem::path>& dataDir = std::nullopt);

}  // namespace quillon::cli
