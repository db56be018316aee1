#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "form/FieldRules.h"
#include "form/FormNetworks.h"  // FieldKind

namespace quillon {

// What the form says its box fields hold, so that a reviewer's corrections are checked as the
// reading was: the kind of character each field takes, and its rules.
struct FieldChecks {
    std::map<std::string, FieldKind> kinds;  // a field not named takes any character
    FieldRules rules;

    // Why `character` cannot go in a box of `field`, in the reviewer's words ("O is not a digit:
    // Born takes digits only"); empty when it can.
    std::string refusal(const std::string& field, const std::string& character) const;
};

// The checks of the form whose definition files are in `dataDir`: the kinds its image-name file
// gives its fields, and its rules file. A file that cannot be read checks nothing.
FieldChecks fieldChecksOf(const std::filesystem::path& dataDir);

}  // namespace quillon
