/*
 * Answers are worked out afresh from the boxes' marks at every call, so a mark judged later
 * changes them.
 */
#include "reading/TickFieldReading.h"

#include <algorithm>

namespace quillon {

// Only the first box counts, and a field without boxes is unticked.
bool TickFieldReading::ticked() const { return !boxes.empty() && boxes.front().mark.status == TickStatus::Marked; }

std::vector<std::string> TickFieldReading::chosen() const {
    std::vector<std::string> values;
    for (const TickBoxReading& box : boxes)
        if (box.mark.status == TickStatus::Marked) values.push_back(box.value);
    return values;
}

bool TickFieldReading::uncertain() const {
    const bool unsure = std::any_of(boxes.begin(), boxes.end(), [](const TickBoxReading& box) {
        return box.mark.status == TickStatus::Unsure || box.mark.status == TickStatus::NotJudged;
    });
    return unsure || (choice && !selectMany && chosen().size() > 1);
}

std::string TickFieldReading::text() const {
    if (!choice) return ticked() ? "true" : "false";
    std::string joined;
    // With the default separator, marked A and C give "A;C"; no mark gives an empty text.
    for (const std::string& value : chosen()) joined += (joined.empty() ? "" : separator) + value;
    return joined;
}

}  // namespace quillon
