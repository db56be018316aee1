#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "form/BrokenRule.h"
#include "form/FieldRules.h"
#include "reading/PageReading.h"
#include "records/RecordLayout.h"

namespace quillon {

struct RecordSettings {
    float minConfidence = 0.0f;  // characters below it carry "lowConfidence": true
    // The page file and every field image by a path that holds wherever the records are opened,
    // for a reviewer: only where the images are kept.
    bool recordFilePaths = false;
    const FieldRules* rules = nullptr;  // a field that breaks its rule says so
};

// One JSON object a line: the page, its mark and form type, every box field with its text and
// boxes, the messages, and the error when the page could not be read.
void writeJsonLine(const PageReading& page, const RecordSettings& settings, std::ostream& out);

// Where a photo's sheet was found: its corners on the photo as stood upright, from the top-left
// clockwise, the photo's size, and the degrees its top edge is turned by.
nlohmann::ordered_json photoRecord(const PhotoSheet& sheet);
// How a page was registered: "by" mark or print; for a fit to the print also the transform
// (reference page to page, its nine numbers row by row), the features and anchors it was fitted
// to and the anchors' distance from it in millimetres.
nlohmann::ordered_json registrationRecord(const PageRegistration& registration);

// The rule a field of the page breaks, if any (none on a page not read).
std::optional<BrokenRule> brokenRule(const PageReading& page, const std::string& field, const RecordSettings& settings);
// What the form reader would have shown, in order.
std::vector<std::string> messagesOf(const PageReading& page);

// Characters below the confidence floor, for the summary.
int uncertainCharacters(const PageReading& page, const RecordSettings& settings);
int recognisedCharacters(const PageReading& page);
// Fields of the page that break their rule.
int fieldsBreakingRules(const PageReading& page, const RecordSettings& settings);
// A box field with a character below the confidence floor, or breaking its rule.
bool fieldNeedsReview(const PageReading& page, const std::string& field, const RecordSettings& settings);

}  // namespace quillon
