#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// One box as its field's text sees it: the row of its field it lies in, and its character;
// nothing when the box is not written.
struct TextCell {
    int row = 0;
    std::optional<std::string> character;
};

// A field's text from its boxes in order: an empty box between written ones is a space, each row
// a line; blanks at the end of a line and empty last lines dropped. The reader and the reviewer
// compose a record's "text" alike.
std::string composeFieldText(const std::vector<TextCell>& cells);

}  // namespace quillon
