#pragma once

#include <string>
#include <string_view>

namespace quillon {

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break. A
// text that a spreadsheet would take for a formula (one starting with =, +, -, @, a tab or a
// carriage return: a page file named "=HYPERLINK(...).tif", a choice's value) is given a ' before
// it, which the spreadsheet takes for "text" and does not show; so is a text that starts with a '
// itself, so that a reader takes exactly one ' off any cell that starts with one.
inline std::string csvField(const std::string& text) {
    const bool formula = !text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos;
    std::string cell = formula ? "'" : "";
    cell += text;
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// What joins a field's rows in a CSV cell unless told (--row-separator), so that a page stays one line.
inline constexpr char kDefaultRowSeparator[] = " / ";

// A field's rows on one line, joined by `separator`.
inline std::string joinedRows(const std::string& text, const std::string& separator) {
    std::string line;
    for (char c : text) c == '\n' ? line += separator : line += c;
    return line;
}

}  // namespace quillon
