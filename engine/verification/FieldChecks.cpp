/*
 * Builds each field's character kind and the rules from a form's definition, and words the refusal
 * of a character that does not fit its field's kind.
 */
#include "verification/FieldChecks.h"

#include "context/FieldContext.h"
#include "extraction/DefinitionFormats.h"
#include "form/FormDefinition.h"

namespace quillon {

std::string FieldChecks::refusal(const std::string& field, const std::string& character) const {
    const auto kind = kinds.find(field);
    if (kind == kinds.end()) return {};
    // Only a single byte can pass, so an empty string or a character of several UTF-8 bytes, such
    // as é, is refused in any field with a listed kind.
    if (character.size() == 1 && classOfCharacter(kind->second, character[0]) >= 0) return {};
    switch (kind->second) {
        case FieldKind::Numerals:
            return character + " is not a digit: " + field + " takes digits only";
        case FieldKind::Letters:
            return character + " is not a letter: " + field + " takes letters only";
        case FieldKind::Alphanumeric:
            return character + " is neither a letter nor a digit: " + field + " takes letters and digits only";
    }
    return {};
}

FieldChecks fieldChecksOf(const std::filesystem::path& dataDir) {
    const FormDefinition form = FormDefinition::load(dataDir, {std::nullopt, {}, true});
    FieldChecks checks;
    checks.rules = form.rules();
    // Without image names the kinds stay empty and refusal() accepts every character; where a name
    // repeats, emplace keeps its first entry.
    if (form.imageNames())
        for (const ImageNameEntry& entry : readImageNames(*form.imageNames()))
            checks.kinds.emplace(entry.name, fieldKindOfCode(entry.first));
    return checks;
}

}  // namespace quillon
