/*
 * Loads a results text, one JSON record a line, into pages, fields and boxes for review, and
 * writes the reviewer's changes back into the same records. fromText fills flat lists: a page
 * knows the range of its fields, a field the index of its page, and Records keeps the parsed JSON
 * and the line text under that same page index. Edits are made on the review objects and reach the
 * JSON only through fieldChanged or tickChanged, which have to be called before jsonLines.
 * jsonLines then serialises just the changed records and repeats the other lines as they were
 * read.
 */
#include "records/ResultsFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/JsonNesting.h"
#include "common/TextLists.h"
#include "common/WholeFile.h"
#include "context/FieldText.h"
#include "form/FieldRules.h"
#include "image/PageLimits.h"
#include "records/BrokenRuleRecord.h"
#include "records/RecordLayout.h"
#include "records/RecordedBox.h"
#include "records/ReviewRule.h"
#include "records/TickRecord.h"

namespace quillon {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// A results file of a million pages would still fit.
constexpr std::uint64_t kLargestResultsFile = 4ull << 30;

enum class Kind { String, List, Object };

// Returns a reference into `object`, valid only as long as that is neither changed nor destroyed.
// `where` goes in front of the message, so a nested failure says which field it is in.
const Json& member(const Json& object, const char* key, Kind kind, const std::string& where) {
    const auto found = object.find(key);
    const bool right = found != object.end() && (kind == Kind::String ? found->is_string()
                                                 : kind == Kind::List ? found->is_array()
                                                                      : found->is_object());
    if (!right)
        throw RecordProblem{where + "\"" + key + "\" is missing or not " +
                            (kind == Kind::String ? "a string"
                             : kind == Kind::List ? "a list"
                                                  : "an object")};
    return *found;
}

int integer(const Json& object, const char* key, const std::string& where) {
    try {
        return recordInteger(object, key);
    } catch (const RecordProblem& e) {
        // Adds the place to the problem, since recordInteger knows only the key.
        throw RecordProblem{where + e.what};
    }
}

// What a reviewer sees of a box's status and character.
BoxValue valueOf(BoxStatus status, const std::optional<CharacterReading>& reading) {
    // A written box without a reading is Unreadable. NotJudged and NotReached both come out as
    // Unjudged.
    return status == BoxStatus::Written ? (reading ? BoxValue::Character : BoxValue::Unreadable)
           : status == BoxStatus::Empty ? BoxValue::Empty
                                        : BoxValue::Unjudged;
}

// `position` is the box's place in its field.
ReviewBox boxOf(const Json& record, const std::string& where, std::size_t position) {
    RecordedBox recorded;
    try {
        recorded = recordedBox(record);
    } catch (const RecordProblem& e) {
        throw RecordProblem{where + e.what};
    }
    // Rows can grow by at most one a box, so the box at position 3 may be in rows 0 to 3 and the
    // first box only in row 0.
    if (recorded.row < 0 || static_cast<std::size_t>(recorded.row) > position)  // a field has no more rows than boxes
        throw RecordProblem{where + "\"row\" " + std::to_string(recorded.row) + " is not a row of its field"};
    ReviewBox box;
    box.index = recorded.index;
    box.row = recorded.row;
    box.x = recorded.onPage.corner.x;
    box.y = recorded.onPage.corner.y;
    box.width = recorded.onPage.size.width;
    box.height = recorded.onPage.size.height;
    box.value = valueOf(recorded.status, recorded.reading);
    box.character = recorded.reading ? recorded.reading->character : "";
    // From here on the recogniser's own reading is taken, beside the present one above. Without a
    // correction both come from the same keys; after one, this comes from "original".
    const Json& reading = originalReading(record);
    BoxStatus readStatus = BoxStatus::NotReached;
    std::optional<CharacterReading> readCharacter;
    recordedReading(reading, readStatus, readCharacter);
    box.readValue = valueOf(readStatus, readCharacter);
    box.readCharacter = readCharacter ? readCharacter->character : "";
    if (readCharacter && !readCharacter->context.empty()) {
        box.context = readCharacter->context;
        box.recognized = readCharacter->recognized;
    }
    // The confidence stays the recogniser's even for a corrected box, so a correction does not
    // move the box in the visiting order. It is 0 when the reading has none.
    box.confidence = reading.value("confidence", 0.0f);
    box.imageFile = recorded.imageFile;
    // A correction found in the record counts as settled, so isUncertain passes over the box when
    // the results are opened again.
    box.confirmed = box.corrected();
    return box;
}

std::string listed(const std::vector<std::string>& names) { return names.empty() ? "none" : joined(names, ", "); }

}  // namespace

