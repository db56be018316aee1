#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/WordList.h"
#include "form/BrokenRule.h"

namespace re2 {
class RE2;
}

namespace quillon {

// What a field's text must look like: at least so many written boxes, and a pattern over the
// whole text (an RE2 regular expression; a row break in the text is "\n"). RE2 matches in time
// linear in the text whatever the pattern, so no rule file can stall a batch.
struct FieldRule {
    std::string field;
    int minWrittenBoxes = 0;
    std::string pattern;                       // empty: any text
    std::shared_ptr<const re2::RE2> compiled;  // empty pattern: none
    int line = 0;                              // of the rules file

    // Whether the whole text matches the pattern; any text does when there is none.
    bool matchesPattern(const std::string& text) const;
};

// Why `pattern` cannot be a rule's: not a regular expression, too large, or more than one line;
// nothing when it can.
std::optional<std::string> patternProblem(const std::string& pattern);

// The optional rules file of a data directory: one line a field, `NAME MIN-WRITTEN [PATTERN]`,
// the pattern running to the end of the line, `NAME list FILE` for a field's word list, a file
// beside the definitions with a word or phrase a line, and `NAME code` for a field of letters and
// digits in any mix, whose words are never read as all letters or all digits; blank lines and
// lines starting with # are skipped.
class FieldRules {
public:
    static constexpr const char* kFileName = "FieldRules.txt";

    // The rules of `dataDir`; none when it has no rules file. Each problem (a line not understood,
    // a field that is not among `boxFields`, a pattern that is no regular expression, a field
    // given twice) names the file and line, and leaves that line out.
    static FieldRules load(const std::filesystem::path& dataDir, const std::vector<std::string>& boxFields,
                           std::vector<std::string>& problems);

    const FieldRule* find(const std::string& field) const;
    // The field's word list; none when it has none.
    const WordList* wordList(const std::string& field) const;
    // Whether the field holds codes (`NAME code`).
    bool holdsCodes(const std::string& field) const;
    bool empty() const { return rules_.empty(); }
    // Which rule of its field a text breaks, if any; a field without a rule breaks none.
    std::optional<BrokenRule> check(const std::string& field, const std::string& text, int writtenBoxes) const;

private:
    std::vector<FieldRule> rules_;
    std::vector<std::pair<std::string, std::shared_ptr<const WordList>>> lists_;
    std::vector<std::string> codes_;
};

}  // namespace quillon
