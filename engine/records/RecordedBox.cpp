/*
 * Turns a box into its JSON record and back, and swaps a reviewer's reading in and out of that
 * record. boxRecord writes what recordedBox later reads, so the two must agree on which keys each
 * status carries. Corrections work on the JSON itself: reviewedBoxRecord moves the keys listed in
 * kReadingKeys under "original", and originalReading finds them again there. A new key of the
 * recogniser's reading therefore has to be added to that list, or a correction would leave it
 * beside the reviewer's character.
 */
#include "records/RecordedBox.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace quillon {

using Json = nlohmann::ordered_json;

namespace {

// The keys a recogniser's reading of a box takes (boxRecord's), moved under "original" when a
// reviewer corrects it.
constexpr const char* kReadingKeys[] = {"status",        "character", "confidence", "runnerUp", "runnerUpConfidence",
                                        "lowConfidence", "context",   "recognized"};
constexpr char kOriginal[] = "original";

bool isReadingKey(const std::string& key) {
    for (const char* reading : kReadingKeys)
        if (key == reading) return true;
    return false;
}

}  // namespace

// Scales, rounds to the nearest whole number and scales back: 0.98768 becomes 9876.8, then 9877,
// then 0.9877.
double recordRounded(double value) { return std::round(value * 1e4) / 1e4; }

Json boxRecord(const RecordedBox& box) {
    Json record{{"index", box.index}};
    if (box.status == BoxStatus::NotReached) {
        record["row"] = box.row;
        record["status"] = boxStatusName(box.status);
        // A box without a reference point is written at the default Point, so the key is there for
        // every box not reached.
        const Point reference = box.reference.value_or(Point{});
        record["reference"] = {{"x", reference.x}, {"y", reference.y}};
    } else {
        record["x"] = box.onPage.corner.x;
        record["y"] = box.onPage.corner.y;
        record["width"] = box.onPage.size.width;
        record["height"] = box.onPage.size.height;
        record["row"] = box.row;
        record["status"] = boxStatusName(box.status);
    }
    if (!box.image.empty()) record["image"] = box.image;
    if (!box.imageFile.empty()) record["imageFile"] = box.imageFile;
    // Reading keys go only to written boxes. The runner-up is left out when empty, and
    // "recognized" appears only together with "context", which is how recordedReading looks for
    // them.
    if (box.status == BoxStatus::Written) {
        if (box.reading) {
            record["character"] = box.reading->character;
            record["confidence"] = recordRounded(box.reading->confidence);
            if (!box.reading->runnerUp.empty()) {
                record["runnerUp"] = box.reading->runnerUp;
                record["runnerUpConfidence"] = recordRounded(box.reading->runnerUpConfidence);
            }
            if (!box.reading->context.empty()) {
                record["context"] = box.reading->context;
                record["recognized"] = {{"character", box.reading->recognized},
                                        {"confidence", recordRounded(box.reading->recognizedConfidence)}};
            }
        } else {
            record["character"] = nullptr;  // the messages say why
        }
        if (box.lowConfidence) record["lowConfidence"] = true;
    }
    return record;
}

int recordInteger(const Json& object, const char* key) {
    const auto found = object.find(key);
    // The JSON library keeps unsigned and signed whole numbers apart, so each kind is compared
    // with the int limits in its own 64-bit type before the cast. 3000000000 passes neither
    // branch, and 3.0 is a floating-point number to the library; both end in the throw.
    if (found != object.end() && found->is_number_unsigned() && found->get<std::uint64_t>() <= std::numeric_limits<int>::max())
        return static_cast<int>(found->get<std::uint64_t>());
    if (found != object.end() && found->is_number_integer() && !found->is_number_unsigned() &&
        found->get<std::int64_t>() >= std::numeric_limits<int>::min() && found->get<std::int64_t>() <= std::numeric_limits<int>::max())
        return static_cast<int>(found->get<std::int64_t>());
    throw RecordProblem{"\"" + std::string(key) + "\" is missing or not a whole number"};
}