std::optional<std::string> ReviewBox::textCharacter() const {
    // An unreadable box still takes a place in the text as "?", while empty and unjudged boxes
    // give nothing and leave the gap to composeFieldText.
    if (value == BoxValue::Character) return character;
    if (value == BoxValue::Unreadable) return "?";
    return std::nullopt;
}

std::string ReviewField::text() const {
    std::vector<TextCell> cells;
    for (const ReviewBox& box : boxes) cells.push_back({box.row, box.textCharacter()});
    return composeFieldText(cells);
}

int ReviewField::writtenBoxes() const {
    return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const ReviewBox& box) {
        return box.value == BoxValue::Character || box.value == BoxValue::Unreadable;
    }));
}

// Judges what the recogniser read, not the present value, and a confirmed box is never uncertain.
// When the field breaks its rule, every unconfirmed written box counts whatever its confidence, as
// any of them may be the wrong one. An unreadable box has no confidence to compare, so it is
// passed on as nothing.
bool ReviewField::isUncertain(const ReviewBox& box, double level) const {
    if (box.confirmed) return false;
    const bool written = box.readValue == BoxValue::Character || box.readValue == BoxValue::Unreadable;
    if (brokenRule) return written;
    return written &&
           characterUncertain(box.readValue == BoxValue::Character ? std::optional<double>(box.confidence) : std::nullopt, level);
}

int ReviewField::uncertainBoxes(double level) const {
    int count = 0;
    for (const ReviewBox& box : boxes) count += isUncertain(box, level) ? 1 : 0;
    return count;
}

namespace {

// Where a box comes in the visiting order.
std::pair<float, int> visitingKey(const ReviewField& field, int box) {
    // Pairs compare by confidence first and then by box index, so boxes of equal confidence still
    // have a fixed order and none is skipped or visited twice.
    return {field.boxes[static_cast<std::size_t>(box)].confidence, box};
}

}  // namespace

// Finds the smallest visiting key above that of `from`, or the smallest of all when `from` is
// negative; -1 means none is left. With confidences 0.9, 0.4 and 0.4, all uncertain, the visits go
// to boxes 1, 2 and 0. `from` need not be uncertain itself, so stepping on works right after it
// was confirmed.
int ReviewField::nextUncertain(int from, double level) const {
    int next = -1;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        if (!isUncertain(boxes[static_cast<std::size_t>(i)], level)) continue;
        const bool after = from < 0 || visitingKey(*this, i) > visitingKey(*this, from);
        if (after && (next < 0 || visitingKey(*this, i) < visitingKey(*this, next))) next = i;
    }
    return next;
}

// The mirror of nextUncertain: the largest key below that of `from`. Here `from` must be the index
// of a box, as there is no meaning for a negative one.
int ReviewField::previousUncertain(int from, double level) const {
    int previous = -1;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        if (!isUncertain(boxes[static_cast<std::size_t>(i)], level)) continue;
        const bool before = visitingKey(*this, i) < visitingKey(*this, from);
        if (before && (previous < 0 || visitingKey(*this, i) > visitingKey(*this, previous))) previous = i;
    }
    return previous;
}

bool ReviewField::corrected() const {
    return std::any_of(boxes.begin(), boxes.end(), [](const ReviewBox& box) { return box.corrected(); });
}

// Verifying a field settles it even if it breaks its rule or still has uncertain boxes.
bool ReviewField::needsReview(double level) const { return !verified && fieldNeedsReview(brokenRule.has_value(), uncertainBoxes(level)); }

