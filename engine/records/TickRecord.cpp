/*
 * Converts tick and choice fields between a reading, its JSON record and the ReviewTick a reviewer
 * edits. tickFieldRecord writes the record from a reading; reviewTicksOf checks the fields of a
 * record and turns each answer into one flag a box; writeTickAnswer puts the reviewer's flags back
 * as a value. For answers that name the field's options, tickAnswerValue undoes what chosenBy
 * does. The checks here throw RecordProblem with the field's name in front, and the box's number
 * where one box is at fault.
 */
#include "records/TickRecord.h"

#include <algorithm>

#include "form/TickFields.h"
#include "records/RecordLayout.h"
#include "records/RecordedBox.h"

namespace quillon {

using Json = nlohmann::ordered_json;

namespace {

// reviewTicksOf finds a record's kind by running kindName over this list, so a new kind has to be
// added both here and there.
constexpr TickFieldKind kTickFieldKinds[] = {TickFieldKind::Tick, TickFieldKind::ChoiceOfOne, TickFieldKind::ChoiceOfMany};

// A tick field's kind as records spell it.
const char* kindName(TickFieldKind kind) {
    return kind == TickFieldKind::Tick ? "tick" : kind == TickFieldKind::ChoiceOfOne ? "choice" : "choice-of-many";
}

// Each box's part in the answer a record's "value" gives.
std::vector<bool> chosenBy(const Json& value, const ReviewTick& tick) {
    // Needs the number of boxes checked already, as a tick's first box is written to without a
    // test. A value of another type, or one that no option has, chooses nothing here; for a
    // record's "value" answerNamesOptionsOnly then refuses it.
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

// Whether every value a record's answer gives is one of the field's options (a tick's: true or false).
bool answerNamesOptionsOnly(const Json& value, const ReviewTick& tick) {
    if (tick.kind == TickFieldKind::Tick) return value.is_boolean();
    const auto isOption = [&](const Json& item) {
        return item.is_string() && std::any_of(tick.boxes.begin(), tick.boxes.end(),
                                               [&](const ReviewTickBox& box) { return box.value == item.get<std::string>(); });
    };
    // A choice of one without an answer is null, while a choice of many without one is an empty
    // list, which passes the last test below.
    if (value.is_null()) return tick.kind == TickFieldKind::ChoiceOfOne;
    if (tick.kind == TickFieldKind::ChoiceOfOne) return isOption(value);
    return value.is_array() && std::all_of(value.begin(), value.end(), isOption);
}

// The reference returned points into `object` and is good no longer than that is. `where` ends in
// a colon and a space, ready to stand before the message.
const Json& stringMember(const Json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) throw RecordProblem{where + "\"" + key + "\" is missing or not a string"};
    return *found;
}

ReviewTickBox tickBoxOf(const Json& record, bool choice, const std::string& where) {
    if (!record.is_object()) throw RecordProblem{where + "not an object"};
    ReviewTickBox box;
    // recordInteger is not told which box it reads, so its problem is thrown again with the place
    // in front.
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
    // tickFieldRecord leaves out a blank that rounds to zero and a shape other than a circle, so a
    // missing member is an ordinary case for both.
    box.blank = record.value("blank", 0.0);
    box.label = record.value("label", std::string());
    if (choice) box.value = stringMember(record, "value", where).get<std::string>();
    box.round = record.value("shape", std::string()) == "circle";
    return box;
}

}  // namespace

// A tick field's answer true or false; a choice of one its value or null; a choice of many the
// list of its values. Each box with what its mark was judged, and how much of it was ink.
Json tickFieldRecord(const TickFieldReading& field) {
    Json value;
    // A choice of one has a value when exactly one option is chosen. With two chosen the value is
    // null, and the boxes written below still say how each mark was judged.
    if (!field.choice)
        value = field.ticked();
    else if (field.selectMany)
        value = field.chosen();
    else
        value = field.chosen().size() == 1 ? Json(field.chosen().front()) : Json(nullptr);
    Json boxes = Json::array();
    for (std::size_t i = 0; i < field.boxes.size(); ++i) {
        const TickBoxReading& box = field.boxes[i];
        Json record = {{"index", i},
                       {"x", box.mark.frameCorner.x},
                       {"y", box.mark.frameCorner.y},
                       {"width", box.size.width},
                       {"height", box.size.height},
                       {"status", tickStatusName(box.mark.status)},
                       {"fill", recordRounded(box.mark.fill)},
                       {"label", box.label}};
        // Of the fill, what the box shows unmarked (its print, a photo's blur around the frame).
        if (recordRounded(box.mark.blank) > 0) record["blank"] = recordRounded(box.mark.blank);
        if (field.choice) record["value"] = box.value;
        if (box.shape == TickShape::Circle) record["shape"] = "circle";
        boxes.push_back(std::move(record));
    }
    const TickFieldKind kind = !field.choice      ? TickFieldKind::Tick
                               : field.selectMany ? TickFieldKind::ChoiceOfMany
                                                  : TickFieldKind::ChoiceOfOne;
    Json record = {{"kind", kindName(kind)}, {"value", std::move(value)}, {"uncertain", field.uncertain()}};
    if (field.selectMany) record["separator"] = field.separator;  // what joins the values where one text holds them
    record[record_key::kBoxes] = std::move(boxes);
    return record;
}

Json tickAnswerValue(const ReviewTick& tick) {
    if (tick.kind == TickFieldKind::Tick) return !tick.chosen.empty() && tick.chosen[0];
    Json values = Json::array();
    // Values come in box order, not in the order the reviewer took them. `chosen` must be as long
    // as `boxes`. Should a choice of one have several flags set, the first in box order stands as
    // its answer.
    for (std::size_t i = 0; i < tick.boxes.size(); ++i)
        if (tick.chosen[i]) values.push_back(tick.boxes[i].value);
    if (tick.kind == TickFieldKind::ChoiceOfMany) return values;
    return values.empty() ? Json(nullptr) : values.front();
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
        const auto named =
            std::find_if(std::begin(kTickFieldKinds), std::end(kTickFieldKinds), [&](TickFieldKind k) { return kind == kindName(k); });
        if (named == std::end(kTickFieldKinds))
            throw RecordProblem{where + "\"kind\" " + kind + " is none of tick, choice, choice-of-many"};
        tick.kind = *named;
        // tickFieldRecord writes a separator when many options may be chosen; the default lets the
        // other kinds pass the check for an empty one below.
        tick.separator = field.value("separator", std::string(";"));
        const auto boxes = field.find(record_key::kBoxes);
        if (boxes == field.end() || !boxes->is_array()) throw RecordProblem{where + "\"boxes\" is missing or not a list"};
        // A box is named by the count of those before it, so the third is "box 2" in a problem, in
        // line with the "index" a reading writes.
        for (const Json& box : *boxes)
            tick.boxes.push_back(
                tickBoxOf(box, tick.kind != TickFieldKind::Tick, where + "box " + std::to_string(tick.boxes.size()) + ": "));
        // Has to come before chosenBy, which relies on a tick having its one box.
        if (tick.kind == TickFieldKind::Tick ? tick.boxes.size() != 1 : tick.boxes.empty() || tick.boxes.size() > kMostChoiceOptions)
            throw RecordProblem{where + (tick.kind == TickFieldKind::Tick
                                             ? "a tick has one box"
                                             : "a choice has a box an option, at most " + std::to_string(kMostChoiceOptions))};
        // As the reading writes a choice: each option its own value, a separator to join them.
        for (std::size_t i = 0; tick.kind != TickFieldKind::Tick && i < tick.boxes.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (tick.boxes[i].value == tick.boxes[j].value)
                    throw RecordProblem{where + "boxes " + std::to_string(j) + " and " + std::to_string(i) + " have one value, \"" +
                                        tick.boxes[i].value + "\""};
        if (tick.separator.empty()) throw RecordProblem{where + "\"separator\" is empty: the values it joins could not be told apart"};
        // A missing "value" counts as null, which a choice of one may have and the other two kinds
        // may not.
        const Json value = field.value("value", Json());
        tick.chosen = chosenBy(value, tick);
        if (!answerNamesOptionsOnly(value, tick))
            throw RecordProblem{where + "\"value\" " + value.dump() + " names a value none of its options has"};
        const auto original = field.find("original");
        // In a reviewed copy "original" holds what the reading answered. Without it the value is
        // the reading's own, so both lists start equal and corrected() is false.
        tick.readChosen = original != field.end() && original->is_object() ? chosenBy(original->value("value", Json()), tick) : tick.chosen;
        tick.uncertain = field.value("uncertain", false) == true;
        tick.verified = field.value(record_key::kVerified, false) == true;
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

void writeTickAnswer(const ReviewTick& tick, Json& field) {
    // Taken before "value" is overwritten, and from "original" first, so that writing a second
    // correction keeps the reading's answer and not the first correction.
    const Json read = field.contains("original") ? field["original"].value("value", Json()) : field.value("value", Json());
    field["value"] = tickAnswerValue(tick);
    // Erased when not verified, so that a record read back from a reviewed copy does not keep an
    // acceptance since withdrawn.
    if (tick.verified)
        field[record_key::kVerified] = true;
    else
        field.erase(record_key::kVerified);
    // If the reading gave null and the reviewer takes B, the record holds "value": "B" and
    // "original": {"value": null}. Going back to no option makes the flags equal again and removes
    // "original".
    if (tick.corrected())
        field["original"] = {{"value", read}};
    else
        field.erase("original");
}

}  // namespace quillon
