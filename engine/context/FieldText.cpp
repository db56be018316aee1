/*
 * Gathers characters into one string per row, trims blanks, then joins the rows with newlines.
 */
#include "context/FieldText.h"

namespace quillon {

std::string composeFieldText(const std::vector<TextCell>& cells) {
    std::vector<std::string> lines;
    for (const TextCell& cell : cells) {
        while (static_cast<int>(lines.size()) <= cell.row) lines.emplace_back();
        lines[static_cast<std::size_t>(cell.row)] += cell.character.value_or(" ");
    }
    // For an all-blank line npos + 1 wraps to 0, erasing everything.
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    // A blank row between written ones stays as an empty line.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace quillon
