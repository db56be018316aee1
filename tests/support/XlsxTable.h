#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillon::test {

// A cell of a workbook as Excel would show it: its text (a number as written), whether it is a
// number cell, and its style's index (0 for none).
struct XlsxCell {
    std::string text;
    bool number = false;
    int style = 0;
};

// The sheets of an .xlsx file, by name, each a grid of rows (the header first) of cells by column
// (A is 0), read with unzip as a spreadsheet would read them.
using XlsxSheet = std::vector<std::vector<XlsxCell>>;
std::map<std::string, XlsxSheet> readXlsx(const std::filesystem::path& file);

}  // namespace quillon::test
