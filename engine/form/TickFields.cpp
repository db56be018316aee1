/*
 * Turns tick and choice fields into JSON records and reads such records back from text. Writing
 * takes one field at a time and checks nothing. Reading checks the names, kinds, separators and
 * boxes, and adds a message to the caller's list for what it refuses. It carries on after a bad
 * field so that one run can report several, but a single problem makes the whole result empty. The
 * small helpers turn a missing or mistyped key into a fallback value, which the reader then
 * accepts or reports.
 */
#include "form/TickFields.h"

#include <optional>
#include <set>

#include "image/PageLimits.h"

namespace quillon {

namespace {

using Json = nlohmann::json;

// Refuses 5.0 as well as "5", since both fail the integer test. The range is checked in 64 bits
// before narrowing, so a huge number cannot wrap into a plausible coordinate.
std::optional<std::int32_t> pixels(const Json& box, const char* key, std::int32_t least) {
    const auto found = box.find(key);
    if (found == box.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<std::int64_t>();
    if (value < least || value > kLargestSide) return std::nullopt;  // no page is larger
    return static_cast<std::int32_t>(value);
}

// A missing key and one of the wrong type both come back empty, so a caller that must tell them
// apart also asks contains().
std::string textOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A value that is not a boolean, such as "false" in quotes, gives the fallback without a problem
// being reported.
bool flagOf(const Json& object, const char* key, bool otherwise) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : otherwise;
}

}  // namespace

// Keys come out in the order they are added here, because ordered_json keeps insertion order.
nlohmann::ordered_json tickFieldRecord(const TickField& field) {
    nlohmann::ordered_json boxes = nlohmann::ordered_json::array();
    for (const TickBox& box : field.boxes) {
        nlohmann::ordered_json record = {{"x", box.place.corner.x},
                                         {"y", box.place.corner.y},
                                         {"width", box.place.size.width},
                                         {"height", box.place.size.height},
                                         {"label", box.label}};
        if (field.choice) record["value"] = box.value;
        // Squares go unmarked; the reader accepts a box with no "shape".
        if (box.shape == TickShape::Circle) record["shape"] = "circle";
        boxes.push_back(std::move(record));
    }
    nlohmann::ordered_json record = {{"name", field.name}, {"kind", field.choice ? "choice" : "tick"}, {"label", field.label}};
    if (field.choice) {
        record["select"] = field.selectMany ? "many" : "one";
        record["separator"] = field.separator;
    }
    record["cancel"] = field.cancelling;
    record["boxes"] = std::move(boxes);
    return record;
}

std::vector<TickField> readTickFields(const std::string& text, const std::string& file, std::vector<std::string>& problems) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        problems.push_back(file + " is not valid JSON (" + e.what() + ")");
        return {};
    } catch (const Json::out_of_range& e) {  // a number beyond a double, such as 1e400
        problems.push_back(file + " holds a number no double can hold (" + e.what() + ")");
        return {};
    }
    // The order matters: indexing a non-object throws, and indexing a missing key on this
    // non-const value would insert a null.
    if (!root.is_object() || !root.contains("fields") || !root["fields"].is_array()) {
        problems.push_back(file + " holds no list of \"fields\"");
        return {};
    }
    std::vector<TickField> fields;
    std::set<std::string> names;
    // The caller's list may already hold problems from elsewhere, so success is judged by growth
    // from this count.
    const std::size_t before = problems.size();
    for (std::size_t i = 0; i < root["fields"].size(); ++i) {
        const Json& object = root["fields"][i];
        const std::string where = file + ": field " + std::to_string(i + 1);
        if (!object.is_object()) {
            problems.push_back(where + " is not a JSON object");
            continue;
        }
        TickField field;
        field.name = textOf(object, "name");
        if (field.name.empty() || !names.insert(field.name).second) problems.push_back(where + ": \"name\" is missing or given twice");
        const std::string kind = textOf(object, "kind");
        if (kind != "tick" && kind != "choice") problems.push_back(where + ": \"kind\" must be tick or choice");
        // An unknown kind, already reported, is held to a tick's rule of one box from here on.
        field.choice = kind == "choice";
        field.label = textOf(object, "label");
        // Anything but "many", a misspelling included, means one.
        field.selectMany = textOf(object, "select") == "many";
        field.cancelling = flagOf(object, "cancel", true);
        // An absent key keeps the field's default separator; a non-string one reads as empty and
        // is reported below.
        if (object.contains("separator")) field.separator = textOf(object, "separator");
        if (field.separator.empty()) problems.push_back(where + ": \"separator\" must be a string of at least one character");
        const auto boxes = object.find("boxes");
        // A choice with one box fails here, as does a tick with two.
        if (boxes == object.end() || !boxes->is_array() || boxes->empty() || (!field.choice && boxes->size() != 1) ||
            (field.choice && (boxes->size() < 2 || boxes->size() > kMostChoiceOptions))) {
            problems.push_back(where + ": \"boxes\" must hold " +
                               (field.choice ? "2 to " + std::to_string(kMostChoiceOptions) + " boxes" : std::string("one box")));
            continue;
        }
        std::set<std::string> values;
        for (const Json& box : *boxes) {
            const auto x = box.is_object() ? pixels(box, "x", 0) : std::nullopt, y = box.is_object() ? pixels(box, "y", 0) : std::nullopt;
            const auto w = box.is_object() ? pixels(box, "width", 1) : std::nullopt,
                       h = box.is_object() ? pixels(box, "height", 1) : std::nullopt;
            if (!x || !y || !w || !h) {
                problems.push_back(where + ": a box needs whole-pixel \"x\", \"y\", \"width\" and \"height\" on the reference page");
                // One message is enough for a field's malformed boxes; the partly filled field is
                // dropped with the rest at the end.
                break;
            }
            TickBox read{{{*x, *y}, {*w, *h}}, textOf(box, "label"), textOf(box, "value")};
            const std::string shape = textOf(box, "shape");
            // A "shape" of 3 reads as empty text, yet contains() sees the key, so it is reported
            // rather than taken as square.
            if (shape == "circle")
                read.shape = TickShape::Circle;
            else if (box.contains("shape") && shape != "square")
                problems.push_back(where + ": a box's \"shape\" must be square or circle");
            // Values need to differ within one field: options "Y", "N", "Y" fail at the third,
            // while another field may use "Y" again.
            if (field.choice && (read.value.empty() || !values.insert(read.value).second))
                problems.push_back(where + ": each option needs a \"value\" of its own");
            field.boxes.push_back(std::move(read));
        }
        fields.push_back(std::move(field));
    }
    if (problems.size() > before) return {};
    return fields;
}

}  // namespace quillon