// Three lists in step with pages_: entry i of each belongs to page i, so they must grow together.
struct ResultsFile::Records {
    std::vector<Json> records;
    std::vector<std::string> lines;  // each record as last written, without its line end
    std::vector<bool> changed;
};

// The constructor, the moves and the destructor are defined after Records because std::unique_ptr
// needs the complete type to destroy it. A moved-from ResultsFile has no records and must not be
// used until it is assigned again.
ResultsFile::ResultsFile() : records_(std::make_unique<Records>()) {}
ResultsFile::ResultsFile(ResultsFile&&) noexcept = default;
ResultsFile& ResultsFile::operator=(ResultsFile&&) noexcept = default;
ResultsFile::~ResultsFile() = default;

// Throws std::out_of_range for an index past the last field. Changes made through the reference
// stay out of the record until fieldChanged is called with the same index.
ReviewField& ResultsFile::field(std::size_t index) { return fields_.at(index); }

std::optional<std::string> resultsText(const fs::path& file, std::string& problem) {
    std::optional<std::string> text = readWholeFile(file.string(), kLargestResultsFile);
    if (!text)
        problem = file.string() + " cannot be read: it is missing, not a regular file or over " +
                  std::to_string(kLargestResultsFile >> 30) + " GB";
    return text;
}

std::optional<ResultsFile> ResultsFile::read(const fs::path& file, const ResultsCheck& check, std::string& problem) {
    const std::optional<std::string> text = resultsText(file, problem);
    return text ? fromText(*text, file.string(), check, problem) : std::nullopt;
}

