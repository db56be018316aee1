/*
 * Binds box fields to the recognisers that read them and shares what is loaded between fields.
 * load turns the two numbers of a field's image-name line into a kind and a script, reads the
 * convolutional models these call for in one batch, then passes the fields one by one to addField.
 * addField looks its model or network up by script and kind, reads it when the map lacks it, and
 * stores plain pointers in the field. The maps own what those pointers reach, so fields and maps
 * must live and move together.
 */
#include "form/FormNetworks.h"

#include <algorithm>

#include "extraction/DefinitionFormats.h"

namespace quillon {

FieldKind fieldKindOfCode(std::int32_t code) {
    return code == 0 ? FieldKind::Numerals : code == 1 ? FieldKind::Letters : FieldKind::Alphanumeric;
}

Script scriptOfCode(std::int32_t code) { return code == 0 ? Script::English : code == 1 ? Script::Bangla : Script::Devanagari; }

FormNetworks FormNetworks::load(const std::vector<std::string>& boxFields, const std::optional<std::string>& imageNameFile,
                                const std::filesystem::path& imageNamePath, const std::filesystem::path& networksDir,
                                RecognizerChoice recognizer) {
    FormNetworks form;
    // Stays empty without an image-name file, and then every field gets the "has no line" problem
    // below. Of two lines with the same name the first counts, since emplace leaves an existing
    // entry alone.
    std::map<std::string, ImageNameEntry> entries;
    if (imageNameFile)
        for (const ImageNameEntry& entry : readImageNames(*imageNameFile)) entries.emplace(entry.name, entry);
    if (recognizer == RecognizerChoice::Convolutional) {
        // Every model the fields need, read side by side before the fields take them.
        std::vector<std::pair<Script, FieldKind>> keys;
        // Grows in step with keys: loaded[i] is taken below as the answer to files[i], and so as
        // the model of keys[i].
        std::vector<std::pair<std::filesystem::path, int>> files;
        for (const std::string& name : boxFields) {
            const auto entry = entries.find(name);
            if (entry == entries.end()) continue;
            const std::pair key{scriptOfCode(entry->second.second), fieldKindOfCode(entry->second.first)};
            // Ten fields of English letters ask for one file, not ten.
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
            keys.push_back(key);
            files.emplace_back(networksDir / ConvolutionalModel::fileName(key.first, key.second), classCount(key.second));
        }
        std::vector<ConvolutionalModel::Loaded> loaded = ConvolutionalModel::loadAll(files);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // A model that failed goes in as a null pointer, so that addField finds the key and
            // does not try the file again.
            form.models_.emplace(keys[i], std::move(loaded[i].model));
            if (!loaded[i].problem.empty())
                form.modelProblems_.emplace(keys[i], ModelProblem{std::move(loaded[i].problem), loaded[i].invalid});
        }
    }
    for (const std::string& name : boxFields) {
        const auto entry = entries.find(name);
        if (entry == entries.end()) {
            // The field keeps its place in the order of boxFields, with neither recogniser nor
            // model, so usable() is false for it.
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

// The returned reference points into fields_ and holds until the next field is added, which may
// move the vector's elements. Names are not checked for duplicates here.
const FormNetworks::Field& FormNetworks::addField(std::string name, FieldKind kind, Script script, const std::filesystem::path& networksDir,
                                                  RecognizerChoice recognizer) {
    Field& field = fields_.emplace_back();
    field.name = std::move(name);
    field.kind = kind;
    field.script = script;
    const auto key = std::make_pair(script, kind);
    if (recognizer == RecognizerChoice::Convolutional) {
        field.convolutional = true;
        auto model = models_.find(key);
        if (model == models_.end()) {
            // Reached when load has not read the model ahead, as for a field added directly.
            std::vector<ConvolutionalModel::Loaded> loaded =
                ConvolutionalModel::loadAll({{networksDir / ConvolutionalModel::fileName(script, kind), classCount(kind)}});
            model = models_.emplace(key, std::move(loaded.front().model)).first;
            if (!model->second) field.problem = std::move(loaded.front().problem), field.modelInvalid = loaded.front().invalid;
        } else if (const auto problem = modelProblems_.find(key); problem != modelProblems_.end()) {
            // told once, with the first field that needs the model
            field.problem = std::move(problem->second.text);
            field.modelInvalid = problem->second.invalid;
            modelProblems_.erase(problem);
        }
        field.model = model->second.get();
        // Later fields of a model that failed get this general text, as the first one took the
        // loader's own; their modelInvalid stays false.
        if (!field.model && field.problem.empty())
            field.problem = "the model " + ConvolutionalModel::fileName(script, kind) + " cannot be read from " + networksDir.string();
        // Without them the model's confidence stands alone.
        std::string ignored;
        if (field.model) field.secondOpinion = waveletNetwork(script, kind, networksDir, ignored);
        const std::vector<FieldKind> others =
            kind == FieldKind::Alphanumeric ? std::vector{FieldKind::Letters, FieldKind::Numerals} : std::vector{FieldKind::Alphanumeric};
        // Readings are compared with a sibling's, so without a model of its own the field needs
        // none.
        if (field.model)
            for (const FieldKind other : others)
                if (const ConvolutionalModel* sibling = siblingModel(script, other, networksDir))
                    field.siblings.emplace_back(other, sibling);
        return field;
    }
    std::string problem;
    field.recognizer = waveletNetwork(script, kind, networksDir, problem);
    // A file that could not be opened is told by network name and directory; the text of any other
    // failure stands as it is.
    if (!field.recognizer)
        field.problem = problem == kCannotOpenNetworkFile
                            ? "the network " + networkName(script, kind) + " cannot be read from " + networksDir.string()
                            : problem;
    return field;
}

// Looks among the fields' own models first. After load's read-ahead these are complete, so a
// sibling that is also a field's model is shared. A null entry in either map is returned as it is,
// without another read.
const ConvolutionalModel* FormNetworks::siblingModel(Script script, FieldKind kind, const std::filesystem::path& networksDir) {
    const auto key = std::make_pair(script, kind);
    if (const auto own = models_.find(key); own != models_.end()) return own->second.get();
    auto sibling = siblings_.find(key);
    if (sibling == siblings_.end()) {
        std::string ignored;
        sibling =
            siblings_
                .emplace(key, ConvolutionalModel::load(networksDir / ConvolutionalModel::fileName(script, kind), classCount(kind), ignored))
                .first;
    }
    return sibling->second.get();
}

// A failure is not remembered: the next call tries the file again and fills `problem` anew, so
// each field gets its own reason. Success leaves `problem` untouched. The returned pointer
// survives later insertions, because a std::map does not move its nodes.
const CharacterRecognizer* FormNetworks::waveletNetwork(Script script, FieldKind kind, const std::filesystem::path& networksDir,
                                                        std::string& problem) {
    const auto key = std::make_pair(script, kind);
    auto loaded = recognizers_.find(key);
    if (loaded == recognizers_.end()) {
        std::optional<Network> network = loadNetwork(networksDir, script, kind, problem);
        if (!network) return nullptr;
        loaded = recognizers_.emplace(key, CharacterRecognizer(std::move(*network))).first;
    }
    return &loaded->second;
}

// Null both when no field uses the pair and when its file could not be read.
const ConvolutionalModel* FormNetworks::model(Script script, FieldKind kind) const {
    const auto found = models_.find({script, kind});
    return found == models_.end() ? nullptr : found->second.get();
}

// Gives the first field of that name; the pointer, too, holds only until another field is added.
const FormNetworks::Field* FormNetworks::find(const std::string& name) const {
    for (const Field& field : fields_)
        if (field.name == name) return &field;
    return nullptr;
}

}  // namespace quillon
