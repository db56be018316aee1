/*
 * Reads a data directory's rules file into per-field rules, word lists and code markers, and
 * answers lookups and checks against them. Loading goes line by line: the second word picks the
 * branch, and a line is stored only after its tests have passed, so a bad line costs a message and
 * the rest still load. Lookups scan by field name, and the duplicate tests made while loading
 * ensure that a name has at most one entry of each sort.
 */
#include "form/FieldRules.h"

#include <re2/re2.h>

#include <algorithm>
#include <sstream>

#include "common/WholeFile.h"
#include "extraction/DefinitionFormats.h"

namespace quillon {

namespace {

// A pattern's program may take this much memory; RE2 refuses a larger one rather than grow.
constexpr std::int64_t kLargestPatternMemory = 8 << 20;

std::shared_ptr<const re2::RE2> compiledPattern(const std::string& pattern, std::string& why) {
    re2::RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(kLargestPatternMemory);
    auto compiled = std::make_shared<const re2::RE2>(pattern, options);
    if (compiled->ok()) return compiled;
    why = compiled->error_code() == re2::RE2::ErrorPatternTooLarge
              ? "it is too large (its program would take more than " + std::to_string(kLargestPatternMemory >> 20) + " MB)"
              : compiled->error();
    return nullptr;
}

// A pattern as a message quotes it: a very long one only by its start.
std::string shortened(const std::string& pattern) {
    constexpr std::size_t kQuoted = 60;
    if (pattern.size() <= kQuoted) return pattern;
    return pattern.substr(0, kQuoted) + "... (" + std::to_string(pattern.size()) + " characters)";
}

}  // namespace

std::optional<std::string> patternProblem(const std::string& pattern) {
    // The rules file is read a line at a time, so a break inside a pattern would end the rule
    // there and start another line.
    if (pattern.find_first_of("\r\n") != std::string::npos) return "it runs over more than one line";
    std::string why;
    if (!compiledPattern(pattern, why)) return "it is not a regular expression: " + why;
    return std::nullopt;
}

FieldRules FieldRules::load(const std::filesystem::path& dataDir, const std::vector<std::string>& boxFields,
                            std::vector<std::string>& problems) {
    FieldRules rules;
    const std::filesystem::path path = dataDir / kFileName;
    std::error_code error;
    // The link itself is looked at, not its target, so a rules file that is a link to nothing goes
    // on to be reported as unreadable instead of passing for no rules.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return rules;
    const std::optional<std::string> text = readWholeFile(path.string(), kLargestDefinitionFile);
    if (!text) {
        problems.push_back(path.string() + " cannot be read, is not a regular file or is over 16 MB");
        return rules;
    }
    std::istringstream lines(*text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // A file with CRLF line ends leaves the carriage return here, and it would otherwise
        // become the last character of the pattern.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto problem = [&](const std::string& what) {
            problems.push_back(path.string() + ", line " + std::to_string(number) + ": " + what);
        };
        const auto isBoxField = [&](const std::string& field) {
            if (std::find(boxFields.begin(), boxFields.end(), field) != boxFields.end()) return true;
            problem("the field " + field + " is not a box field of " + std::string(kRegionListFile));
            return false;
        };
        std::istringstream words(line);
        FieldRule rule;
        if (!(words >> rule.field) || rule.field.front() == '#') continue;
        std::string count;
        words >> count;
        if (count == "list") {
            std::string file, more;
            words >> file;
            // A second word is refused, so a file name cannot hold a space; separators and dot
            // names are refused because the name is joined to dataDir.
            if (file.empty() || (words >> more) || file == "." || file == ".." || file.find('/') != std::string::npos ||
                file.find('\\') != std::string::npos) {
                problem("a word list is named as \"" + rule.field + " list FILE\", FILE a file beside the definitions");
                continue;
            }
            if (!isBoxField(rule.field)) continue;
            if (rules.wordList(rule.field)) {
                problem("the field " + rule.field + " has a word list already");
                continue;
            }
            const std::optional<std::string> listed = readWholeFile((dataDir / file).string(), kLargestDefinitionFile);
            if (!listed) {
                problem("the word list " + (dataDir / file).string() + " cannot be read, is not a regular file or is over 16 MB");
                continue;
            }
            rules.lists_.emplace_back(rule.field, std::make_shared<const WordList>(WordList::parse(*listed)));
            continue;
        }
        if (count == "code") {
            std::string more;
            if (words >> more) {
                problem("a field of codes is named as \"" + rule.field + " code\", with nothing after it");
                continue;
            }
            if (!isBoxField(rule.field)) continue;
            if (rules.holdsCodes(rule.field)) {
                problem("the field " + rule.field + " is said to hold codes twice");
                continue;
            }
            rules.codes_.push_back(rule.field);
            continue;
        }
        // Four digits at most keep std::stoi from throwing: the largest count is 9999, and "0012"
        // gives 12. A line with a name alone leaves `count` empty and is reported here too.
        const bool isCount =
            !count.empty() && count.size() <= 4 && std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!isCount) {
            problem("\"" + rule.field + "\" is to be followed by how many boxes must be written, at least (a number, 0 for any)");
            continue;
        }
        rule.minWrittenBoxes = std::stoi(count);
        // The blanks after the count are skipped and the rest is taken whole, inner and trailing
        // spaces included: "NAME 3 [A-Z]+ [0-9]+" gives the minimum 3 and the pattern "[A-Z]+
        // [0-9]+". With nothing left the pattern stays empty.
        std::getline(words >> std::ws, rule.pattern);
        rule.line = number;
        if (!isBoxField(rule.field)) continue;
        if (rules.find(rule.field)) {
            problem("the field " + rule.field + " has a rule already");
            continue;
        }
        if (!rule.pattern.empty()) {
            std::string why;
            rule.compiled = compiledPattern(rule.pattern, why);
            if (!rule.compiled) {
                problem("the pattern " + shortened(rule.pattern) + " is not a regular expression: " + why);
                continue;
            }
        }
        rules.rules_.push_back(std::move(rule));
    }
    return rules;
}

