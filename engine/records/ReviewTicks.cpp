/*
 * Turns a key press into the answer of a tick or choice field, and puts that answer and its doubt
 * into words. Keys change the chosen flags, which run parallel to the boxes, and text() reads them
 * back through tickAnswerValue, the value the records hold. optionKey names the keys that
 * answerByKey understands, so the two must agree.
 */
#include "records/ReviewTicks.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "common/TextLists.h"
#include "records/TickRecord.h"

namespace quillon {

using Json = nlohmann::ordered_json;

// Letters count from the first option too, so index 8 gives 9 and index 9 gives J, not A.
std::string optionKey(std::size_t index) { return index < 9 ? std::to_string(index + 1) : std::string(1, static_cast<char>('A' + index)); }

std::string ReviewTick::text() const {
    const Json value = tickAnswerValue(*this);
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_string()) return value.get<std::string>();
    // A null answer has no items to go through, so a choice of one with nothing chosen gives an
    // empty text.
    std::vector<std::string> values;
    for (const Json& item : value) values.push_back(item.get<std::string>());
    return joined(values, separator);
}

std::string ReviewTick::doubt() const {
    if (!uncertain) return {};
    const auto marked = std::count_if(boxes.begin(), boxes.end(), [](const ReviewTickBox& box) { return box.status == "marked"; });
    if (kind == TickFieldKind::ChoiceOfOne && marked > 1)
        return std::to_string(marked) + " options are marked, of which one is to be chosen";
    return "a mark is neither clearly made nor clearly absent";
}

void ReviewTick::clearAnswer() {
    chosen.assign(boxes.size(), false);
    answeredNone = true;
}

bool ReviewTick::answerByKey(const std::string& key) {
    if (key.size() != 1 || boxes.empty()) return false;
    const char pressed = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    if (pressed == '0') {
        clearAnswer();
        return true;
    }
    if (kind == TickFieldKind::Tick) {
        if (pressed != '1' && pressed != 'Y' && pressed != 'X' && pressed != 'N') return false;
        chosen[0] = pressed != 'N';
        return true;
    }
    // Starts out of range, so that a key which is neither digit nor letter is refused below. With
    // four options C gives index 2 and is taken, while 5 gives index 4 and is refused.
    std::size_t option = boxes.size();
    if (pressed >= '1' && pressed <= '9')
        option = static_cast<std::size_t>(pressed - '1');
    else if (pressed >= 'A' && pressed <= 'Z')
        option = static_cast<std::size_t>(pressed - 'A');
    if (option >= boxes.size()) return false;
    if (kind == TickFieldKind::ChoiceOfOne) {
        clearAnswer();
        chosen[option] = true;
    } else {
        chosen[option] = !chosen[option];
    }
    return true;
}

}  // namespace quillon
