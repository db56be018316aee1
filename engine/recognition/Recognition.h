#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "recognition/NetworkFiles.h"

namespace quillon {

// Recognises the character of a field image with the network of a script and field kind, read
// afresh from its files in `directory`. No result for an image without ink or a network that
// cannot be read; `notices` then says why.
std::optional<Classification> recognizeCharacter(const Pixel* const* rows, std::int32_t width, std::int32_t height,
                                                 const std::filesystem::path& directory, Script script, FieldKind kind, Notices& notices);

// A network read once, for recognising many images; gives exactly what recognizeCharacter gives.
class CharacterRecognizer {
public:
    explicit CharacterRecognizer(Network network) : network_(std::move(network)) {}

    std::optional<Classification> recognize(const Pixel* const* rows, std::int32_t width, std::int32_t height, Notices& notices) const;
    const Network& network() const { return network_; }

private:
    Network network_;
};

// How the browser shows a class: numerals as the index, letters as 'A' + index, alphanumerics as
// 0-9 then A-Z.
std::string classLabel(FieldKind kind, int index);

}  // namespace quillon
