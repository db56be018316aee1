/*
 * Turns a form template in JSON into a checked FormTemplate, and its millimetres into pixel
 * rectangles. TemplateReader checks keys and values one by one and gathers problems instead of
 * stopping at the first. readTemplate then checks what needs the whole layout: the paper's edges,
 * overlaps between fields, the QR code's place, and the registration mark or corner squares. These
 * checks measure fields with the same public functions that give other code its boxes and regions,
 * so what is checked is what gets placed. A form is returned only when the list of problems is
 * empty.
 */
#include "form/FormTemplate.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "extraction/DefinitionFormats.h"
#include "extraction/ReferenceGeometry.h"
#include "form/FieldRules.h"
#include "form/FormIdentity.h"
#include "form/TickFields.h"

namespace quillon {

namespace {

using Json = nlohmann::json;

// Why a name cannot stand as the first word of the definition files' lines: the region list and
// the image names take words apart at white space, and the rules file skips a line that starts
// with #.
std::optional<std::string> definitionNameProblem(const std::string& name) {
    if (name.empty()) return "must not be empty";
    if (name.find_first_of(" \t\r\n\v\f") != std::string::npos) return "cannot hold a space: the definition files part words at spaces";
    // Only the first character matters: "No#1" passes, "#1" does not.
    if (name.front() == '#') return "cannot start with #: the rules file takes such a line for a comment";
    return std::nullopt;
}

constexpr double kMillimetresPerInch = 25.4;
// The kit's box and spacing, in millimetres: 49 x 53 pixels, 11 between boxes, 27 between rows.
// A box unless the template says: 5 x 6 mm, room for a hand in any pen.
constexpr double kBoxWidth = 5.0, kBoxHeight = 6.0;
// Pixels at 300 dpi turned back into millimetres, about 0.93 and 2.29, so that templatePixels
// gives 11 and 27 again.
constexpr double kKitGap = 11 * kMillimetresPerInch / 300, kKitRowGap = 27 * kMillimetresPerInch / 300;
// A form registered on its print: its corner squares, 4 mm, 5 mm in from the paper's edges (inside
// any printer's margin, and clear of the QR code's place), in millimetres.
constexpr double kCornerSquare = 4.0;
constexpr double kCornerSquareMargin = 5.0;
// How far the mark keeps from the paper's edges and from every field when placed.
constexpr std::int32_t kMarkMargin = 120;
// A grid's rows lie this far apart unless the template says; a grid has at most this many.
constexpr double kTickRowGap = 3.0;
constexpr int kMostQuestions = 200;
// A tick box unless the template says: 5 mm square, as optical mark forms print them.
constexpr double kTickBoxSide = 5.0;

// Reads a template's keys, each problem naming where it is.
class TemplateReader {
public:
    // Keeps a reference to the caller's list, which must outlive the reader. The names seen are
    // not cleared between reads, so a reader serves one template.
    explicit TemplateReader(std::vector<std::string>& problems) : problems_(problems) {}

