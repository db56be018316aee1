/*
 * Spells box statuses and extraction modes as the fixed words used in records.
 */
#include "reading/BoxJudgement.h"

namespace quillon {

const char* boxStatusName(BoxStatus status) {
    switch (status) {
        case BoxStatus::Written:
            return "written";
        case BoxStatus::Empty:
            return "empty";
        case BoxStatus::NotReached:
            return "not-reached";
        case BoxStatus::NotJudged:
            return "not-judged";
    }
    // Reached only by a value outside the enumerators; having no default case lets compilers warn
    // about a new status.
    return "not-reached";
}

const char* extractionModeName(ExtractionMode mode) { return mode == ExtractionMode::Adaptive ? "adaptive" : "classic"; }

}  // namespace quillon
