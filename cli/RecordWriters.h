#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "records/RecordLayout.h"
#include "form/FieldRules.h"
#include "reading/PageReading.h"

namespace quillon::cli {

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

// One row a page, one column a box field in the order of the region list, then one a tick or
// choice field (its answer as text: true or false, a value, values joined by the field's separator).
void writeCsvHeader(const std::vector<std::string>& fieldNames, std::ostream& out);
void writeCsvRow(const PageReading& page, const std::vector<std::string>& fieldNames, std::ostream& out);

// Characters below the confidence floor, for the summary.
int uncertainCharacters(const PageReading& page, const RecordSettings& settings);
int recognisedCharacters(const PageReading& page);
// Fields of the page that break their rule.
int fieldsBreakingRules(const PageReading& page, const RecordSettings& settings);

}  // namespace quillon::cli