    // Stops early only where nothing more can be read: broken JSON, a root that is no object, or
    // no list of fields. Any other problem is noted and reading goes on, so that one run tells
    // them all. The list must be empty on entry, since an entry already in it refuses the form at
    // the end.
    std::optional<FormTemplate> read(const std::string& text) {
        Json root;
        try {
            root = Json::parse(text);
        } catch (const Json::parse_error& e) {
            problems_.push_back(std::string("the template is not valid JSON (") + e.what() + ")");
            return std::nullopt;
        } catch (const Json::out_of_range& e) {  // a number beyond a double, such as 1e400
            problems_.push_back(std::string("the template holds a number no double can hold (") + e.what() + ")");
            return std::nullopt;
        }
        if (!root.is_object()) {
            problems_.push_back("the template is not a JSON object");
            return std::nullopt;
        }
        FormTemplate form;
        known(root, "", {"code", "title", "instructions", "labels", "paper", "style", "registration", "mark", "fields"});
        form.code = textOf(root, "", "code", true);
        if (form.code.empty() || form.code.size() > kLongestFormCode ||
            std::any_of(form.code.begin(), form.code.end(), [](unsigned char c) { return c <= ' ' || c >= 0x7F; }))
            // ASCII alone: a QR code's reader may take other bytes for another character set.
            problem("", "code", "must be 1 to " + std::to_string(kLongestFormCode) + " ASCII letters, digits or signs, without spaces");
        form.title = textOf(root, "", "title", false);
        form.instructions = textOf(root, "", "instructions", false);
        form.labelPlace = labelPlaceOf(root, "");
        // For paper, style and registration an absent key leaves the default of FormTemplate in
        // place, and so does naming A4, full or mark; only the other choice is assigned.
        const std::string paper = textOf(root, "", "paper", false);
        if (paper == "Letter")
            form.page = {2550, 3300};
        else if (!paper.empty() && paper != "A4")
            problem("", "paper", "must be A4 or Letter");
        const std::string style = textOf(root, "", "style", false);
        if (style == "corner")
            form.style = FormTemplate::Style::Corner;
        else if (!style.empty() && style != "full")
            problem("", "style", "must be full or corner");
        const std::string registration = textOf(root, "", "registration", false);
        if (registration == "print")
            form.registration = Registration::Print;
        else if (!registration.empty() && registration != "mark")
            problem("", "registration", "must be mark or print");
        if (root.contains("mark") && form.registration == Registration::Print)
            problem("", "mark", "places a registration mark on a form registered on its print");
        // The key is tested first because pair looks it up without checking that it exists.
        if (root.contains("mark")) {
            const std::vector<double> at = pair(root, "", "mark");
            if (at.size() == 2) form.markAt = Point{templatePixels(at[0]), templatePixels(at[1])};
        }
        const auto fields = root.find("fields");
        if (fields == root.end() || !fields->is_array() || fields->empty()) {
            problem("", "fields", "must be a list of at least one field");
            return std::nullopt;
        }
        // All fields are read before the grids' row names are entered, so a clash is found
        // whichever comes first: a grid Q of 3 rows claims Q1, Q2 and Q3, and a field named Q2 is
        // refused both before and after it.
        for (std::size_t i = 0; i < fields->size(); ++i) readField((*fields)[i], i, form);
        // A grid's rows are fields of their own, by their names.
        for (const TemplateField& field : form.fields)
            if (field.kind == TemplateField::Kind::Choice && field.rows > 1)
                for (int row = 1; row <= field.rows; ++row)
                    if (!names_.insert(field.name + std::to_string(row)).second)
                        problem(field.name, "rows",
                                "names its row " + std::to_string(row) + " " + field.name + std::to_string(row) +
                                    ", the name of another field");
        if (!problems_.empty()) return std::nullopt;
        return form;
    }

private:
    // An empty `field` means the form itself: the text is then "paper" must be A4 or Letter,
    // without the leading field name.
    void problem(const std::string& field, const std::string& key, const std::string& what) {
        problems_.push_back((field.empty() ? "" : "field " + field + ": ") + "\"" + key + "\" " + what);
    }

    // Refuses keys it does not know, so that a misspelt "boxs" is reported and does not silently
    // leave the field with one box.
    void known(const Json& object, const std::string& field, std::initializer_list<const char*> keys) {
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            if (std::none_of(keys.begin(), keys.end(), [&key](const char* k) { return key == k; }))
                problem(field, key, "is not a key of a template" + std::string(field.empty() ? "" : "'s field"));
        }
    }

    // Nothing means that no place was given, which differs from either choice; the form and each
    // field are read through here alike.
    std::optional<LabelPlace> labelPlaceOf(const Json& object, const std::string& field) {
        const std::string place = textOf(object, field, "labels", false);
        if (place == "beside") return LabelPlace::Beside;
        if (place == "above") return LabelPlace::Above;
        if (!place.empty()) problem(field, "labels", "must be beside or above");
        return std::nullopt;
    }

