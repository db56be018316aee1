#pragma once

#include <string>

namespace quillon {

// What came of a box.
enum class BoxStatus {
    Written,     // ink enough: saved as a field image
    Empty,       // judged empty: nothing saved
    NotReached,  // the run stopped before this box
    NotJudged,   // partly off the page: neither saved nor said to be empty
};
// "written", "empty", "not-reached", "not-judged", as records spell it.
const char* boxStatusName(BoxStatus status);

// How boxes are cleaned and judged.
enum class ExtractionMode {
    Classic,   // the form reader's own: fixed frame rows and columns erased, ink below gray 50
    Adaptive,  // each frame line found and erased where it lies, ink judged against the page's own levels
};
// "classic", "adaptive".
const char* extractionModeName(ExtractionMode mode);

// What the recogniser made of a field image.
struct CharacterReading {
    std::string character;  // as the browser shows it
    float confidence = 0.0f;
    std::string runnerUp;  // the recogniser's next likeliest character; empty when there is none
    float runnerUpConfidence = 0.0f;
    // When the field's context chose the character over the recogniser's own first choice: what
    // chose it ("word", "pattern" or "list"), and that first choice with its confidence.
    std::string context;
    std::string recognized;
    float recognizedConfidence = 0.0f;
};

}  // namespace quillon
