/*
 * Builds an .xlsx workbook from sheets of text and number cells with libxlsxwriter. The path
 * overload does the building: it settles each tab name, writes header and rows, then closes the
 * workbook, and reports a library failure as a returned message. The stream overload runs it on a
 * temporary file and copies the bytes out.
 */
#include "records/XlsxWorkbook.h"

#include <xlsxwriter.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

namespace quillon {

namespace {

constexpr std::size_t kLongestSheetName = 31;

// A tab name Excel takes, and none given twice.
std::string sheetName(const std::string& wanted, std::set<std::string>& taken) {
    std::string name;
    for (char c : wanted) name += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    if (name.empty()) name = "Sheet";
    name = name.substr(0, kLongestSheetName);
    const std::string base = name;
    // The insert both tests and reserves a name, so the loop ends with it already held in `taken`.
    for (int n = 2; !taken.insert(name).second; ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        // Cut from the base, not from the last try: a 31-character name keeps 27 characters before
        // " (2)".
        name = base.substr(0, kLongestSheetName - suffix.size()) + suffix;
    }
    return name;
}

}  // namespace

std::string writeWorkbook(const std::vector<Sheet>& sheets, const std::filesystem::path& file) {
    lxw_workbook* workbook = workbook_new(file.c_str());
    if (!workbook) return file.string() + " cannot be made";
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* marked = workbook_add_format(workbook);
    format_set_bg_color(marked, LXW_COLOR_YELLOW);
    std::set<std::string> taken;
    for (const Sheet& sheet : sheets) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheetName(sheet.name, taken).c_str());
        for (std::size_t c = 0; c < sheet.header.size(); ++c)
            worksheet_write_string(worksheet, 0, static_cast<lxw_col_t>(c), sheet.header[c].c_str(), bold);
        worksheet_freeze_panes(worksheet, 1, 0);
        for (std::size_t r = 0; r < sheet.rows.size(); ++r)
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const SheetCell& cell = sheet.rows[r][c];
                // The header holds row 0, so rows[0] lands on row 1.
                const auto row = static_cast<lxw_row_t>(r + 1);
                const auto column = static_cast<lxw_col_t>(c);
                // An empty text is skipped unless marked: then it is still written, so that its
                // fill shows.
                lxw_format* format = cell.marked ? marked : nullptr;
                // A text cell is never a formula, whatever it starts with.
                if (cell.number)
                    worksheet_write_number(worksheet, row, column, std::stod(cell.text), format);
                else if (!cell.text.empty() || format)
                    worksheet_write_string(worksheet, row, column, cell.text.c_str(), format);
            }
    }
    // Closing assembles the file and frees the workbook, so write errors surface here and the
    // pointer is dead afterwards.
    const lxw_error error = workbook_close(workbook);
    return error == LXW_NO_ERROR ? std::string() : file.string() + " cannot be written: " + lxw_strerror(error);
}

std::string writeWorkbook(const std::vector<Sheet>& sheets, std::ostream& out) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    std::string name = (folder / "quillon-workbook-XXXXXX").string();
    // mkstemp creates the file and replaces the X's in `name` itself, which from here on is the
    // real path.
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) return "no private file for the workbook can be made in " + folder.string();
    ::close(descriptor);
    std::string problem = writeWorkbook(sheets, name);
    // On a problem nothing reaches `out`.
    if (problem.empty()) {
        std::ifstream workbook(name, std::ios::binary);
        out << workbook.rdbuf();
    }
    // Runs after success and failure alike; a failed removal is not reported.
    std::filesystem::remove(name, error);
    return problem;
}

}  // namespace quillon