    // An absent key and a value of the wrong type both give an empty string, the latter with a
    // problem noted. Callers therefore skip their own complaint on an empty result, and one
    // mistake is not told twice.
    std::string textOf(const Json& object, const std::string& field, const char* key, bool required) {
        const auto found = object.find(key);
        if (found == object.end()) {
            if (required) problem(field, key, "is missing");
            return {};
        }
        if (!found->is_string()) {
            problem(field, key, "must be a string");
            return {};
        }
        return found->get<std::string>();
    }

    // The upper bound keeps later pixel sums well inside 32 bits: 10000 mm is about 118110 pixels
    // at 300 dpi. Zero passes here, because a gap or a position may be zero; a line's width of
    // zero is caught by readTemplate's size check.
    std::optional<double> number(const Json& object, const std::string& field, const char* key, bool required) {
        const auto found = object.find(key);
        if (found == object.end()) {
            if (required) problem(field, key, "is missing");
            return std::nullopt;
        }
        if (!found->is_number() || !std::isfinite(found->get<double>()) || found->get<double>() < 0 || found->get<double>() > 10000) {
            problem(field, key, "must be a number of millimetres from 0 to 10000");
            return std::nullopt;
        }
        return found->get<double>();
    }

    // `least` doubles as the default, for an absent key and for a refused value, so the caller
    // always gets a count within its range. A number written as 3.0 is refused, since JSON reads
    // it as floating point.
    int count(const Json& object, const std::string& field, const char* key, int least, int most) {
        const auto found = object.find(key);
        if (found == object.end()) return least;
        if (!found->is_number_integer() || found->get<std::int64_t>() < least || found->get<std::int64_t>() > most) {
            problem(field, key, "must be a whole number from " + std::to_string(least) + " to " + std::to_string(most));
            return least;
        }
        return static_cast<int>(found->get<std::int64_t>());
    }

    // The key must exist: on a const object the library's operator[] does not check for it. The
    // result holds two numbers or none, so callers test for size 2 before they use it.
    std::vector<double> pair(const Json& object, const std::string& field, const char* key) {
        const Json& value = object[key];
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number() || value[0].get<double>() <= 0 ||
            value[1].get<double>() <= 0 || value[0].get<double>() > 10000 || value[1].get<double>() > 10000) {
            problem(field, key, "must be two numbers of millimetres above 0");
            return {};
        }
        return {value[0].get<double>(), value[1].get<double>()};
    }

