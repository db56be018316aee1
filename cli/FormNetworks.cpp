/*
 * Joins the region list with the image-name lines and gives each box field its kind, script and
 * recogniser. Recognisers are kept in a map by script and kind, and fields point into it: map
 * entries keep their addresses while others are added and when the whole map is moved. A field
 * that cannot be served stays in the list with its `problem`, so callers must test `recognizer`
 * before using it.
 */
#include "FormNetworks.h"

#include "common/WholeFile.h"
#include "extraction/FormDefinitions.h"
#include "platform/HeadlessPlatform.h"

namespace quillon::cli {

FieldKind fieldKindOfCode(std::int32_t code) {
    return code == 0 ? FieldKind::Numerals : code == 1 ? FieldKind::Letters : FieldKind::Alphanumeric;
}

Script scriptOfCode(std::int32_t code) { return code == 0 ? Script::English : code == 1 ? Script::Bangla : Script::Devnagari; }

FormNetworks FormNetworks::load(const std::filesystem::path& dataDir) {
    FormNetworks form;
    std::map<std::string, ImageNameEntry> entries;
    if (const auto names = readWholeFile((dataDir / kImageNameFile).string()))
        for (const ImageNameEntry& entry : readImageNames(*names)) entries.emplace(entry.name, entry);
    const auto regions = readWholeFile((dataDir / kRegionListFile).string());
    // Without a region list the form is simply empty, and no problem is recorded.
    if (!regions) return form;

    RegionListReader reader(*regions);
    std::string name;
    std::int32_t kind = 0;
    // Reading stops at the end or at the first record that does not give both values.
    while (!reader.atEnd() && reader.readRecord(name, kind) == 2) {
        if (kind == kLineRegion || kind == kLongLineRegion) continue;  // written, not recognised
        Field field;
        field.name = name;
        const auto entry = entries.find(name);
        if (entry == entries.end()) {
            field.problem = "the field has no line in " + std::string(kImageNameFile);
            form.fields_.push_back(field);
            continue;
        }
        field.kind = fieldKindOfCode(entry->second.first);
        field.script = scriptOfCode(entry->second.second);
        const auto key = std::make_pair(field.script, field.kind);
        auto loaded = form.recognizers_.find(key);
        // Two fields of the same script and kind share one recogniser. A failed load is not
        // stored, so the next such field tries again.
        if (loaded == form.recognizers_.end()) {
            HeadlessPlatform quiet;
            if (std::optional<Network> network = loadNetwork(dataDir, field.script, field.kind, quiet))
                loaded = form.recognizers_.emplace(key, CharacterRecognizer(std::move(*network))).first;
        }
        if (loaded != form.recognizers_.end())
            field.recognizer = &loaded->second;
        else
            field.problem = "the network " + networkName(field.script, field.kind) + " cannot be read from " + dataDir.string();
        form.fields_.push_back(field);
    }
    return form;
}

// Gives the first field of that name, or null. The pointer is good only as long as this object's
// list.
const FormNetworks::Field* FormNetworks::find(const std::string& name) const {
    for (const Field& field : fields_)
        if (field.name == name) return &field;
    return nullptr;
}

}  // namespace quillon::cli
