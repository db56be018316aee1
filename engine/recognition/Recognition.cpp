/*
 * Joins feature extraction to classification, either with a network held by the recogniser or with
 * one loaded for a single call, and turns a class index into the text shown for it.
 */
#include "recognition/Recognition.h"

namespace quillon {

std::optional<Classification> CharacterRecognizer::recognize(const Pixel* const* rows, std::int32_t width, std::int32_t height,
                                                             Notices& notices) const {
    const std::optional<FeatureGrid> features = extractFeatures(rows, width, height, notices);
    if (!features) return std::nullopt;
    return classify(network_, *features);
}

std::optional<Classification> recognizeCharacter(const Pixel* const* rows, std::int32_t width, std::int32_t height,
                                                 const std::filesystem::path& directory, Script script, FieldKind kind, Notices& notices) {
    // Features come first, so an image that yields none costs no file reading and adds no notice
    // about the network.
    const std::optional<FeatureGrid> features = extractFeatures(rows, width, height, notices);
    if (!features) return std::nullopt;
    std::string problem;
    const std::optional<Network> network = loadNetwork(directory, script, kind, problem);
    if (!network) {
        notices.push_back({problem, {}});
        return std::nullopt;
    }
    return classify(*network, *features);
}

// Letters 2 gives "C"; Alphanumeric 9 gives "9", 10 gives "A" and 12 gives "C". This relies on the
// letters following one another in the character set, as in ASCII.
std::string classLabel(FieldKind kind, int index) {
    switch (kind) {
        case FieldKind::Numerals:
            return std::to_string(index);
        case FieldKind::Letters:
            return std::string(1, static_cast<char>('A' + index));
        default:
            return index < 10 ? std::to_string(index) : std::string(1, static_cast<char>('A' + index - 10));
    }
}

}  // namespace quillon