    // Appends the field even when parts of it were refused, with defaults in their place, so that
    // the following checks can go on. Such a field does not get out, because read returns nothing
    // once a problem is noted. Only an entry that is no object is left out.
    void readField(const Json& object, std::size_t index, FormTemplate& form) {
        const std::string where = "field " + std::to_string(index + 1);
        if (!object.is_object()) {
            problems_.push_back(where + " is not a JSON object");
            return;
        }
        TemplateField field;
        field.name = textOf(object, where, "name", true);
        // A field without a name is told by its place in the list, counted from 1, so that its
        // other problems can still be found.
        const std::string name = field.name.empty() ? where : field.name;
        known(object, name,
              {"name",  "kind",   "script", "label",   "x",      "y",       "boxes",  "rows",      "box",   "gap",  "rowGap",
               "width", "height", "rule",   "atLeast", "select", "options", "cancel", "separator", "shape", "hint", "labels"});
        // A name must serve twice: as the name of a field image and as a word in the definition
        // files. The second test runs only when the first finds nothing, so a name gets one reason
        // at a time.
        if (const std::optional<std::string> why = field.name.empty() ? std::nullopt : fieldNameProblem(field.name))
            problem(name, "name", "cannot name a field image: " + *why);
        else if (object.contains("name") && object["name"].is_string())
            if (const std::optional<std::string> why = definitionNameProblem(field.name)) problem(name, "name", *why);
        if (!field.name.empty() && !names_.insert(field.name).second) problem(name, "name", "is given to two fields");
        field.hint = textOf(object, name, "hint", false);
        field.labelPlace = labelPlaceOf(object, name);
        const std::string kind = textOf(object, name, "kind", true);
        static const std::pair<const char*, TemplateField::Kind> kKinds[] = {{"digits", TemplateField::Kind::Digits},
                                                                             {"letters", TemplateField::Kind::Letters},
                                                                             {"alphanumeric", TemplateField::Kind::Alphanumeric},
                                                                             {"code", TemplateField::Kind::Code},
                                                                             {"line", TemplateField::Kind::Line},
                                                                             {"longline", TemplateField::Kind::LongLine},
                                                                             {"tick", TemplateField::Kind::Tick},
                                                                             {"choice", TemplateField::Kind::Choice}};
        const auto found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return kind == k.first; });
        if (found != std::end(kKinds))
            field.kind = found->second;
        else if (!kind.empty())
            problem(name, "kind", "must be digits, letters, alphanumeric, code, line, longline, tick or choice");
        const std::string script = textOf(object, name, "script", false);
        if (script == "bangla")
            field.script = Script::Bangla;
        else if (script == "devanagari")
            field.script = Script::Devanagari;
        else if (!script.empty() && script != "english")
            problem(name, "script", "must be english, bangla or devanagari");
        if (field.script != Script::English && field.kind != TemplateField::Kind::Digits)
            problem(name, "script", "is for digits only: letters are English");
        // An absent label falls back to the name, while an empty one given on purpose stays empty.
        field.label = object.contains("label") ? textOf(object, name, "label", false) : field.name;
        field.x = number(object, name, "x", true).value_or(0);
        field.y = number(object, name, "y", true).value_or(0);
        // The kind must be known by now: isTick decides here which keys are allowed, and below
        // which sizes are read.
        for (const char* key : {"select", "options", "cancel", "separator", "shape"})
            if (!field.isTick() && object.contains(key)) problem(name, key, "is for tick and choice fields only");
        if (field.isLine()) {
            field.width = number(object, name, "width", true).value_or(0);
            field.height = number(object, name, "height", true).value_or(0);
        } else if (field.isTick()) {
            readTickField(object, name, field);
        } else {
            // Boxes and rows come before atLeast, whose upper limit is their product: 10 boxes in
            // 2 rows allow atLeast from 0 to 20.
            field.boxes = count(object, name, "boxes", 1, 200);
            field.rows = count(object, name, "rows", 1, 50);
            field.boxWidth = kBoxWidth, field.boxHeight = kBoxHeight;
            if (object.contains("box"))
                if (const std::vector<double> box = pair(object, name, "box"); box.size() == 2)
                    field.boxWidth = box[0], field.boxHeight = box[1];
            // An absent gap gets the kit's spacing, but a gap of 0 is kept and makes a comb, whose
            // boxes share their sides.
            field.gap = number(object, name, "gap", false).value_or(kKitGap);
            field.rowGap = number(object, name, "rowGap", false).value_or(kKitRowGap);
            field.rule = textOf(object, name, "rule", false);
            if (const std::optional<std::string> why = field.rule.empty() ? std::nullopt : patternProblem(field.rule))
                problem(name, "rule", "cannot be a rule: " + *why);
            field.atLeast = count(object, name, "atLeast", 0, field.boxes * field.rows);
        }
        form.fields.push_back(std::move(field));
    }

    // A tick's one box or a choice's row of them, an option each; what a mark means.
    void readTickField(const Json& object, const std::string& name, TemplateField& field) {
        // These keys are known to a field in general, so the check for unknown keys lets them
        // through; for ticks and choices they are refused here.
        for (const char* key : {"boxes", "rule", "atLeast", "script"})
            if (object.contains(key)) problem(name, key, "is not a key of a tick or choice field");
        field.boxWidth = field.boxHeight = kTickBoxSide;
        if (object.contains("box"))
            if (const std::vector<double> box = pair(object, name, "box"); box.size() == 2)
                field.boxWidth = box[0], field.boxHeight = box[1];
        // A choice must state its gap, as it has several boxes in a row; a tick has one box and
        // gets 0.
        field.gap = number(object, name, "gap", field.kind == TemplateField::Kind::Choice).value_or(0);
        const std::string shape = textOf(object, name, "shape", false);
        if (shape == "circle")
            field.shape = TickShape::Circle;
        else if (!shape.empty() && shape != "square")
            problem(name, "shape", "must be square or circle");
        // A bubble is marked by filling it in, as optical mark sheets ask.
        field.cancelling = field.shape == TickShape::Square;
        // Read after the shape, because the shape sets the default: a square cancels and a circle
        // does not, unless this key says otherwise.
        if (object.contains("cancel")) {
            if (object["cancel"].is_boolean())
                field.cancelling = object["cancel"].get<bool>();
            else
                problem(name, "cancel", "must be true or false");
        }
        // A tick ends here; the rest concerns a choice's rows and options.
        if (field.kind == TemplateField::Kind::Tick) {
            for (const char* key : {"select", "options", "separator", "rows", "rowGap"})
                if (object.contains(key)) problem(name, key, "is for choice fields only");
            return;
        }
        field.rows = count(object, name, "rows", 1, kMostQuestions);
        field.rowGap = number(object, name, "rowGap", false).value_or(kTickRowGap);
        const std::string select = textOf(object, name, "select", true);
        if (select == "many")
            field.selectMany = true;
        else if (!select.empty() && select != "one")
            problem(name, "select", "must be one or many");
        if (object.contains("separator")) field.separator = textOf(object, name, "separator", false);
        if (object.contains("separator") && field.separator.empty()) problem(name, "separator", "must not be empty");
        const auto options = object.find("options");
        // The size is checked before the loop, so a list of excessive length costs one message and
        // not one for each option.
        if (options == object.end() || !options->is_array() || options->size() < 2 || options->size() > kMostChoiceOptions) {
            problem(name, "options", "must be a list of 2 to " + std::to_string(kMostChoiceOptions) + " options");
            return;
        }
        // Values must differ within one field, but two fields may use the same ones.
        std::set<std::string> values;
        for (std::size_t i = 0; i < options->size(); ++i) {
            const Json& option = (*options)[i];
            const std::string where = name + " option " + std::to_string(i + 1);
            if (!option.is_object()) {
                problems_.push_back("field " + where + " is not a JSON object");
                continue;
            }
            known(option, where, {"label", "value"});
            TemplateField::Option read{textOf(option, where, "label", true), textOf(option, where, "value", true)};
            if (option.contains("value") && option["value"].is_string() && read.value.empty()) problem(where, "value", "must not be empty");
            if (!read.value.empty() && !values.insert(read.value).second) problem(where, "value", "is given to two options");
            // With the separator ";" the value "a;b" would read the same as the two values "a" and
            // "b" joined. The separator must be read before the options for this test, and a
            // choice of one needs no such test.
            if (field.selectMany && read.value.find(field.separator) != std::string::npos)
                problem(where, "value", "holds the field's separator \"" + field.separator + "\"");
            field.options.push_back(std::move(read));
        }
        // One box for each option: templateTickFields uses the same index for a row's boxes and
        // for the options, so the two counts must agree.
        field.boxes = static_cast<int>(field.options.size());
    }

    std::vector<std::string>& problems_;
    // The names of all fields so far, and at the end of read also the names of the grids' rows.
    std::set<std::string> names_;
};

