/*
 * Loads a fully connected logistic network from two text files and runs it on a 32 x 32 feature
 * grid. The description is parsed and checked first, because its sizes decide how buildNetwork
 * lays out the weight matrices, which parseNetworkWeights then fills in storage order. loadNetwork
 * runs these steps in that order and turns a failure into words for the operator. classify relies
 * on the limits checked during parsing: it indexes weights and activations by layerSizes and
 * outputCount without testing them again.
 */
#include "recognition/NetworkFiles.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/WholeFile.h"

namespace quillon {

namespace {

// The white space of the "C" locale, which the standard conversions skip.
bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads numbers one after another as the standard formatted input conversions do: white space
// skipped, an optional sign, and for reals fraction and exponent. A value that cannot be read
// stops the reading.
class NumberReader {
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit NumberReader(std::string_view text) : text_(text) {}

    // Leaves `value` untouched on failure. std::from_chars takes a minus sign but no plus, so a
    // plus is stepped over here, and "+-5" is refused because it would otherwise read as -5.
    // Reading ends at the first character that does not fit: "12.5" gives 12, and the next read
    // starts at ".5".
    bool readInt(std::int32_t& value) {
        if (!start()) return false;
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        const bool plus = *begin == '+';
        if (plus) ++begin;
        if (plus && begin < end && *begin == '-') return fail();
        const auto [next, error] = std::from_chars(begin, end, value);
        if (error != std::errc()) return fail();
        pos_ = static_cast<std::size_t>(next - text_.data());
        return true;
    }

