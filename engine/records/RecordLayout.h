#pragma once

namespace quillon {

// The version of the layout of the records `quillon read` writes and verification and export
// read back; it changes whenever a field changes meaning or goes. One number for the writer and
// every reader, so that they cannot disagree about what they speak.
constexpr int kRecordSchema = 3;

enum class BoxStatus {
    Written,     // ink enough: saved as a field image
    Empty,       // judged empty: nothing saved
    NotReached,  // the run stopped before this box
    NotJudged,   // partly off the page: neither saved nor said to be empty
};
const char* boxStatusName(BoxStatus status);

// How boxes are cleaned and judged.
enum class ExtractionMode {
    Classic,   // the form reader's own: fixed frame rows and columns erased, ink below gray 50
    Adaptive,  // each frame line found and erased where it lies, ink judged against the page's own levels
};
// "classic", "adaptive".
const char* extractionModeName(ExtractionMode mode);

}  // namespace quillon