// Rectangles that only touch do not overlap: one from 0 to 59 and one starting at 59 are apart.
// The boxes of a comb and fields set edge to edge depend on this.
bool overlap(const Rect& a, const Rect& b) {
    return a.corner.x < b.corner.x + b.size.width && b.corner.x < a.corner.x + a.size.width && a.corner.y < b.corner.y + b.size.height &&
           b.corner.y < a.corner.y + a.size.height;
}

// A rectangle may end exactly on the paper's right or bottom edge.
bool onPage(const Rect& r, Size page) {
    return r.corner.x >= 0 && r.corner.y >= 0 && r.corner.x + r.size.width <= page.width && r.corner.y + r.size.height <= page.height;
}

// Grows on all four sides, so the size gains twice `by`: with 120, a width of 100 becomes 340.
Rect grown(const Rect& r, std::int32_t by) { return {{r.corner.x - by, r.corner.y - by}, {r.size.width + 2 * by, r.size.height + 2 * by}}; }

// Every rectangle a field takes on the page.
std::vector<Rect> fieldArea(const TemplateField& field) {
    return field.isLine() ? std::vector<Rect>{templateLineRegion(field)} : templateBoxes(field);
}

Rect markArea(Point corner) { return {corner, kForm0420.markArms}; }

// Takes the first rectangle as its start, so the list must not be empty.
Rect bounds(const std::vector<Rect>& rects) {
    Point low = rects.front().corner, high = low;
    for (const Rect& r : rects) {
        low = {std::min(low.x, r.corner.x), std::min(low.y, r.corner.y)};
        high = {std::max(high.x, r.corner.x + r.size.width), std::max(high.y, r.corner.y + r.size.height)};
    }
    return {low, {high.x - low.x, high.y - low.y}};
}

}  // namespace

