/*
 * Measures a JSON line in one pass, without recursion or a parser, so that an overlong or deeply
 * nested line can be refused before anything is parsed.
 */
#include "common/JsonNesting.h"

#include <algorithm>
#include <string>

namespace quillon {

std::size_t jsonNestingDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket at depth 0 is ignored, so the unsigned count cannot wrap.
            --depth;
        }
    }
    return deepest;
}

std::string jsonRecordLimitProblem(std::string_view line) {
    // Length is checked first, so an overlong line is refused without being scanned.
    if (line.size() > kLongestJsonRecord)
        return "the line is " + std::to_string(line.size() >> 20) + " MB long; a record is at most " +
               std::to_string(kLongestJsonRecord >> 20) + " MB";
    if (const std::size_t depth = jsonNestingDepth(line); depth > kDeepestJsonRecord)
        return "its values nest " + std::to_string(depth) + " deep; a record nests at most " + std::to_string(kDeepestJsonRecord);
    return {};
}

}  // namespace quillon
