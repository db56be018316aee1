#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/WaveletFeatures.h"

namespace quillon {

// Scripts and field kinds, numbered as the layout dialog numbers them.
enum class Script { English = 0, Bangla = 1, Devanagari = 2 };
enum class FieldKind { Numerals = 0, Letters = 1, Alphanumeric = 2 };

// "TrainingOnly32x32_English_Num" and the like; the files add "_v.dat" and "_w.dat".
std::string networkName(Script script, FieldKind kind);
std::filesystem::path networkDescriptionPath(const std::filesystem::path& directory, Script script, FieldKind kind);
std::filesystem::path networkWeightsPath(const std::filesystem::path& directory, Script script, FieldKind kind);

constexpr int kNetworkInputs = kFeatureSide * kFeatureSide;
constexpr int kMaxOutputs = 75;
constexpr int kMaxHiddenLayers = 2;
constexpr int kMaxLayerSize = 2048;

// The network description file: eight values, then the layer sizes (input, hidden, output).
struct NetworkDescription {
    std::int32_t first = 0;  // values 1, 4, 5 and 7 belong to the training that made the network
    std::int32_t outputCount = 0;
    std::int32_t inputCount = 0;
    float fourth = 0.0f;
    float fifth = 0.0f;
    std::int32_t hiddenLayers = 0;
    std::int32_t seventh = 0;
    float inputDivisor = 0.0f;
    std::vector<std::int32_t> layerSizes;
};

// Reads a description as the standard formatted input would; a value it cannot read, and all after
// it, stay 0. False, with `problem`, when the description breaks the limits recognition needs.
bool parseNetworkDescription(std::string_view text, NetworkDescription& description, std::string& problem);

// A network ready to classify: per layer transition i, layerSizes[i+1] rows of layerSizes[i] + 1
// weights (the bias weight last).
struct Network {
    NetworkDescription description;
    std::vector<std::vector<float>> weights;
};

// Fills the weights (the first block of the file) of a network laid out by its description; the
// file's second block, the last weight changes of training, is not needed. False, with `problem`
// saying why, when the first block ends early or holds a value that is not a finite number: a
// network with missing or infinite weights would decide on garbage.
bool parseNetworkWeights(std::string_view text, Network& network, std::string& problem);
Network buildNetwork(const NetworkDescription& description);

// What the operator is told of a network file that cannot be read.
constexpr const char* kCannotOpenNetworkFile = "\n Cannot open data file ";

// Reads both files of a network; on failure gives no network, and `problem` holds what the operator
// is told: kCannotOpenNetworkFile for a file that cannot be read, or what is wrong with it.
std::optional<Network> loadNetwork(const std::filesystem::path& directory, Script script, FieldKind kind, std::string& problem);

struct Classification {
    int index = 0;            // the first output of the greatest value
    float confidence = 0.0f;  // that output's value
    int runnerUp = -1;        // the first output of the next greatest value; -1 with one output
    float runnerUpConfidence = 0.0f;
    std::vector<float> probabilities;  // of every class, summing to 1: what a field's context chooses from
};

// Logistic units throughout, single-precision sums in file order, the logistic in double.
Classification classify(const Network& network, const FeatureGrid& features);

}  // namespace quillon
