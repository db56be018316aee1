#include "records/ReviewTicks.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "common/TextLists.h"
#include "records/RecordLayout.h"
#include "records/RecordedBox.h"

namespace quillon {

using Json = nlohmann::ordered_json;

namespace {

// Each box's part in the answer a record's "value" gives.
std::vector<bool> chosenBy(const Json& value, const ReviewTick& tick) {
    std::vector<bool> chosen(tick.boxes.size(), false);
    if (tick.kind == TickFieldKind::Tick) {
        chosen[0] = value.is_boolean() && value.get<bool>();
        return chosen;
    }
    const auto takes = [&](const std::string& option) {
        if (value.is_string()) return value.get<std::string>() == option;
        if (value.is_array())
            return std::any_of(value.begin(), value.end(),
                               [&](const Json& item) { return item.is_string() && item.get<std::string>() == option; });
        return false;
    };
    for (std::size_t i = 0; i < tick.boxes.size(); ++i) {
        chosen[i] = takes(tick.boxes[i].value);
        if (chosen[i] && tick.kind == TickFieldKind::ChoiceOfOne) break;  // one option stands for a value
    }
    return chosen;
}

Json answerValue(const ReviewTick& tick) {
    if (tick.kind == TickFieldKind::Tick) return !tick.chosen.empty() && tick.chosen[0];
    Json values = Json::array();
    for (std::size_t i = 0; i < tick.boxes.size(); ++i)
        if (tick.chosen[i]) values.push_back(tick.boxes[i].value);
    if (tick.kind == TickFieldKind::ChoiceOfMany) return values;
    return values.empty() ? Json(nullptr) : values.front();
}

const Json& stringMember(const Json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) throw RecordProblem{where + "\"" + key + "\" is missing or not a string"};
    return *found;
}

ReviewTickBox tickBoxOf(const Json& record, bool choice, const std::string& where) {
    if (!record.is_object()) throw RecordProblem{where + "not an object"};
    ReviewTickBox box;
    try {
        box.x = recordInteger(record, "x");
        box.y = recordInteger(record, "y");
        box.width = recordInteger(record, "width");
        box.height = recordInteger(record, "height");
    } catch (const RecordProblem& e) {
        throw RecordProblem{where + e.what};
    }
    box.status = stringMember(record, "status", where).get<std::string>();
    const auto fill = record.find("fill");
    if (fill == record.end() || !fill->is_number()) throw RecordProblem{where + "\"fill\" is missing or not a number"};
    box.fill = fill->get<double>();
    box.blank = record.value("blank", 0.0);
    box.label = record.value("label", std::string());
    if (choice) box.value = stringMember(record, "value", where).get<std::string>();
    box.round = record.value("shape", std::string()) == "circle";
    return box;
}

}  // namespace

std::string optionKey(std::size_t index) { return index < 9 ? std::to_string(index + 1) : std::string(1, static_cast<char>('A' + index)); }

std::string ReviewTick::text() const {
    const Json value = answerValue(*this);
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_string()) return value.get<std::string>();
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

void ReviewTick::clearAnswer() { chosen.assign(boxes.size(), false); }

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

std::vector<ReviewTick> reviewTicksOf(const Json& record) {
    std::vector<ReviewTick> ticks;
    const auto found = record.find(record_key::kTicks);
    if (found == record.end()) return ticks;
    if (!found->is_object()) throw RecordProblem{"\"" + std::string(record_key::kTicks) + "\" is not an object"};
    for (const auto& [name, field] : found->items()) {
        const std::string where = "tick field " + name + ": ";
        if (!field.is_object()) throw RecordProblem{where + "not an object"};
        ReviewTick tick;
        tick.name = name;
        const std::string kind = stringMember(field, "kind", where).get<std::string>();
        if (kind == "tick")
            tick.kind = TickFieldKind::Tick;
        else if (kind == "choice")
            tick.kind = TickFieldKind::ChoiceOfOne;
        else if (kind == "choice-of-many")
            tick.kind = TickFieldKind::ChoiceOfMany;
        else
            throw RecordProblem{where + "\"kind\" " + kind + " is none of tick, choice, choice-of-many"};
        tick.separator = field.value("separator", std::string(";"));
        const auto boxes = field.find(record_key::kBoxes);
        if (boxes == field.end() || !boxes->is_array()) throw RecordProblem{where + "\"boxes\" is missing or not a list"};
        for (const Json& box : *boxes)
            tick.boxes.push_back(
                tickBoxOf(box, tick.kind != TickFieldKind::Tick, where + "box " + std::to_string(tick.boxes.size()) + ": "));
        if (tick.kind == TickFieldKind::Tick ? tick.boxes.size() != 1 : tick.boxes.empty())
            throw RecordProblem{where + (tick.kind == TickFieldKind::Tick ? "a tick has one box" : "a choice has a box an option")};
        const Json value = field.value("value", Json());
        tick.chosen = chosenBy(value, tick);
        const auto original = field.find("original");
        tick.readChosen = original != field.end() && original->is_object() ? chosenBy(original->value("value", Json()), tick) : tick.chosen;
        tick.uncertain = field.value("uncertain", false) == true;
        tick.verified = field.value(record_key::kVerified, false) == true;
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

void writeTickAnswer(const ReviewTick& tick, Json& field) {
    const Json read = field.contains("original") ? field["original"].value("value", Json()) : field.value("value", Json());
    field["value"] = answerValue(tick);
    if (tick.verified)
        field[record_key::kVerified] = true;
    else
        field.erase(record_key::kVerified);
    if (tick.corrected())
        field["original"] = {{"value", read}};
    else
        field.erase("original");
}

}  // namespace quillon
