#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/Geometry.h"
#include "extraction/TickMarks.h"

namespace quillon {

// The data directory's file of tick and choice fields, beside the definition files: boxes read
// for their marks, never cut out and recognised.
inline constexpr std::string_view kTickBoxFile = "TickBoxes.json";

// A choice has at most this many options: each takes a key of its own in review, 1 to 9 and then
// J to Z (A to I being the first nine's letters).
inline constexpr std::size_t kMostChoiceOptions = 26;

struct TickBox {
    Rect place;         // on the reference page
    std::string label;  // printed beside it
    std::string value;  // what marking it records (a choice's option); empty for a tick
    TickShape shape = TickShape::Square;
};

// A yes/no tick (one box) or a choice of one or many among its boxes.
struct TickField {
    std::string name;
    std::string label;
    bool choice = false;
    bool selectMany = false;
    bool cancelling = true;       // a box filled in completely takes its mark back
    std::string separator = ";";  // between a choice of many's values where one text holds them
    std::vector<TickBox> boxes;
};

// The file's record of a field, and the fields read back from the text of `file`: nothing, with
// each problem naming the file, the field and the key, when a field is not whole (no name, no
// box, a box of no size, a choice of fewer than two boxes, two options of one value, a name twice,
// a shape neither square nor circle). A box is square unless its record says "shape": "circle".
nlohmann::ordered_json tickFieldRecord(const TickField& field);
std::vector<TickField> readTickFields(const std::string& text, const std::string& file, std::vector<std::string>& problems);

}  // namespace quillon