// Rounds to the nearest pixel. At 300 dpi 5 mm is 59.06 and gives 59, and 6 mm is 70.87 and gives
// 71.
std::int32_t templatePixels(double millimetres) {
    return static_cast<std::int32_t>(std::lround(millimetres * kForm0420.dotsPerInch / kMillimetresPerInch));
}

// Gives the boxes row by row, left to right within a row; templateTickFields counts on that order
// to find a row's boxes.
std::vector<Rect> templateBoxes(const TemplateField& field) {
    // A box reaches its neighbour's side where the two share it (a comb): each edge is rounded from
    // where it lies in millimetres, never from the box before, so that no gap opens between them.
    const auto span = [](double start, double length, double gap, int i) {
        // The start of box i comes from the field's start in one step, so rounding errors do not
        // add up along a row.
        const double from = start + i * (length + gap);
        const std::int32_t first = templatePixels(from);
        // Without a gap the widths may differ by a pixel: of 5 mm boxes from 0, the first runs
        // from 0 to 59, but the tenth from 531 to 591 and is 60 wide. With a gap all boxes get the
        // same width, and the rounding goes into the space between them. Rows follow the same rule
        // with rowGap.
        const std::int32_t last = gap == 0 ? templatePixels(from + length) : first + templatePixels(length);
        return std::pair{first, last - first};
    };
    std::vector<Rect> boxes;
    for (int row = 0; row < field.rows; ++row) {
        const auto [y, height] = span(field.y, field.boxHeight, field.rowGap, row);
        for (int i = 0; i < field.boxes; ++i) {
            const auto [x, width] = span(field.x, field.boxWidth, field.gap, i);
            boxes.push_back({{x, y}, {width, height}});
        }
    }
    return boxes;
}

// Splits a grid into one tick field for each row, all with the same options. It is meant for tick
// and choice fields; for a choice, `options` must hold at least `boxes` entries, which
// readTickField sees to.
std::vector<TickField> templateTickFields(const TemplateField& field) {
    const std::vector<Rect> boxes = templateBoxes(field);
    const bool choice = field.kind == TemplateField::Kind::Choice;
    const auto perRow = static_cast<std::size_t>(field.boxes);
    std::vector<TickField> fields;
    for (int row = 0; row < field.rows; ++row) {
        TickField tick;
        // A single row keeps the bare name. Three rows of Q become Q1, Q2 and Q3, the very names
        // that read has checked against the other fields.
        const std::string number = field.rows > 1 ? std::to_string(row + 1) : "";
        tick.name = field.name + number;
        tick.label = field.label + (number.empty() ? "" : " " + number);
        tick.choice = choice;
        tick.selectMany = field.selectMany;
        tick.cancelling = field.cancelling;
        tick.separator = field.separator;
        // Box i of a row lies at row * perRow + i: with 4 options, the second box of the third row
        // is 2 * 4 + 1 = 9. A tick has no options, so it takes the field's label and an empty
        // value.
        for (std::size_t i = 0; i < perRow; ++i)
            tick.boxes.push_back({boxes[static_cast<std::size_t>(row) * perRow + i], choice ? field.options[i].label : field.label,
                                  choice ? field.options[i].value : "", field.shape});
        fields.push_back(std::move(tick));
    }
    return fields;
}

