#pragma once

#include <cstddef>
#include <vector>

namespace quillon {

// A layer's weights as the matrix product below reads them: panels of 16 output channels, each
// holding its 16 weights for every input in turn (zero beyond the last channel), and the bias.
struct PackedWeights {
    std::size_t inputs = 0, outputs = 0;
    std::vector<float> panels;
    std::vector<float> bias;  // padded to whole panels
};

// Packs weights given as [output][input], with a bias an output (or none: zero).
PackedWeights packWeights(const std::vector<float>& weights, const std::vector<float>& bias, std::size_t inputs, std::size_t outputs);

// out[row][o] = bias[o] + sum over i of a[row][i] * weight[o][i], clamped at 0 when `relu`: `rows`
// rows of `weights.inputs` values in, of `weights.outputs` out. Only where cpuHasAvx2AndFma() (common/CpuFeatures.h).
void packedProduct(const float* a, std::size_t rows, const PackedWeights& weights, bool relu, float* out);

}  // namespace quillon
