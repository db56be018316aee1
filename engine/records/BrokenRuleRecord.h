#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "form/BrokenRule.h"

namespace quillon {

// A field record's "brokenRule", and the rule read back from one; nothing when the field has none.
nlohmann::ordered_json brokenRuleRecord(const BrokenRule& rule);
std::optional<BrokenRule> recordedBrokenRule(const nlohmann::ordered_json& field);

}  // namespace quillon
