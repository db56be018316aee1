#pragma once

#include <filesystem>
#include <iosfwd>

namespace quillon::cli {

// Writes a batch's report as one self-contained HTML file `output` (no network: the pictures are
// inlined): the batch's figures (pages read and failed by the kind of their error, characters and
// the share uncertain, fields breaking their rule, the same by field), then each page with a
// picture of each field (its boxes outlined by status, the uncertain ones marked) and its reading
// beside it, and each failed page with why. The pictures come from the page files the records name
// (read with --keep-images); a page whose file cannot be opened is shown without them. Returns the
// exit status: 2 when the results cannot be read or the report cannot be written.
int runReport(const std::filesystem::path& results, const std::filesystem::path& output, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
