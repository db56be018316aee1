#pragma once

#include <string>

namespace quillon {

// How a field's reading broke its rule.
struct BrokenRule {
    enum class Kind { WrittenBoxes, Pattern } kind = Kind::Pattern;
    std::string pattern;
    int atLeast = 0;
    int written = 0;

    // "written-boxes", "pattern", as records spell it.
    const char* name() const;
    // In the reviewer's words: "4 written boxes, at least 6 expected", "does not match [0-9]{6}".
    std::string description() const;
};

}  // namespace quillon
