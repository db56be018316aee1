/*
 * Turns a broken rule into the JSON object that a field's record carries and reads it back, with
 * the "rule" name telling which of the other keys were written.
 */
#include "records/BrokenRuleRecord.h"

#include "records/RecordLayout.h"

namespace quillon {

nlohmann::ordered_json brokenRuleRecord(const BrokenRule& rule) {
    nlohmann::ordered_json record{{"rule", rule.name()}};
    if (rule.kind == BrokenRule::Kind::Pattern)
        record["pattern"] = rule.pattern;
    else
        record["atLeast"] = rule.atLeast, record["written"] = rule.written;
    return record;
}

std::optional<BrokenRule> recordedBrokenRule(const nlohmann::ordered_json& field) {
    const auto found = field.find(record_key::kBrokenRule);
    if (found == field.end() || !found->is_object()) return std::nullopt;
    BrokenRule rule;
    // Any name but "written-boxes", a missing one included, reads back as a pattern rule.
    rule.kind = found->value("rule", "") == "written-boxes" ? BrokenRule::Kind::WrittenBoxes : BrokenRule::Kind::Pattern;
    rule.pattern = found->value("pattern", "");
    rule.atLeast = found->value("atLeast", 0);
    rule.written = found->value("written", 0);
    return rule;
}

}  // namespace quillon
