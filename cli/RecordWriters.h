#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "PageReading.h"

namespace quillon::cli {

// One JSON object a line: file, formType, mark, fields (name -> text and characters), messages,
// and error when the page could not be read.
void writeJsonLine(const PageReading& page, std::ostream& out);

// One row a page, one column a field in the order of the region list.
void writeCsvHeader(const std::vector<std::string>& fieldNames, std::ostream& out);
void writeCsvRow(const PageReading& page, const std::vector<std::string>& fieldNames, std::ostream& out);

}  // namespace quillon::cli
