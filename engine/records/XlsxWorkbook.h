#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace quillon {

// One cell of a sheet: a text (kept as written, leading zeros and all: a phone number, a date of
// birth), or a number; marked where a person must look.
struct SheetCell {
    std::string text;
    bool number = false;
    bool marked = false;
};

struct Sheet {
    std::string name;  // made fit for a sheet's tab: at most 31 characters, none of []:*?/\ .
    std::vector<std::string> header;
    std::vector<std::vector<SheetCell>> rows;
};

// Writes `sheets` as an Excel workbook (.xlsx) into `file`, with libxlsxwriter: the header bold and
// frozen above the rows, marked cells filled yellow. Empty when written, else why not.
std::string writeWorkbook(const std::vector<Sheet>& sheets, const std::filesystem::path& file);
// The same written to `out` whole, through a private file: a workbook is no stream.
std::string writeWorkbook(const std::vector<Sheet>& sheets, std::ostream& out);

}  // namespace quillon
