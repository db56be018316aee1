// A field-rules file of any bytes: every line is taken or refused with its line named, and every
// rule taken judges texts, long ones included, without running away; RE2 cannot backtrack.
#include <filesystem>

#include "FuzzChecks.h"
#include "FuzzPage.h"
#include "form/FieldRules.h"

namespace quillon {

namespace fs = std::filesystem;

std::string checkFieldRules(std::string_view bytes) {
    static const fs::path dir = fuzzFolder("rules");
    writeFuzzFile(dir / FieldRules::kFileName, bytes);
    const std::vector<std::string> fields{"Name", "Address", "Pin"};
    std::vector<std::string> problems;
    const FieldRules rules = FieldRules::load(dir, fields, problems);
    for (const std::string& problem : problems)
        if (problem.find(FieldRules::kFileName) == std::string::npos || problem.find(", line ") == std::string::npos)
            return "a refusal that names no file and line: " + problem;
    // Texts a field may hold, and one as long as a long address that a backtracking engine would
    // take hours on against a pattern such as (a|a)*Q.
    const std::string texts[] = {"", "SOFIA", "208 QUEEN ST\nLONDON", "560001", std::string(200, 'a'), std::string(4000, 'a') + "\n"};
    for (const std::string& field : fields) {
        const FieldRule* rule = rules.find(field);
        if (rule && !rule->pattern.empty() && !rule->compiled) return "the rule of " + field + " was taken uncompiled";
        for (const std::string& text : texts) {
            const std::optional<BrokenRule> broken = rules.check(field, text, static_cast<int>(text.size() % 7));
            if (broken && !rule) return "a field without a rule broke one";
        }
    }
    return {};
}

}  // namespace quillon
