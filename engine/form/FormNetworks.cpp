#include "form/FormNetworks.h"

#include "extraction/FormDefinitions.h"

namespace quillon {

FieldKind fieldKindOfCode(std::int32_t code) {
    return code == 0 ? FieldKind::Numerals : code == 1 ? FieldKind::Letters : FieldKind::Alphanumeric;
}

Script scriptOfCode(std::int32_t code) { return code == 0 ? Script::English : code == 1 ? Script::Bangla : Script::Devanagari; }

FormNetworks FormNetworks::load(const std::vector<std::string>& boxFields, const std::optional<std::string>& imageNameFile,
                                const std::filesystem::path& imageNamePath, const std::filesystem::path& networksDir,
                                RecognizerChoice recognizer) {
    FormNetworks form;
    std::map<std::string, ImageNameEntry> entries;
    if (imageNameFile)
        for (const ImageNameEntry& entry : readImageNames(*imageNameFile)) entries.emplace(entry.name, entry);
    for (const std::string& name : boxFields) {
        const auto entry = entries.find(name);
        if (entry == entries.end()) {
            Field field;
            field.name = name;
            field.problem = "the field " + name + " has no line in " + imageNamePath.string();
            form.fields_.push_back(field);
            continue;
        }
        form.addField(name, fieldKindOfCode(entry->second.first), scriptOfCode(entry->second.second), networksDir, recognizer);
    }
    return form;
}

const FormNetworks::Field& FormNetworks::addField(std::string name, FieldKind kind, Script script,
                                                  const std::filesystem::path& networksDir, RecognizerChoice recognizer) {
    Field& field = fields_.emplace_back();
    field.name = std::move(name);
    field.kind = kind;
    field.script = script;
    const auto key = std::make_pair(script, kind);
    if (recognizer == RecognizerChoice::Convolutional) {
        field.convolutional = true;
        auto model = models_.find(key);
        if (model == models_.end()) {
            std::string problem;
            auto loaded = ConvolutionalModel::load(networksDir / ConvolutionalModel::fileName(script, kind),
                                                   classCount(kind), problem);
            model = models_.emplace(key, std::move(loaded)).first;
            if (!model->second) field.problem = problem;
        }
        field.model = model->second.get();
        if (!field.model && field.problem.empty())
            field.problem = "the model " + ConvolutionalModel::fileName(script, kind) + " cannot be read from " + networksDir.string();
        return field;
    }
    auto loaded = recognizers_.find(key);
    if (loaded == recognizers_.end()) {
        std::string problem;
        if (std::optional<Network> network = loadNetwork(networksDir, script, kind, problem))
            loaded = recognizers_.emplace(key, CharacterRecognizer(std::move(*network))).first;
        else
            field.problem = problem == kCannotOpenNetworkFile
                                ? "the network " + networkName(script, kind) + " cannot be read from " + networksDir.string()
                                : problem;
    }
    if (loaded != recognizers_.end()) field.recognizer = &loaded->second;
    return field;
}

const ConvolutionalModel* FormNetworks::model(Script script, FieldKind kind) const {
    const auto found = models_.find({script, kind});
    return found == models_.end() ? nullptr : found->second.get();
}

const FormNetworks::Field* FormNetworks::find(const std::string& name) const {
    for (const Field& field : fields_)
        if (field.name == name) return &field;
    return nullptr;
}

}  // namespace quillon
