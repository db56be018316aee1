#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "records/Csv.h"
#include "records/PageRecord.h"

namespace quillon {

// The columns of `quillon read --format csv`, one row a page (RFC 4180, CRLF line ends).
struct CsvColumns {
    std::vector<std::string> boxFields;               // in the order of the region list
    std::vector<std::string> tickFields;              // tick and choice fields, after the box fields
    std::string rowSeparator = kDefaultRowSeparator;  // joins the rows of a field's text
};

// The page: schema, version, file, page, size, form type and mark; the confidence floor and whether
// any field needs review.
// Each box field: its text, the probability that it is right, whether it needs review (a character below the
// confidence floor, or its rule broken) and the rule it breaks. Each tick or choice field: its
// answer as text (true or false, a value, values joined by the field's separator) and whether it
// is uncertain. Then the messages, the error's kind and message, and the seconds.
void writeCsvHeader(const CsvColumns& columns, std::ostream& out);
void writeCsvRow(const PageReading& page, const RecordSettings& settings, const CsvColumns& columns, std::ostream& out);

}  // namespace quillon
