#pragma once

#include <string>
#include <vector>

#include "records/PageRecord.h"
#include "records/XlsxWorkbook.h"

namespace quillon {

// The columns of a form's sheet in `quillon read --format xlsx`: the page (file, page,
// needsReview), each box and tick field, then a failed page's error kind and message.
std::vector<std::string> workbookHeader(const std::vector<std::string>& boxFields, const std::vector<std::string>& tickFields);
// A page's row under that header: each field's text a text cell (leading zeros stay), marked where
// it needs review.
std::vector<SheetCell> workbookRow(const PageReading& page, const RecordSettings& settings, const std::vector<std::string>& boxFields,
                                   const std::vector<std::string>& tickFields);

}  // namespace quillon
