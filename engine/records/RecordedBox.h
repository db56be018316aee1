#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/Geometry.h"
#include "reading/BoxJudgement.h"
#include "records/RecordLayout.h"

namespace quillon {

// One box as a page's record holds it: what the writer makes of a box read, and what every
// reader of the records gets back.
struct RecordedBox {
    int index = 0;                   // in its field
    int row = 0;                     // of its field, found by the reader from the boxes' places on the reference page
    Rect onPage;                     // on the straightened page; none when the box was not reached
    std::optional<Point> reference;  // its corner on the reference page: only when it was not reached
    BoxStatus status = BoxStatus::NotReached;
    // A written box's character; nothing when the recogniser could not read it ("character": null)
    // or the box is not written.
    std::optional<CharacterReading> reading;
    bool lowConfidence = false;  // read below the batch's minimum confidence, or not read
    std::string image;           // the field image's name; empty when none was saved
    std::string imageFile;       // where it is kept; empty unless kept
};

// The box's keys, in the order records have them.
nlohmann::ordered_json boxRecord(const RecordedBox& box);

// What a record is wrong in, in the words of its keys.
struct RecordProblem {
    std::string what;
};
// The box of a record; throws RecordProblem naming the key that is missing or wrong.
RecordedBox recordedBox(const nlohmann::ordered_json& record);
// The status and character of a box record, or of the reading a reviewer's correction keeps under
// "original".
void recordedReading(const nlohmann::ordered_json& record, BoxStatus& status, std::optional<CharacterReading>& reading);
// The recogniser's reading of a box record: in place, or kept under "original" once a reviewer
// changed it.
const nlohmann::ordered_json& originalReading(const nlohmann::ordered_json& record);

// What a reviewer makes of a box: written, with its character or unreadable (nothing, "?"), or empty.
struct BoxCorrection {
    bool written = true;
    std::optional<std::string> character;
};
// The box record with the reviewer's reading in place of the recogniser's, which then moves under
// "original" (the first reading, however often the box is corrected); with no correction, the
// recogniser's reading back in place. Every other key stays as it was.
nlohmann::ordered_json reviewedBoxRecord(const nlohmann::ordered_json& was, const std::optional<BoxCorrection>& correction);

// A whole number of a record that fits an int; throws RecordProblem when it is not one.
int recordInteger(const nlohmann::ordered_json& object, const char* key);

// A value as records round it: four decimals, all a network's output is worth.
double recordRounded(double value);

}  // namespace quillon
