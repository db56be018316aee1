#pragma once

#include <filesystem>
#include <iosfwd>

namespace quillon::cli {

// Checks a form template and makes its data directory in `outDir`: the definition files, the
// networks and models of its fields (copied from `networksDir`), form.pdf ready to print and
// reference-page.tif, the same page at 300 dpi. With a `referenceScan`, a blank scan of the form
// printed elsewhere, the template's positions are taken on that scan, its registration mark is the
// one found there, it becomes the reference page, and no PDF is made. Exit 2 when the template is
// wrong (each problem names the field and key), the scan has no mark, or a folder cannot be used.
int runFormMake(const std::filesystem::path& templateFile, const std::filesystem::path& outDir, const std::filesystem::path& networksDir,
                std::ostream& out, std::ostream& errors, const std::filesystem::path& referenceScan = {});

}  // namespace quillon::cli
