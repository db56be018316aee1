#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FormNetworks.h"

namespace quillon::cli {

struct CharacterReading {
    std::string character;  // as the browser shows it
    float confidence = 0.0f;
    bool lowConfidence = false;
};

struct FieldReading {
    std::string name;
    std::vector<CharacterReading> characters;  // one a saved box, in box order
    std::string text() const;
};

// One page read as the form reader reads it: opened, extracted, every field image recognised.
struct PageReading {
    std::string file;
    std::string formType;
    std::int32_t markX = 0, markY = 0, armH = 0, armV = 0;
    std::vector<FieldReading> fields;   // the form's box fields, in the order of the region list
    std::vector<std::string> messages;  // what the form reader would have shown
    std::optional<std::string> error;   // why the page could not be read
};

struct ReadSettings {
    std::filesystem::path dataDir;
    bool deskew = false;
    float minConfidence = 0.0f;
};

// Reads `page` with the form's definition files and networks, writing its field images into
// `imageDir` (which must exist). Safe to run for several pages at once, each with its own folder.
PageReading readFormPage(const std::string& page, const ReadSettings& settings, const FormNetworks& networks,
                         const std::filesystem::path& imageDir);

}  // namespace quillon::cli
