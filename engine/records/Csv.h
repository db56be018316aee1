#pragma once

#include <string>

namespace quillon {

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
inline std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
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