    bool readFloat(float& value) {
        if (!start()) return false;
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        const bool plus = *begin == '+';
        if (plus) ++begin;
        // std::from_chars also accepts "inf" and "nan", so a caller that needs a finite value must
        // test for it.
        auto [next, error] = std::from_chars(begin, end, value);
        if (error == std::errc::result_out_of_range) {
            // Out of range reads as the standard conversion rounds it: to infinity or zero.
            value = std::strtof(std::string(begin, next).c_str(), nullptr);
        } else if (error != std::errc() || (plus && *begin == '-')) {
            return fail();
        }
        pos_ = static_cast<std::size_t>(next - text_.data());
        return true;
    }

private:
    // Moves to the first character of the next number; the end of the text counts as a failure.
    // After true there is at least one character left, so the readers may look at *begin.
    bool start() {
        if (failed_) return false;
        while (pos_ < text_.size() && isWhiteSpace(text_[pos_])) ++pos_;
        return pos_ < text_.size() || fail();
    }
    // failed_ is never cleared, so later reads return false at once and cannot put a following
    // number into the wrong field.
    bool fail() {
        failed_ = true;
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// The strings must match the file names on disk letter for letter, "Devnagari" included.
const char* baseName(Script script) {
    switch (script) {
        case Script::Bangla:
            return "TrainingOnly32x32_Bangla";
        case Script::Devanagari:
            return "TrainingOnly32x32_Devnagari";
        default:
            return "TrainingOnly32x32_English";
    }
}

const char* suffix(FieldKind kind) {
    switch (kind) {
        case FieldKind::Letters:
            return "_Abh";
        case FieldKind::Alphanumeric:
            return "_Aln";
        default:
            return "_Num";
    }
}

}  // namespace

std::string networkName(Script script, FieldKind kind) { return std::string(baseName(script)) + suffix(kind); }

std::filesystem::path networkDescriptionPath(const std::filesystem::path& directory, Script script, FieldKind kind) {
    return directory / (networkName(script, kind) + "_v.dat");
}

std::filesystem::path networkWeightsPath(const std::filesystem::path& directory, Script script, FieldKind kind) {
    return directory / (networkName(script, kind) + "_w.dat");
}

bool parseNetworkDescription(std::string_view text, NetworkDescription& d, std::string& problem) {
    NumberReader in(text);
    // Reading stops at the first value that cannot be read; the rest stay 0.
    (void)(in.readInt(d.first) && in.readInt(d.outputCount) && in.readInt(d.inputCount) && in.readFloat(d.fourth) &&
           in.readFloat(d.fifth) && in.readInt(d.hiddenLayers) && in.readInt(d.seventh) && in.readFloat(d.inputDivisor));
    // Tested before it sizes layerSizes: -3 would turn into a huge unsigned size, and -2 would
    // leave no front() or back() for the checks below.
    if (d.hiddenLayers < 0 || d.hiddenLayers > kMaxHiddenLayers) {
        problem = "it has " + std::to_string(d.hiddenLayers) + " hidden layers; at most 2 are possible";
        return false;
    }
    // The input and output layers come on top of the hidden ones: one hidden layer gives three
    // sizes, such as 1024, 40, 10. A size that cannot be read stays 0 and is refused below.
    d.layerSizes.assign(static_cast<std::size_t>(d.hiddenLayers + 2), 0);
    for (std::int32_t& size : d.layerSizes) in.readInt(size);
    if (d.inputCount != kNetworkInputs || d.layerSizes.front() != kNetworkInputs) {
        problem = "its input layer must take the 1024 features";
        return false;
    }
    // This also bounds the memory buildNetwork asks for: at most 2048 x 2049 weights a matrix.
    for (std::int32_t size : d.layerSizes) {
        if (size < 1 || size > kMaxLayerSize) {
            problem = "a layer of " + std::to_string(size) + " units is outside 1 to " + std::to_string(kMaxLayerSize);
            return false;
        }
    }
    // The output layer may have more units than are used: with 12 units and a count of 10,
    // classify looks at the first 10. A count above the layer's size would make it read past the
    // activations.
    if (d.outputCount < 1 || d.outputCount > d.layerSizes.back() || d.outputCount > kMaxOutputs) {
        problem = "its output count " + std::to_string(d.outputCount) + " does not fit its output layer";
        return false;
    }
    // Every feature is divided by it: zero or a value that is not a number makes every input
    // infinite or not a number, and every answer the same.
    if (!std::isfinite(d.inputDivisor) || d.inputDivisor == 0.0f) {
        problem = "its input divisor (the eighth value) is " + std::to_string(d.inputDivisor) + "; it must be a number other than 0";
        return false;
    }
    return true;
}

// Sizes 1024, 40, 10 give two matrices, of 40 x 1025 = 41000 and 10 x 41 = 410 weights. All are 0
// until parseNetworkWeights has run, and every unit would answer 0.5.
Network buildNetwork(const NetworkDescription& description) {
    Network network{description, {}};
    const auto& sizes = description.layerSizes;
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        network.weights.emplace_back(static_cast<std::size_t>(sizes[i + 1]) * static_cast<std::size_t>(sizes[i] + 1), 0.0f);
    return network;
}

// The matrices' sizes alone decide how many numbers are taken. On failure the earlier weights are
// already overwritten, so the network must be dropped, as loadNetwork does.
bool parseNetworkWeights(std::string_view text, Network& network, std::string& problem) {
    NumberReader in(text);
    std::size_t needed = 0, read = 0;
    for (const std::vector<float>& matrix : network.weights) needed += matrix.size();
    for (std::vector<float>& matrix : network.weights) {
        for (float& weight : matrix) {
            // An unreadable value and the end of the text look the same here, since both stop the
            // reader; `read` counts the good values before it.
            if (!in.readFloat(weight)) {
                problem = "its weights end after " + std::to_string(read) + " of " + std::to_string(needed) + " values";
                return false;
            }
            // Catches "inf" and "nan" in the text as well as numbers too large for a float, such
            // as 1e99, which readFloat gives as infinity.
            if (!std::isfinite(weight)) {
                problem = "weight " + std::to_string(read + 1) + " is not a finite number";
                return false;
            }
            ++read;
        }
    }
    return true;
}

// On success `problem` is left as the caller passed it, so success shows in the result and not in
// an empty text.
std::optional<Network> loadNetwork(const std::filesystem::path& directory, Script script, FieldKind kind, std::string& problem) {
    const std::filesystem::path descriptionPath = networkDescriptionPath(directory, script, kind);
    const std::optional<std::string> descriptionText = readWholeFile(descriptionPath.string());
    if (!descriptionText) {
        problem = kCannotOpenNetworkFile;
        return std::nullopt;
    }
    NetworkDescription description;
    if (!parseNetworkDescription(*descriptionText, description, problem)) {
        problem = "The network file " + descriptionPath.string() + " cannot be used: " + problem;
        return std::nullopt;
    }
    const std::filesystem::path weightsPath = networkWeightsPath(directory, script, kind);
    const std::optional<std::string> weightText = readWholeFile(weightsPath.string());
    if (!weightText) {
        problem = kCannotOpenNetworkFile;
        return std::nullopt;
    }
    Network network = buildNetwork(description);
    if (!parseNetworkWeights(*weightText, network, problem)) {
        problem = "The network file " + weightsPath.string() + " cannot be used: " + problem;
        return std::nullopt;
    }
    return network;
}

Classification classify(const Network& network, const FeatureGrid& features) {
    const NetworkDescription& d = network.description;
    std::vector<float> activations(features.size());
    // Features are 0 or 1, so a divisor of 2 gives inputs of 0 and 0.5.
    for (std::size_t i = 0; i < features.size(); ++i) activations[i] = static_cast<float>(features[i]) / d.inputDivisor;

    for (std::size_t layer = 0; layer < network.weights.size(); ++layer) {
        const auto inputs = static_cast<std::size_t>(d.layerSizes[layer]);
        const auto units = static_cast<std::size_t>(d.layerSizes[layer + 1]);
        // The vector holds exactly `inputs` values here, so this adds one slot for the bias and
        // drops nothing.
        activations.resize(inputs + 1);
        activations[inputs] = 1.0f;  // the bias unit, added last
        std::vector<float> next(units);
        for (std::size_t j = 0; j < units; ++j) {
            // Row j starts after j rows of inputs + 1 weights: with 1024 inputs, unit 2 starts at
            // 2050.
            const float* w = network.weights[layer].data() + j * (inputs + 1);
            float net = 0.0f;
            for (std::size_t k = 0; k <= inputs; ++k) net += activations[k] * w[k];
            next[j] = static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(net))));
        }
        activations = std::move(next);
    }
    Classification best;
    // -1 lies below the logistic's range of 0 to 1, so the first output replaces it. It also marks
    // that there is no earlier best yet, which keeps the initial index 0 from being passed on as a
    // runner-up.
    best.confidence = -1.0f;
    best.runnerUpConfidence = -1.0f;
    for (int i = 0; i < d.outputCount; ++i) {
        const float value = activations[static_cast<std::size_t>(i)];
        // Strict comparisons keep the first of equal values: 0.2, 0.9, 0.9 gives output 1 as best
        // and output 2 as runner-up.
        if (value > best.confidence) {
            best.runnerUp = best.confidence >= 0.0f ? best.index : -1;
            best.runnerUpConfidence = best.confidence;
            best.confidence = value;
            best.index = i;
        } else if (value > best.runnerUpConfidence) {
            best.runnerUpConfidence = value;
            best.runnerUp = i;
        }
    }
    // With a single output the marker -1 is still in place and must not reach callers as a
    // confidence.
    if (best.runnerUp < 0) best.runnerUpConfidence = 0.0f;
    // The logistic outputs are each unit's own belief; as shares of their sum they weigh classes
    // against each other.
    const auto outputs = static_cast<std::size_t>(std::max(d.outputCount, 0));
    double sum = 0.0;
    for (std::size_t i = 0; i < outputs; ++i) sum += activations[i];
    best.probabilities.resize(outputs);
    // Outputs of 0.9 and 0.3 become 0.75 and 0.25. If every output has underflowed to 0, the
    // classes share equally instead of being divided by zero.
    for (std::size_t i = 0; i < outputs; ++i)
        best.probabilities[i] = sum > 0 ? static_cast<float>(activations[i] / sum) : 1.0f / static_cast<float>(outputs);
    return best;
}

}  // namespace quillon
