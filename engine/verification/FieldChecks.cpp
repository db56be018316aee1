#include "verification/FieldChecks.h"

#include "extraction/DefinitionFormats.h"
#include "form/FormDefinition.h"

namespace quillon {

std::string FieldChecks::refusal(const std::string& field, const std::string& character) const {
    const auto kind = kinds.find(field);
    if (kind == kinds.end()) return {};
    const bool one = character.size() == 1;
    const bool digit = one && character[0] >= '0' && character[0] <= '9';
    const bool letter = one && character[0] >= 'A' && character[0] <= 'Z';
    switch (kind->second) {
        case FieldKind::Numerals:
            return digit ? "" : character + " is not a digit: " + field + " takes digits only";
        case FieldKind::Letters:
            return letter ? "" : character + " is not a letter: " + field + " takes letters only";
        case FieldKind::Alphanumeric:
            return digit || letter ? "" : character + " is neither a letter nor a digit: " + field + " takes letters and digits only";
    }
    return {};
}

FieldChecks fieldChecksOf(const std::filesystem::path& dataDir) {
    const FormDefinition form = FormDefinition::load(dataDir, {std::nullopt, {}, true});
    FieldChecks checks;
    checks.rules = form.rules();
    if (form.imageNames())
        for (const ImageNameEntry& entry : readImageNames(*form.imageNames()))
            checks.kinds.emplace(entry.name, fieldKindOfCode(entry.first));
    return checks;
}

}  // namespace quillon
