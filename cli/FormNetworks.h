#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recognition/Recognition.h"

namespace quillon::cli {

// The fields of a form as its definition files list them, each with the network its image-name
// line names through its two numbers (field type and script, numbered as the layout dialog
// numbers them). Every network is read once, however many fields and pages use it.
class FormNetworks {
public:
    struct Field {
        std::string name;
        FieldKind kind = FieldKind::Letters;
        Script script = Script::English;
        const CharacterRecognizer* recognizer = nullptr;  // nothing when its network cannot be read
        std::string problem;                              // why, then
    };

    static FormNetworks load(const std::filesystem::path& dataDir);
    FormNetworks() = default;
    FormNetworks(FormNetworks&&) = default;  // the fields point into the recognisers
    FormNetworks(const FormNetworks&) = delete;
    FormNetworks& operator=(const FormNetworks&) = delete;

    // The box fields in the order of the region list.
    const std::vector<Field>& fields() const { return fields_; }
    const Field* find(const std::string& name) const;

private:
    std::vector<Field> fields_;
    std::map<std::pair<Script, FieldKind>, CharacterRecognizer> recognizers_;
};

// The layout dialog's numbering: field type 0 numeric, 1 alphabetic, anything else alphanumeric;
// script 0 English, 1 Bengali, anything else Devanagari.
FieldKind fieldKindOfCode(std::int32_t code);
Script scriptOfCode(std::int32_t code);

}  // namespace quillon::cli