// Position and size are rounded apart, so the right edge can lie a pixel off the rounded end: x 45
// and width 5 end at 531 + 59 = 590, though 50 mm alone gives 591.
Rect templateLineRegion(const TemplateField& field) {
    return {{templatePixels(field.x), templatePixels(field.y)}, {templatePixels(field.width), templatePixels(field.height)}};
}

// The first point lies 20 pixels in from the left and 12 above the bottom edge; the region's
// top-left and bottom-right corners follow. A region of 300 x 100 at (100, 200) gives (120, 288),
// (100, 200) and (400, 300).
LineRegionPoints templateLinePoints(const TemplateField& field) {
    const Rect r = templateLineRegion(field);
    const Point bottomRight{r.corner.x + r.size.width, r.corner.y + r.size.height};
    return {{r.corner.x + 20, bottomRight.y - 12}, r.corner, bottomRight};
}

// Every kind other than digits and letters falls to alphanumeric, lines and ticks included, so
// this does not tell whether a field has boxes for characters.
FieldKind recognizerKind(TemplateField::Kind kind) {
    return kind == TemplateField::Kind::Digits    ? FieldKind::Numerals
           : kind == TemplateField::Kind::Letters ? FieldKind::Letters
                                                  : FieldKind::Alphanumeric;
}

// Returns the mark's corner, or nothing when the given place is taken or no free one is found. It
// does not test whether a given place lies on the paper; readTemplate does that before it calls.
std::optional<Point> templateMark(const FormTemplate& form) {
    const auto clear = [&](Point corner) {
        // Only the mark is grown, not the fields, so a field exactly 120 pixels away is still
        // clear of it.
        const Rect mark = grown(markArea(corner), kMarkMargin);
        for (const TemplateField& field : form.fields)
            for (const Rect& area : fieldArea(field))
                if (overlap(mark, area)) return false;
        return true;
    };
    // A given place is taken or refused as it stands; no other one is searched for.
    if (form.markAt) return clear(*form.markAt) ? form.markAt : std::nullopt;
    // The mark search takes the rightmost corner of the top fifth: the mark goes as far right as
    // the paper's margin lets it, and as high as the fields let it.
    const Point right{form.page.width - kMarkMargin - kForm0420.markArms.width, kMarkMargin};
    // Only the height changes, in steps of 10 pixels from 120 down, and the first free place wins.
    // On Letter paper, 3300 pixels high, the mark's lower end must stay above 660. The right
    // margin is already kept by `right`.
    for (Point corner = right; corner.y + kForm0420.markArms.height < form.page.height / 5; corner.y += 10)
        if (clear(corner)) return corner;
    return std::nullopt;
}

// Top left, top right, bottom left, bottom right. At 300 dpi a square is 47 pixels wide and 59
// from the edges, so on Letter paper the right ones start at 2550 - 59 - 47 = 2444 and the lower
// ones at 3194.
std::vector<Rect> templateCornerSquares(const FormTemplate& form) {
    const std::int32_t side = templatePixels(kCornerSquare), margin = templatePixels(kCornerSquareMargin);
    const std::int32_t right = form.page.width - margin - side, bottom = form.page.height - margin - side;
    return {{{margin, margin}, {side, side}},
            {{right, margin}, {side, side}},
            {{margin, bottom}, {side, side}},
            {{right, bottom}, {side, side}}};
}

