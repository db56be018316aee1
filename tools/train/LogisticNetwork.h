#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "recognition/WaveletFeatures.h"

namespace quillon::train {

// A fully connected network of logistic units, trained by stochastic gradient descent with
// momentum on the cross-entropy of its outputs. Its forward pass is the recogniser's: single
// precision sums with the bias last, the logistic in double.
class LogisticNetwork {
public:
    // layerSizes: 1024 inputs, at most two hidden layers, the outputs.
    LogisticNetwork(std::vector<int> layerSizes, std::mt19937& random);

    // One step towards `label` for one feature grid.
    // One step towards `label`; gives the class the network chose before the step.
    int train(const FeatureGrid& features, int label, float learningRate, float momentum);
    int classify(const FeatureGrid& features);

    // Writes NAME_v.dat and NAME_w.dat: the description, then the weights and the last changes.
    void write(const std::filesystem::path& directory, const std::string& name, int epochs, float learningRate, float momentum,
               unsigned seed) const;

private:
    void forward(const FeatureGrid& features);
    int strongestOutput() const;

    std::vector<int> sizes_;
    std::vector<std::vector<float>> weights_;  // per transition: units x (inputs + 1), bias last
    std::vector<std::vector<float>> changes_;  // the last change of every weight
    std::vector<std::vector<float>> activations_;
    std::vector<std::vector<float>> deltas_;
};

}  // namespace quillon::train
