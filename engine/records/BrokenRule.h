#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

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

// A field record's "brokenRule", and the rule read back from one; nothing when the field has none.
nlohmann::ordered_json brokenRuleRecord(const BrokenRule& rule);
std::optional<BrokenRule> recordedBrokenRule(const nlohmann::ordered_json& field);

}  // namespace quillon