// Reads first, then checks the layout, because the layout can be measured only on a form whose
// values all passed. Returns nothing whenever `problems` holds an entry, so the caller must pass
// an empty list.
std::optional<FormTemplate> readTemplate(const std::string& json, std::vector<std::string>& problems, const TemplatePage* page) {
    std::optional<FormTemplate> form = TemplateReader(problems).read(json);
    if (!form) return std::nullopt;
    // A given page overrides the template's own paper, registration and mark, and must do so
    // before the checks below, which go by these values. With printsCode off, the QR code's place
    // is open to fields.
    if (page) {
        form->page = page->size;
        form->registration = page->mark ? Registration::Mark : Registration::Print;
        form->markAt = page->mark;
        form->markArms = page->markArms;
        form->printsCode = false;
    }
    // Each box is weighed against every other: a form of more boxes than any paper holds is refused first.
    std::size_t boxes = 0;
    // A line region counts as one box, since it takes one rectangle in the comparisons below.
    for (const TemplateField& field : form->fields) boxes += field.isLine() ? 1 : static_cast<std::size_t>(field.boxes * field.rows);
    if (boxes > kMostTemplateBoxes) {
        problems.push_back("\"fields\": the form has " + std::to_string(boxes) + " boxes; a form has at most " +
                           std::to_string(kMostTemplateBoxes));
        return std::nullopt;
    }
    for (std::size_t i = 0; i < form->fields.size(); ++i) {
        const TemplateField& field = form->fields[i];
        const std::vector<Rect> area = fieldArea(field);
        // The first bad box ends the loop, so a row that runs off the paper is told once and not
        // for each of its boxes. A size that rounds to nothing is caught here as well: a box 0.04
        // mm wide is above 0 for the reader but 0 pixels wide.
        for (const Rect& r : area)
            if (!onPage(r, form->page) || r.size.width <= 0 || r.size.height <= 0) {
                problems.push_back("field " + field.name + ": its " + (field.isLine() ? "region" : "boxes") +
                                   " run off the paper (\"x\", \"y\" and the sizes)");
                break;
            }
        if (form->printsCode && std::any_of(area.begin(), area.end(), [&](const Rect& r) { return overlap(r, identityPlace(form->page)); }))
            problems.push_back("field " + field.name + ": it covers the form's QR code in the bottom-right corner (\"x\", \"y\")");
        // Compares with earlier fields only, so each pair is looked at once and the later field of
        // the two is named first.
        for (std::size_t j = 0; j < i; ++j) {
            const std::vector<Rect> other = fieldArea(form->fields[j]);
            // A quick way out for fields that lie apart. Bounds that overlap prove no clash yet:
            // the boxes of one field may stand in the gaps of another, so the boxes themselves
            // decide.
            if (!overlap(bounds(area), bounds(other))) continue;
            const bool clash = std::any_of(area.begin(), area.end(), [&](const Rect& a) {
                return std::any_of(other.begin(), other.end(), [&](const Rect& b) { return overlap(a, b); });
            });
            if (clash) problems.push_back("field " + field.name + ": it overlaps the field " + form->fields[j].name + " (\"x\", \"y\")");
        }
    }
    // The line-region file holds one region of each kind.
    for (const TemplateField::Kind kind : {TemplateField::Kind::Line, TemplateField::Kind::LongLine})
        if (std::count_if(form->fields.begin(), form->fields.end(), [&](const TemplateField& f) { return f.kind == kind; }) > 1)
            problems.push_back(std::string("\"kind\": a form has at most one ") +
                               (kind == TemplateField::Kind::Line ? "line" : "longline") + " field");
    // A form on its print needs its corner squares free, but only when no page was given. A form
    // with a mark is tested in two steps: whether the given place is on the paper, and then
    // whether templateMark finds the place clear, so that a mark off the paper gets that reason
    // and not the one about overlapping.
    if (form->registration == Registration::Print) {
        if (!page)
            for (const Rect& square : templateCornerSquares(*form))
                for (const TemplateField& field : form->fields)
                    if (const std::vector<Rect> area = fieldArea(field);
                        std::any_of(area.begin(), area.end(), [&](const Rect& r) { return overlap(r, square); }))
                        problems.push_back("field " + field.name + ": it covers a corner square of the form's print (\"x\", \"y\")");
    } else if (form->markAt && !onPage(markArea(*form->markAt), form->page))
        problems.push_back("\"mark\" puts the registration mark off the paper");
    else if (!templateMark(*form))
        problems.push_back(form->markAt ? "\"mark\": the registration mark overlaps a field"
                                        : "the registration mark finds no place in the page's top fifth clear of every field");
    // The checks above add to the list without returning, so the caller sees all layout problems
    // together.
    if (!problems.empty()) return std::nullopt;
    return form;
}

}  // namespace quillon
