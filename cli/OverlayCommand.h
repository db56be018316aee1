#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "reading/PageReading.h"

namespace quillon::cli {

// Draws what Extract Data finds on page `page` (from 1) of `file`: the located mark and its two measured edges, every box
// where the mapping predicted it and where the corner search put it (saved boxes apart from
// empty ones), and each line region cut; written as a PNG picture to `output`, with the legend in
// a band below the page. Boxes are judged by `extraction`; the adaptive clean-up's work is drawn
// too (what it erased as frame, what it kept as writing and what it dropped), on the page as it
// straightened it. A page whose mark is not found says so in the picture and on `errors`.
// Returns 0; 1 when the page cannot be read, its mark is not found or the picture cannot be
// written; 2 when `output` is not named .png. `dataDirNamed` false: `dataDir` is the working
// directory, for want of --data, and a folder without a form says so.
int runOverlay(const std::string& file, int page, const std::filesystem::path& dataDir, ExtractionMode extraction,
               const std::filesystem::path& output, std::ostream& errors, bool dataDirNamed = true);

}  // namespace quillon::cli
