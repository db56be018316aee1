/*
 * Turns a page reading into one line of JSON, and answers the questions about rules and review
 * that the CSV rows ask too. writeJsonLine fills an ordered object, so the order of its statements
 * is the order of the keys in the output, with helpers building the nested objects. A field's rule
 * is checked in brokenRule alone: the record, the count of broken rules and fieldNeedsReview all
 * go through it. Nothing here changes the page or keeps state between calls.
 */
#include "records/PageRecord.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "common/TextLists.h"
#include "records/BrokenRuleRecord.h"
#include "records/Csv.h"
#include "records/FileNames.h"
#include "records/ReviewRule.h"
#include "records/TickRecord.h"

namespace quillon {

namespace {

using Json = nlohmann::ordered_json;

// Four decimals: a network's output is not worth more, and the records stay short.
double rounded(double value) { return recordRounded(value); }

// A written box's character under the review rule, at the batch's level.
bool uncertain(const BoxReading& box, const RecordSettings& settings) {
    // A box without a reading passes no confidence at all, rather than zero, and leaves the
    // verdict to the shared rule.
    return characterUncertain(box.reading ? std::optional<double>(box.reading->confidence) : std::nullopt, settings.minConfidence);
}

// Gathers what boxRecord needs from one box. The row is passed in because it follows from the
// field's other boxes, not from this box alone.
RecordedBox recordedBoxOf(const BoxReading& box, int row, const RecordSettings& settings) {
    RecordedBox recorded;
    recorded.index = box.index;
    recorded.row = row;
    recorded.onPage = {box.corner, box.size};
    // The reference is carried over only for a box that was not reached; for the other statuses it
    // stays unset.
    if (box.status == BoxStatus::NotReached) recorded.reference = box.reference;
    recorded.status = box.status;
    recorded.reading = box.reading;
    recorded.lowConfidence = uncertain(box, settings);
    // The record names the image without its folder, so "out/b7.png" becomes "b7.png"; the
    // absolute path is added only when the settings ask for file paths.
    if (!box.image.empty()) recorded.image = std::filesystem::path(box.image).filename().string();
    if (!box.image.empty() && settings.recordFilePaths) recorded.imageFile = std::filesystem::absolute(box.image).string();
    return recorded;
}

int writtenBoxes(const PageReading& page, const std::string& field) {
    int count = 0;
    for (const BoxReading& box : page.boxes) count += box.field == field && box.status == BoxStatus::Written ? 1 : 0;
    return count;
}

}  // namespace

// Nothing means either that the field keeps its rule or that it was not checked, for want of rules
// or because the page has an error. The check gets both the field's text and its number of written
// boxes, as a rule can be about either.
std::optional<BrokenRule> brokenRule(const PageReading& page, const std::string& field, const RecordSettings& settings) {
    if (!settings.rules || page.error()) return std::nullopt;
    return settings.rules->check(field, page.fieldText(field), writtenBoxes(page, field));
}

std::vector<std::string> messagesOf(const PageReading& page) {
    std::vector<std::string> messages;
    for (const Problem& problem : page.problems) messages.push_back(problem.message);
    return messages;
}

Json photoRecord(const PhotoSheet& sheet) {
    Json corners = Json::array();
    // Corners keep one decimal: 812.46 is scaled to 8124.6, rounded to 8125 and written as 812.5.
    for (const PhotoPoint& corner : sheet.corners)
        corners.push_back({{"x", std::round(corner.x * 10) / 10}, {"y", std::round(corner.y * 10) / 10}});
    return {{"corners", std::move(corners)},
            {"photoWidth", sheet.photoWidth},
            {"photoHeight", sheet.photoHeight},
            {"turnedBy", rounded(sheet.turnedBy.inDegrees())}};
}

Json registrationRecord(const PageRegistration& registration) {
    Json record{{"by", registration.by == Registration::Print ? "print" : "mark"}};
    // The matrix and the figures of the fit are written only for a registration on the print;
    // otherwise "by" is the sole key.
    if (!registration.onPrint) return record;
    Json matrix = Json::array();
    // Enough digits that a box at the far corner of the page lands within a hundredth of a pixel.
    for (const double h : registration.transform.matrix()) matrix.push_back(std::round(h * 1e8) / 1e8);
    record["transform"] = std::move(matrix);
    record["features"] = registration.features;
    record["anchors"] = registration.anchors;
    record["anchorsFound"] = registration.anchorsFound;
    // Three decimals of a millimetre: 0.12345 is written as 0.123.
    record["residualMm"] = std::round(registration.residualMillimetres * 1000) / 1000;
    return record;
}

void writeJsonLine(const PageReading& page, const RecordSettings& settings, std::ostream& out) {
    Json record;
    record[record_key::kSchema] = kRecordSchema;
    record[record_key::kVersion] = QUILLON_VERSION;
    record[record_key::kExtraction] = extractionModeName(page.extraction);
    record[record_key::kFile] = page.file;
    // The plain name is always written, but a name that is not UTF-8 gets replacement characters
    // in the dump below; only these encoded bytes can then give it back.
    if (const std::optional<std::string> bytes = percentEncodedUnlessUtf8(page.file)) record[record_key::kFileBytes] = *bytes;
    record[record_key::kPage] = page.page;
    if (settings.recordFilePaths) record[record_key::kPageFile] = std::filesystem::absolute(page.file).string();
    record[record_key::kWidth] = page.width;
    record[record_key::kHeight] = page.height;
    record[record_key::kDpi] = {{"x", rounded(page.xDotsPerInch)}, {"y", rounded(page.yDotsPerInch)}};
    record[record_key::kFormType] = page.formType ? Json(*page.formType) : Json(nullptr);
    if (page.pageCode) record[record_key::kPageCode] = *page.pageCode;  // the form the page's QR code names
    record[record_key::kMark] =
        page.mark ? Json{{"x", page.mark->x}, {"y", page.mark->y}, {"armH", page.mark->armH}, {"armV", page.mark->armV}} : Json(nullptr);
    if (page.registration) record[record_key::kRegistration] = registrationRecord(*page.registration);
    if (page.photo) record[record_key::kPhoto] = photoRecord(*page.photo);
    // The degrees the page was turned by before its boxes were found, so that a reviewer can turn
    // it alike; the minimum confidence the characters were judged by.
    record[record_key::kStraightenedBy] = rounded(page.straightenedBy.inDegrees());
    record[record_key::kMinConfidence] = rounded(settings.minConfidence);
    Json fields = Json::object();
    for (const std::string& field : page.boxFields()) {
        Json boxes = Json::array();
        // One row number for each of the field's boxes, in the order the page lists them. The loop
        // relies on this: boxes.size() is the number of boxes already added, hence the position of
        // the next one, and boxes of other fields do not advance it.
        const std::vector<int> rows = page.fieldRows(field);
        for (const BoxReading& box : page.boxes)
            if (box.field == field) boxes.push_back(boxRecord(recordedBoxOf(box, rows[boxes.size()], settings)));
        fields[field] = {{record_key::kText, page.fieldText(field)},
                         {record_key::kConfidence, rounded(page.fieldConfidence(field))},
                         {record_key::kBoxes, std::move(boxes)}};
        // The key is added only for a broken rule, so a reader takes its absence as no broken rule
        // recorded. The field's object has to be assigned first, as that assignment would replace
        // the key.
        if (const std::optional<BrokenRule> broken = brokenRule(page, field, settings))
            fields[field][record_key::kBrokenRule] = brokenRuleRecord(*broken);
        if (const auto error = page.fieldErrors.find(field); error != page.fieldErrors.end())
            fields[field][record_key::kFieldError] = error->second;
    }
    record[record_key::kFields] = std::move(fields);
    // The ticks key is left out for a page without tick fields, whereas fields and line regions
    // are written even when empty.
    if (!page.tickFields.empty()) {
        Json ticks = Json::object();
        for (const TickFieldReading& field : page.tickFields) ticks[field.name] = tickFieldRecord(field);
        record[record_key::kTicks] = std::move(ticks);
    }
    Json regions = Json::array();
    for (const LineRegionReading& region : page.lineRegions) {
        regions.push_back({{"field", region.field},
                           {"x", region.topLeft.x},
                           {"y", region.topLeft.y},
                           {"width", region.size.width},
                           {"height", region.size.height},
                           {"image", std::filesystem::path(region.image).filename().string()}});
        // An empty image path would have no file to point to, so it gets no absolute path; "image"
        // is then an empty string.
        if (settings.recordFilePaths && !region.image.empty())
            regions.back()["imageFile"] = std::filesystem::absolute(region.image).string();
    }
    record[record_key::kLineRegions] = std::move(regions);
    record[record_key::kMessages] = messagesOf(page);
    // The error is added to the record, not written in place of it: the page's other keys stand
    // beside it.
    if (const Problem* error = page.error())
        record[record_key::kError] = {{record_key::kErrorKind, problemKindName(error->kind)}, {record_key::kErrorMessage, error->message}};
    record[record_key::kSeconds] = rounded(page.seconds);
    // An indent of -1 puts the whole record on one line, as one record a line requires. The
    // replace handler turns invalid UTF-8 into U+FFFD, where the default would throw and lose the
    // page's record.
    out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

// Goes by the status alone: a written box counts whether or not it holds a reading.
int recognisedCharacters(const PageReading& page) {
    int count = 0;
    for (const BoxReading& box : page.boxes) count += box.status == BoxStatus::Written ? 1 : 0;
    return count;
}

// Checks each box field afresh on every call; a page with an error, or settings without rules,
// gives 0.
int fieldsBreakingRules(const PageReading& page, const RecordSettings& settings) {
    int count = 0;
    for (const std::string& field : page.boxFields()) count += brokenRule(page, field, settings) ? 1 : 0;
    return count;
}

namespace {

// A null field counts over the whole page, otherwise only that field's boxes count. Boxes that are
// not written are skipped, so an empty box does not ask for review.
int uncertainCharactersOf(const PageReading& page, const std::string* field, const RecordSettings& settings) {
    int count = 0;
    for (const BoxReading& box : page.boxes)
        if ((!field || box.field == *field) && box.status == BoxStatus::Written && uncertain(box, settings)) ++count;
    return count;
}

}  // namespace

int uncertainCharacters(const PageReading& page, const RecordSettings& settings) { return uncertainCharactersOf(page, nullptr, settings); }

bool fieldNeedsReview(const PageReading& page, const std::string& field, const RecordSettings& settings) {
    // The qualified call has a bool and a count as arguments, so it picks the shared review rule's
    // overload and does not call itself.
    return quillon::fieldNeedsReview(brokenRule(page, field, settings).has_value(), uncertainCharactersOf(page, &field, settings));
}

}  // namespace quillon