// All or nothing: the first bad line sets `problem`, with the name and line number, and drops
// everything read so far. `firstLine` is the number given to the first line of `text`, so a piece
// cut from a larger text can report its true line numbers.
std::optional<ResultsFile> ResultsFile::fromText(std::string_view text, const std::string& name, const ResultsCheck& check,
                                                 std::string& problem, int firstLine) {
    const fs::path file = name;
    ResultsFile results;
    std::size_t start = 0;
    for (int line = firstLine; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        // A last line without a line end is read too; `start` then lands past the end of the text
        // and stops the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view content = text.substr(start, end - start);
        start = end + 1;
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        // Blank lines give no page but are still counted, so the reported numbers match the file.
        if (content.find_first_not_of(" \t") == std::string_view::npos) continue;
        const std::string at = file.string() + ", line " + std::to_string(line) + ": ";
        // Checked on the raw text, before Json::parse builds anything from it.
        if (const std::string tooMuch = jsonRecordLimitProblem(content); !tooMuch.empty()) {
            problem = at + tooMuch;
            return std::nullopt;
        }
        try {
            Json record = Json::parse(content);
            if (!record.is_object() || !record.contains(record_key::kSchema) || !record.contains(record_key::kFields))
                throw RecordProblem{"not a record of quillon read"};
            // The type is tested as well as the value, because the library compares 3.0 and 3 as
            // equal.
            if (!record[record_key::kSchema].is_number_integer() || record[record_key::kSchema] != Json(kRecordSchema))
                throw RecordProblem{"written in record layout " + record[record_key::kSchema].dump() + "; this reviewer reads layout " +
                                    std::to_string(kRecordSchema)};
            ReviewPage page;
            page.line = line;
            page.file = member(record, record_key::kFile, Kind::String, "").get<std::string>();
            page.pageOfFile = integer(record, record_key::kPage, "");
            page.pageFile = record.value(record_key::kPageFile, "");
            page.straightenedBy = Angle::degrees(record.value(record_key::kStraightenedBy, 0.0));  // records give degrees
            page.minConfidence = record.value(record_key::kMinConfidence, 0.0);
            // A missing side, or one that is not a whole number, becomes 0 instead of failing the
            // file; others are brought into 0 to kLargestSide.
            const auto side = [&](const char* key) {
                const auto found = record.find(key);
                return found != record.end() && found->is_number_integer()
                           ? std::clamp(found->get<std::int64_t>(), std::int64_t{0}, std::int64_t{kLargestSide})
                           : 0;
            };
            page.size = {static_cast<std::int32_t>(side(record_key::kWidth)), static_cast<std::int32_t>(side(record_key::kHeight))};
            if (const auto error = record.find(record_key::kError); error != record.end() && error->is_object()) {
                // The default text keeps the error from being empty when the message key is
                // absent; the steps below tell a page not read by that.
                page.error = error->value(record_key::kErrorMessage, "the page was not read");
                page.errorKind = error->value(record_key::kErrorKind, "");
            }
            if (const auto type = record.find(record_key::kFormType); type != record.end() && type->is_string())
                page.formType = type->get<std::string>();
            const Json& fields = member(record, record_key::kFields, Kind::Object, "");
            page.firstField = results.fields_.size();
            std::vector<std::string> names;
            for (const auto& [name, field] : fields.items()) names.push_back(name);
            // The names must agree in order too, since ordered_json keeps the order of the record:
            // "name, date" does not match "date, name". An empty formFields accepts any form, and
            // a page not read is not compared.
            if (page.error.empty() && !check.formFields.empty() && names != check.formFields)
                throw RecordProblem{"written for another form: its box fields are " + listed(names) + ", this form's are " +
                                    listed(check.formFields)};
            for (const auto& [name, fieldRecord] : fields.items()) {
                if (!page.error.empty()) break;  // nothing of a page not read is reviewed
                const std::string where = "field " + name + ": ";
                ReviewField field;
                // The page is appended only after its fields, so the present size of pages_ is the
                // index it will get.
                field.page = results.pages_.size();
                field.name = name;
                field.verified = fieldRecord.value(record_key::kVerified, false);
                field.brokenRule = recordedBrokenRule(fieldRecord);
                for (const Json& boxRecord : member(fieldRecord, record_key::kBoxes, Kind::List, where)) {
                    const std::string boxWhere = where + "box " + std::to_string(field.boxes.size()) + ": ";
                    ReviewBox box = boxOf(boxRecord, boxWhere, field.boxes.size());
                    // Goes by the recogniser's reading, so a box the reviewer has since emptied
                    // still needs its image, while one read as empty needs none.
                    if (check.imagesMustExist && (box.readValue == BoxValue::Character || box.readValue == BoxValue::Unreadable)) {
                        const std::string whose = "the box " + std::to_string(box.index) + " of " + name;
                        if (box.imageFile.empty())
                            throw RecordProblem{whose + " names no field image file (read the pages with --keep-images to review them)"};
                        // With the error code the check does not throw on a file system error; a
                        // path that cannot be examined is reported as missing.
                        std::error_code ignored;
                        if (!fs::is_regular_file(box.imageFile, ignored))
                            throw RecordProblem{"the field image " + box.imageFile + " of " + whose + " is missing"};
                    }
                    field.boxes.push_back(std::move(box));
                }
                results.fields_.push_back(std::move(field));
            }
            // Comes to 0 for a page not read, whose fields were skipped above.
            page.fieldCount = results.fields_.size() - page.firstField;
            if (page.error.empty()) page.ticks = reviewTicksOf(record);
            // Nothing that can reject the record follows, so pages_, lines and records stay the
            // same length. The line is kept without its carriage return.
            results.pages_.push_back(std::move(page));
            results.records_->lines.emplace_back(content);
            results.records_->records.push_back(std::move(record));
        } catch (const Json::parse_error& e) {
            // parse_error derives from Json::exception, so it has to be caught first to get its
            // own message.
            problem = at + "not valid JSON (" + e.what() + ")";
            return std::nullopt;
        } catch (const Json::exception& e) {
            // Reached, for one, when value() finds a key that holds another type: its default
            // stands in only for an absent key.
            problem = at + "a key holds the wrong kind of value (" + e.what() + ")";
            return std::nullopt;
        } catch (const RecordProblem& e) {
            problem = at + e.what;
            return std::nullopt;
        }
    }
    if (results.pages_.empty()) {
        problem = file.string() + " holds no records";
        return std::nullopt;
    }
    results.records_->changed.assign(results.pages_.size(), false);
    return results;
}

