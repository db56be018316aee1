#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "OutputFormat.h"
#include "form/FormNetworks.h"
#include "reading/PageReading.h"
#include "records/Csv.h"

namespace quillon::cli {

// What quillon's commands extract and recognise with unless told.
constexpr ExtractionMode kDefaultExtraction = ExtractionMode::Adaptive;
constexpr RecognizerChoice kDefaultRecognizer = RecognizerChoice::Convolutional;

// Below it a character is uncertain and is checked when the batch is verified. A model's
// confidence is calibrated, the probability that the character is right: on kit pages that neither
// the calibration nor the recognisers saw the writing of, 0.98 flags 99.5 % of the misread name
// and address characters, and on pages in the shipped models' own fonts all of them
// (docs/accuracy.md).
constexpr float kDefaultMinConfidence = 0.98f;

struct ReadCommandOptions {
    std::filesystem::path dataDir;
    bool dataDirNamed = true;                          // false: the working directory, for want of --data
    std::vector<std::filesystem::path> otherDataDirs;  // forms a page's QR code may name instead
    OutputFormat format = OutputFormat::JsonLines;     // JSON Lines or CSV
    std::string rowSeparator = kDefaultRowSeparator;   // joins a field's rows in a CSV cell
    unsigned jobs = 1;
    bool deskew = false;
    ExtractionMode extraction = kDefaultExtraction;
    RecognizerChoice recognizer = kDefaultRecognizer;
    float minConfidence = kDefaultMinConfidence;
    bool context = true;    // each field's text chosen as a whole; false: box by box
    bool calibrate = true;  // a model's confidence made the probability that its character is right
    std::optional<std::filesystem::path> keepImages;
    bool progress = false;  // draw a progress bar on `errors`
    bool quiet = false;     // no summary at the end
    std::string store;      // a batch store the records go into too (see quillon import); empty: none
    // The records go into the store as the pages are read, this many a transaction, so that
    // stations may begin the review before the batch is read and a stopped run keeps its pages.
    std::size_t pagesAStoreTransaction = 100;
};

// Reads whole forms, `jobs` pages at a time, and writes one record a page to `out` in the order
// given. Field images stay in memory, or are saved under `keepImages`, one folder a page. A data directory that no page can be read with is
// reported before the first page. Ends with a summary on `errors`. Returns the exit status: 0 when every page was read, 1 when some failed,
// 2 when the data directory is unusable.
int runRead(const std::vector<std::string>& pages, const ReadCommandOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
