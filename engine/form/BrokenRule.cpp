/*
 * Words a broken rule for records and reviewers; the kind decides whether the two box counts or
 * the pattern are read.
 */
#include "form/BrokenRule.h"

namespace quillon {

const char* BrokenRule::name() const { return kind == Kind::WrittenBoxes ? "written-boxes" : "pattern"; }

std::string BrokenRule::description() const {
    if (kind == Kind::WrittenBoxes)
        return std::to_string(written) + " written box" + (written == 1 ? "" : "es") + ", at least " + std::to_string(atLeast) +
               " expected";
    return "does not match " + pattern;
}

}  // namespace quillon
