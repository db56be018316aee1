#pragma once

#include <optional>

#include "records/RecordedBox.h"  // recordRounded

namespace quillon {

// The one rule of what a reviewer is sent to, for the writer of the records, their summary and
// CSV, the verification session and export alike.

// A written box's character is uncertain at `level` when the recogniser could not read it (no
// confidence) or read it below the level. Both are taken as the records hold them, to four
// decimals, so that the writer and every reader of the records judge a character alike.
inline bool characterUncertain(std::optional<double> confidence, double level) {
    return !confidence || recordRounded(*confidence) < recordRounded(level);
}

// A field needs review when its text breaks its rule, or when a character of it is uncertain.
inline bool fieldNeedsReview(bool breaksRule, int uncertainCharacters) { return breaksRule || uncertainCharacters > 0; }

}  // namespace quillon
