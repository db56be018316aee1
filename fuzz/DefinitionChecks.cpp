/*
 * Runs arbitrary bytes through the readers of the definition files and checks rules that must hold
 * for whatever they return. An empty result means the rules held, otherwise the text names the
 * broken one. Refusing malformed bytes is a pass.
 */
#include <vector>

#include "FuzzChecks.h"
#include "extraction/DefinitionFormats.h"

namespace quillon {

std::string checkTypeList(std::string_view bytes) {
    const bool accepted = typeListAccepts(bytes, kFormType);
    if (accepted && bytes.find_first_of("0240") == std::string_view::npos) return "accepted a list without any character of the form type";
    return {};
}

std::string checkRegionList(std::string_view bytes) {
    RegionListReader reader{std::string(bytes)};
    std::string name;
    std::int32_t kind = 0;
    std::size_t records = 0;
    while (!reader.atEnd()) {
        if (reader.readRecord(name, kind) == 0 && records == 0) break;
        // Every read either consumes a word or reaches the end, so the records are bounded.
        if (++records > bytes.size() + 2) return "more records than the bytes can hold";
        if (name.find_first_of(" \t\n\r\v\f") != std::string::npos) return "a name holds white space";
        // The result is dropped on purpose: the call only has to cope with whatever name the bytes
        // gave.
        fieldNameProblem(name);
    }
    return {};
}

std::string checkBoxFile(std::string_view bytes) {
    BoxFileReader reader{std::string(bytes)};
    std::int32_t count = 0;
    std::vector<BoxRecord> boxes;
    std::size_t boxesRead = 0;
    while (reader.readCount(count)) {
        if (reader.readBoxes(count, boxes)) boxesRead += boxes.size();
        // Counts each box as at least 16 bytes of input: 40 bytes allow two boxes (32), and a
        // third (48) is reported.
        if (boxesRead * 16 > bytes.size()) return "more boxes than the bytes can hold";
    }
    return {};
}

std::string checkImageNames(std::string_view bytes) {
    // Having no first word is allowed; returning one that is empty is not.
    if (const auto word = firstWord(bytes); word && word->empty()) return "an empty first word";
    for (const ImageNameEntry& entry : readImageNames(bytes))
        if (entry.name.empty()) return "an entry without a name";
    return {};
}

std::string checkLineRegions(std::string_view bytes) {
    LineRegionDefinitions regions;
    std::string problem;
    if (!parseLineRegions(bytes, regions, problem)) return problem.empty() ? "refused without saying why" : "";
    // Both sides must be strictly positive: x from 10 to 10 is empty, 10 to 11 is not.
    for (const auto& points : {regions.line, regions.longLine})
        if (points && (points->bottomRight.x <= points->topLeft.x || points->bottomRight.y <= points->topLeft.y))
            return "an empty region was accepted";
    return {};
}

}  // namespace quillon