bool FieldRule::matchesPattern(const std::string& text) const { return !compiled || re2::RE2::FullMatch(text, *compiled); }

const WordList* FieldRules::wordList(const std::string& field) const {
    for (const auto& [name, list] : lists_)
        if (name == field) return list.get();
    return nullptr;
}

bool FieldRules::holdsCodes(const std::string& field) const { return std::find(codes_.begin(), codes_.end(), field) != codes_.end(); }

// The pointer leads into rules_, so it lasts only as long as this object keeps its rules; load
// uses it just as a yes or no while the vector still grows.
const FieldRule* FieldRules::find(const std::string& field) const {
    for (const FieldRule& rule : rules_)
        if (rule.field == field) return &rule;
    return nullptr;
}

// The count is tested before the pattern, so a text that fails both is reported for its boxes:
// with a minimum of 3 and 2 written, the result is WrittenBoxes carrying 3 and 2.
std::optional<BrokenRule> FieldRules::check(const std::string& field, const std::string& text, int writtenBoxes) const {
    const FieldRule* rule = find(field);
    if (!rule) return std::nullopt;
    if (writtenBoxes < rule->minWrittenBoxes)
        return BrokenRule{BrokenRule::Kind::WrittenBoxes, rule->pattern, rule->minWrittenBoxes, writtenBoxes};
    // A non-empty pattern has a compiled one here, since load drops a line whose pattern does not
    // compile.
    if (!rule->pattern.empty() && !re2::RE2::FullMatch(text, *rule->compiled))
        return BrokenRule{BrokenRule::Kind::Pattern, rule->pattern, rule->minWrittenBoxes, writtenBoxes};
    return std::nullopt;
}

}  // namespace quillon
