#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "reading/TickFieldReading.h"
#include "records/ReviewTicks.h"

namespace quillon {

// A tick or choice field's record, as a reading writes it: its answer (a tick's true or false, a
// choice of one its value or null, a choice of many the list of its values), whether it is
// uncertain, and each box with what its mark was judged and how much of it was ink.
nlohmann::ordered_json tickFieldRecord(const TickFieldReading& field);

// The answer a reviewer leaves, as a record's "value" holds it.
nlohmann::ordered_json tickAnswerValue(const ReviewTick& tick);

// The tick and choice fields of a record, in its order; none when it has none. Throws
// RecordProblem naming the field when one is not in the shape a reading writes.
std::vector<ReviewTick> reviewTicksOf(const nlohmann::ordered_json& record);

// Writes the reviewer's answer into the tick field's record: its value, "verified" when accepted,
// and the reading's own value under "original" once the answer differs from it.
void writeTickAnswer(const ReviewTick& tick, nlohmann::ordered_json& field);

}  // namespace quillon