// Copies one edited field into its page's record. The text is composed anew from the boxes, so it
// cannot drift from them. Call it after each edit of the field, and after its brokenRule has been
// brought up to date, as that is written as it stands.
void ResultsFile::fieldChanged(std::size_t index) {
    const ReviewField& changed = fields_.at(index);
    Json& record = records_->records[changed.page];
    Json& field = record[record_key::kFields][changed.name];
    field[record_key::kText] = changed.text();
    // The key is there only while it is true; reading takes its absence as not verified.
    if (changed.verified)
        field[record_key::kVerified] = true;
    else
        field.erase(record_key::kVerified);
    if (changed.brokenRule)
        field[record_key::kBrokenRule] = brokenRuleRecord(*changed.brokenRule);
    else
        field.erase(record_key::kBrokenRule);
    Json& boxes = field[record_key::kBoxes];
    for (std::size_t i = 0; i < changed.boxes.size() && i < boxes.size(); ++i) {
        const ReviewBox& box = changed.boxes[i];
        // The reading stays in place until the reviewer changes it.
        std::optional<BoxCorrection> correction;
        // An empty box becomes a correction that is not written, a character one that carries it,
        // and an unreadable box a written one with no character, stored as null. A box set back to
        // what was read has no correction, and reviewedBoxRecord then puts the original reading
        // back in place.
        if (box.corrected())
            correction =
                BoxCorrection{box.value != BoxValue::Empty, box.value == BoxValue::Character ? std::optional(box.character) : std::nullopt};
        boxes[i] = reviewedBoxRecord(boxes[i], correction);
    }
    records_->changed[changed.page] = true;
}

// Writes into the tick's own entry, found by name in the page's record. Both indexes are checked
// by at(), which throws before anything is changed.
void ResultsFile::tickChanged(std::size_t page, std::size_t index) {
    const ReviewTick& changed = pages_.at(page).ticks.at(index);
    writeTickAnswer(changed, records_->records[page][record_key::kTicks][changed.name]);
    records_->changed[page] = true;
}

std::string ResultsFile::jsonLines() {
    std::string all;
    for (std::size_t i = 0; i < records_->records.size(); ++i) {
        if (records_->changed[i]) {
            // Bytes that are not valid UTF-8 are replaced, because the default handling would
            // throw and the whole output would be lost.
            records_->lines[i] = records_->records[i].dump(-1, ' ', false, Json::error_handler_t::replace);
            // The new text is now the kept line, so a second call without further edits returns
            // the same text without serialising again.
            records_->changed[i] = false;
        }
        all += records_->lines[i];
        all += '\n';
    }
    return all;
}

// Names come in the order they are first met across the pages, each once.
std::vector<std::string> ResultsFile::tickFieldNames() const {
    std::vector<std::string> names;
    for (const ReviewPage& page : pages_)
        for (const ReviewTick& tick : page.ticks)
            if (std::find(names.begin(), names.end(), tick.name) == names.end()) names.push_back(tick.name);
    return names;
}

// The fields of all pages lie in one list in page order, so the names of the first page read lead,
// and later pages add only new ones.
std::vector<std::string> ResultsFile::fieldNames() const {
    std::vector<std::string> names;
    for (const ReviewField& field : fields_)
        if (std::find(names.begin(), names.end(), field.name) == names.end()) names.push_back(field.name);
    return names;
}

// batch.jsonl gives batch.verified.jsonl, and batch.txt gives batch.txt.verified.jsonl, in the
// same folder.
fs::path verifiedResultsFile(const fs::path& results) {
    const std::string name = results.filename().string();
    const auto endsWith = [&](std::string_view end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    // Tested before the plain ending, which such a name also has; otherwise batch.verified.jsonl
    // would become batch.verified.verified.jsonl.
    if (endsWith(".verified.jsonl")) return results;
    fs::path verified = results;
    // The 6 is the length of ".jsonl".
    verified.replace_filename(endsWith(".jsonl") ? name.substr(0, name.size() - 6) + ".verified.jsonl" : name + ".verified.jsonl");
    return verified;
}

}  // namespace quillon