void recordedReading(const Json& record, BoxStatus& status, std::optional<CharacterReading>& reading) {
    const std::string name = record.value("status", "");
    // A status name that matches none of the first three counts as NotReached instead of failing.
    status = name == boxStatusName(BoxStatus::Written)     ? BoxStatus::Written
             : name == boxStatusName(BoxStatus::Empty)     ? BoxStatus::Empty
             : name == boxStatusName(BoxStatus::NotJudged) ? BoxStatus::NotJudged
                                                           : BoxStatus::NotReached;
    reading.reset();
    const auto character = record.find("character");
    // A null "character" stops here, leaving a written box with no reading, which is how an
    // unreadable box is told from a read one.
    if (status != BoxStatus::Written || character == record.end() || !character->is_string()) return;
    reading = CharacterReading{character->get<std::string>(),
                               record.value("confidence", 0.0f),
                               record.value("runnerUp", ""),
                               record.value("runnerUpConfidence", 0.0f),
                               record.value("context", ""),
                               "",
                               0.0f};
    const auto recognized = record.find("recognized");
    if (!reading->context.empty() && recognized != record.end() && recognized->is_object()) {
        reading->recognized = recognized->value("character", "");
        reading->recognizedConfidence = recognized->value("confidence", 0.0f);
    }
}

// Returns a reference into the record passed in, so that record must outlive its use.
const Json& originalReading(const Json& record) { return record.contains(kOriginal) ? record[kOriginal] : record; }

Json reviewedBoxRecord(const Json& was, const std::optional<BoxCorrection>& correction) {
    Json original = was.contains(kOriginal) ? was[kOriginal] : Json::object();
    // Only the first correction collects the reading keys; later ones reuse what is kept. With A
    // corrected to B and then to C, "original" still holds A.
    if (!was.contains(kOriginal))
        for (const char* key : kReadingKeys)
            if (was.contains(key)) original[key] = was[key];
    Json reading = correction ? Json::object() : original;
    if (correction) {
        reading["status"] = boxStatusName(correction->written ? BoxStatus::Written : BoxStatus::Empty);
        if (correction->written) reading["character"] = correction->character ? Json(*correction->character) : Json(nullptr);
    }
    Json rebuilt = Json::object();
    // "status" is replaced where it stands, while the other reading keys are dropped here and
    // appended afterwards. A record with index, status, character A and confidence 0.61, corrected
    // to B, becomes index, status, character B and an "original" holding the old status, A and
    // 0.61.
    for (const auto& [key, value] : was.items())
        if (key == "status")
            rebuilt["status"] = reading["status"];
        else if (!isReadingKey(key) && key != kOriginal)
            rebuilt[key] = value;
    for (const auto& [key, value] : reading.items())
        if (key != "status") rebuilt[key] = value;
    if (correction) rebuilt[kOriginal] = std::move(original);
    return rebuilt;
}

RecordedBox recordedBox(const Json& record) {
    if (!record.is_object()) throw RecordProblem{"is not an object"};
    RecordedBox box;
    box.index = recordInteger(record, "index");
    if (!record.contains("status") || !record["status"].is_string()) throw RecordProblem{"\"status\" is missing or not a string"};
    recordedReading(record, box.status, box.reading);
    // boxRecord gives a box not reached no place on the page, so the four numbers are required of
    // it only if "x" is there. For any other status a missing one throws.
    if (box.status != BoxStatus::NotReached || record.contains("x"))
        box.onPage = {{recordInteger(record, "x"), recordInteger(record, "y")},
                      {recordInteger(record, "width"), recordInteger(record, "height")}};
    if (const auto reference = record.find("reference"); reference != record.end() && reference->is_object())
        box.reference = Point{recordInteger(*reference, "x"), recordInteger(*reference, "y")};
    box.row = recordInteger(record, "row");
    box.lowConfidence = record.value("lowConfidence", false);
    box.image = record.value("image", "");
    box.imageFile = record.value("imageFile", "");
    return box;
}

}  // namespace quillon
