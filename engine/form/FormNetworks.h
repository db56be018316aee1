#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recognition/ConvolutionalModel.h"
#include "recognition/Recognition.h"

namespace quillon {

// The box fields of a form, each with the network or model it is read with. Every network and
// model is read once, however many fields and pages use it.
class FormNetworks {
public:
    struct Field {
        std::string name;
        FieldKind kind = FieldKind::Letters;
        Script script = Script::English;
        const CharacterRecognizer* recognizer = nullptr;  // the wavelet network, when chosen and read
        const ConvolutionalModel* model = nullptr;        // the convolutional model, when chosen and read
        // Beside a model, the wavelet network of the same kind where the directory has it: a second
        // recogniser whose agreement tells how far the model's reading can be trusted.
        const CharacterRecognizer* secondOpinion = nullptr;
        // Beside a model, the models of other kinds that read the same characters, where the
        // directory has them: the letter and the numeral model beside an alphanumeric one, the
        // alphanumeric model beside a letter or numeral one.
        std::vector<std::pair<FieldKind, const ConvolutionalModel*>> siblings;
        std::string problem;         // why neither could be read, in the operator's words
        bool convolutional = false;  // read with a model: one that cannot be read fails this field only
        bool modelInvalid = false;   // its model file failed validation: a set-up fault of the whole form

        bool usable() const { return recognizer || model; }
    };

    // The box fields given, in their order, each with the network (or model) its line of the
    // image-name file (`imageNameFile`, named `imageNamePath`) names through its two numbers
    // (field type and script, numbered as the layout dialog numbers them), read from `networksDir`.
    static FormNetworks load(const std::vector<std::string>& boxFields, const std::optional<std::string>& imageNameFile,
                             const std::filesystem::path& imageNamePath, const std::filesystem::path& networksDir,
                             RecognizerChoice recognizer);

    FormNetworks() = default;
    // The fields point into the recognisers, whose nodes a move carries along.
    FormNetworks(FormNetworks&&) = default;
    FormNetworks& operator=(FormNetworks&&) = default;
    FormNetworks(const FormNetworks&) = delete;
    FormNetworks& operator=(const FormNetworks&) = delete;

    // Adds a field read with the network (or model) of `script` and `kind` in `networksDir`.
    const Field& addField(std::string name, FieldKind kind, Script script, const std::filesystem::path& networksDir,
                          RecognizerChoice recognizer = RecognizerChoice::Wavelet);

    const std::vector<Field>& fields() const { return fields_; }
    const Field* find(const std::string& name) const;
    // The model of `script` and `kind` when a field is read with it; none otherwise.
    const ConvolutionalModel* model(Script script, FieldKind kind) const;

private:
    std::vector<Field> fields_;
    std::map<std::pair<Script, FieldKind>, CharacterRecognizer> recognizers_;
    std::map<std::pair<Script, FieldKind>, std::unique_ptr<ConvolutionalModel>> models_;
    struct ModelProblem {
        std::string text;
        bool invalid = false;
    };
    std::map<std::pair<Script, FieldKind>, ModelProblem> modelProblems_;  // of models read ahead, not yet told

    std::map<std::pair<Script, FieldKind>, std::unique_ptr<ConvolutionalModel>> siblings_;  // read for no field of their own

    // A model of `script` and `kind` to check another's readings with: a field's, else read once
    // for the purpose; none when it cannot be read.
    const ConvolutionalModel* siblingModel(Script script, FieldKind kind, const std::filesystem::path& networksDir);
    // The wavelet network of `script` and `kind`, read once; none, with `problem` saying why, when it cannot be.
    const CharacterRecognizer* waveletNetwork(Script script, FieldKind kind, const std::filesystem::path& networksDir,
                                              std::string& problem);
};

// The layout dialog's numbering: field type 0 numeric, 1 alphabetic, anything else alphanumeric;
// script 0 English, 1 Bangla, anything else Devanagari.
FieldKind fieldKindOfCode(std::int32_t code);
Script scriptOfCode(std::int32_t code);

}  // namespace quillon
