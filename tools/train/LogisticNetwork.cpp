/*
 * Keeps for each layer a vector of outputs, for each pair of neighbouring layers a matrix of
 * weights, and trains or queries them one feature grid at a time. Both train and classify begin
 * with forward, which leaves every layer's outputs in activations_ for strongestOutput and the
 * backward pass to read. Even classify overwrites that shared state, so one object cannot serve
 * two threads at once.
 */
#include "LogisticNetwork.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quillon::train {

LogisticNetwork::LogisticNetwork(std::vector<int> layerSizes, std::mt19937& random) : sizes_(std::move(layerSizes)) {
    for (std::size_t i = 0; i + 1 < sizes_.size(); ++i) {
        const auto inputs = static_cast<std::size_t>(sizes_[i]);
        const auto units = static_cast<std::size_t>(sizes_[i + 1]);
        // Keeps a unit's first sums small, where the logistic is steep: 1024 inputs give weights
        // between -1/32 and 1/32.
        const float reach = 1.0f / std::sqrt(static_cast<float>(inputs));
        std::uniform_real_distribution<float> initial(-reach, reach);
        std::vector<float> w(units * (inputs + 1));
        for (float& v : w) v = initial(random);
        weights_.push_back(std::move(w));
        changes_.emplace_back(units * (inputs + 1), 0.0f);
    }
    for (int size : sizes_) {
        // The extra slot stays 1: it is the input that the bias weight multiplies, and forward
        // writes only the units before it. Deltas need no such slot, as no error flows back into a
        // constant.
        activations_.emplace_back(static_cast<std::size_t>(size) + 1, 1.0f);
        deltas_.emplace_back(static_cast<std::size_t>(size), 0.0f);
    }
}

void LogisticNetwork::forward(const FeatureGrid& features) {
    // The grid must have sizes_.front() values; one more would overwrite the bias input.
    for (std::size_t k = 0; k < features.size(); ++k) activations_[0][k] = static_cast<float>(features[k]);
    for (std::size_t layer = 0; layer < weights_.size(); ++layer) {
        const auto inputs = static_cast<std::size_t>(sizes_[layer]);
        const std::vector<float>& in = activations_[layer];
        std::vector<float>& out = activations_[layer + 1];
        for (std::size_t j = 0; j < static_cast<std::size_t>(sizes_[layer + 1]); ++j) {
            const float* w = weights_[layer].data() + j * (inputs + 1);
            float net = 0.0f;
            // Features are mostly 0: skipping their terms leaves every sum bit-identical, and fast.
            for (std::size_t k = 0; k <= inputs; ++k)
                if (in[k] != 0.0f) net += in[k] * w[k];
            out[j] = static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(net))));
        }
    }
}

int LogisticNetwork::classify(const FeatureGrid& features) {
    forward(features);
    return strongestOutput();
}

int LogisticNetwork::strongestOutput() const {
    const std::vector<float>& out = activations_.back();
    int best = 0;
    // Only a strictly larger output takes over, so a tie goes to the lower class.
    for (int j = 1; j < sizes_.back(); ++j)
        if (out[static_cast<std::size_t>(j)] > out[static_cast<std::size_t>(best)]) best = j;
    return best;
}

int LogisticNetwork::train(const FeatureGrid& features, int label, float learningRate, float momentum) {
    forward(features);
    const int answer = strongestOutput();
    const std::size_t last = sizes_.size() - 1;
    // Cross-entropy on logistic outputs: the output error is simply target - output.
    for (std::size_t j = 0; j < static_cast<std::size_t>(sizes_[last]); ++j)
        deltas_[last][j] = (static_cast<int>(j) == label ? 1.0f : 0.0f) - activations_[last][j];
    // Each layer's errors come from the layer above, through the weights forward used, so no
    // weight may change until all deltas are known. Without a hidden layer, last is 1 and the loop
    // does not run.
    for (std::size_t layer = last - 1; layer >= 1; --layer) {
        const auto units = static_cast<std::size_t>(sizes_[layer]);
        const auto above = static_cast<std::size_t>(sizes_[layer + 1]);
        for (std::size_t k = 0; k < units; ++k) {
            float sum = 0.0f;
            for (std::size_t j = 0; j < above; ++j) sum += deltas_[layer + 1][j] * weights_[layer][j * (units + 1) + k];
            const float a = activations_[layer][k];
            // a * (1 - a) is the logistic's slope at output a: 0.25 at 0.5, almost 0 near either
            // end.
            deltas_[layer][k] = sum * a * (1.0f - a);
        }
    }
    for (std::size_t layer = 0; layer < weights_.size(); ++layer) {
        const auto inputs = static_cast<std::size_t>(sizes_[layer]);
        const std::vector<float>& in = activations_[layer];
        for (std::size_t j = 0; j < static_cast<std::size_t>(sizes_[layer + 1]); ++j) {
            const float step = learningRate * deltas_[layer + 1][j];
            float* w = weights_[layer].data() + j * (inputs + 1);
            float* change = changes_[layer].data() + j * (inputs + 1);
            for (std::size_t k = 0; k <= inputs; ++k) {
                // A weight moves on even when its input is 0: at momentum 0.5 a last change of 0.2
                // still adds 0.1, then 0.05.
                change[k] = step * in[k] + momentum * change[k];
                w[k] += change[k];
            }
        }
    }
    return answer;
}

void LogisticNetwork::write(const std::filesystem::path& directory, const std::string& name, int epochs, float learningRate, float momentum,
                            unsigned seed) const {
    std::ofstream description(directory / (name + "_v.dat"));
    // Values 1, 4, 5 and 7 record the training: epochs, learning rate, momentum and seed.
    description << epochs << " " << sizes_.back() << " " << sizes_.front() << " " << learningRate << " " << momentum << " "
                << sizes_.size() - 2 << " " << seed << " 1.0\n";
    for (int size : sizes_) description << size << " ";
    description << "\n";
    std::ofstream weights(directory / (name + "_w.dat"));
    char number[32];
    // All weight matrices come first, then the changes in the same shapes. The line breaks after
    // ten numbers do not mark the units' rows.
    for (const auto* block : {&weights_, &changes_}) {
        for (const std::vector<float>& matrix : *block) {
            for (std::size_t i = 0; i < matrix.size(); ++i) {
                // Nine significant digits are enough to read back the exact float.
                std::snprintf(number, sizeof number, "%.9g", static_cast<double>(matrix[i]));
                weights << number << (i % 10 == 9 ? '\n' : ' ');
            }
            weights << "\n";
        }
    }
    if (!description || !weights) throw std::runtime_error("cannot write the network files in " + directory.string());
}

}  // namespace quillon::train
