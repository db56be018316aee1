#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scan/PageSource.h"
#include "view/FormNetworks.h"
#include "view/PageReading.h"

namespace quillon {

struct ReadOptions {
    std::filesystem::path dataDir;        // the form's definition files
    std::filesystem::path fieldImageDir;  // where field images go (it must exist); empty: dataDir
    bool deskew = false;                  // straighten the page by its mark first (adaptive extraction always does)
    bool replaceEarlierImages = false;    // remove a field's earlier images before writing its first
    ExtractionMode extraction = ExtractionMode::Classic;
    const FormNetworks* networks = nullptr;  // nothing: the boxes are not recognised; else with their recogniser
};

// Reads page `index` (from 0) of a file (TIFF, PNG, JPEG or PDF), brought to the reference page's
// resolution: opens it as the form reader does, straightens it when asked,
// extracts every field as Extract Data does, and recognises every written box with its field's
// network. Never throws for a bad page or data directory: the reading's problems say what went
// wrong. Safe to run for several pages at once, each with a field-image folder of its own.
PageReading readPage(const std::string& file, const ReadOptions& options, int index = 0);
// The same for page `index` of an opened file, named `file` in the reading.
PageReading readPage(PageSource& source, int index, const std::string& file, const ReadOptions& options);

// Page `index` of an opened file as a reading sees it before anything is extracted: gray, brought
// to the reference page's resolution (its stated resolution kept). Nothing when it cannot be
// read, with the reason in `problems`, where the decoder's warnings and any resampling also go.
std::optional<ScannedPage> openScannedPage(PageSource& source, int index, std::vector<Problem>& problems);

// Recognises the written boxes of a reading with their fields' networks; a field without a usable
// network adds a Definitions problem, an image without ink a ThinInk one.
void recognizeBoxes(PageReading& reading, const FormNetworks& networks);

// What keeps a data directory from reading pages right, each naming its file and record: a
// missing, linked-to-nothing, irregular or oversized region list, box file or image-name file; a
// region list record without a kind, a name that cannot name a field image or is listed twice; a
// box group missing, with a negative count, cut short or with a box outside the reference page,
// and bytes after the last group; an image name with two lines, a box field without one, a
// long-line region whose images would take another field's name; line regions without their
// positions; and a network that cannot be read.
std::vector<Problem> dataDirectoryProblems(const std::filesystem::path& dataDir, const FormNetworks& networks);

}  // namespace quillon
