#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "recognition/ModelLayers.h"

namespace quillon {

// A character model's layers as XNNPACK operators, their weights packed for this machine's CPU
// (the convolutions and fully connected layers by our own kernel where the CPU has AVX2 and FMA):
// built for one thread at a time, from a chain that any number of them share. It runs on the
// calling thread alone (no pool of its own), so a batch's jobs are its only threads.
class XnnpackNetwork {
public:
    // Packs, once for every runner, the weights of the layers our own kernel runs on this CPU.
    static void packForOwnKernel(LayerChain& chain);
    // Nothing, and why, when XNNPACK does not run on this machine or refuses one of the layers.
    static std::unique_ptr<XnnpackNetwork> build(const LayerChain& chain, std::string& problem);
    ~XnnpackNetwork();
    XnnpackNetwork(const XnnpackNetwork&) = delete;
    XnnpackNetwork& operator=(const XnnpackNetwork&) = delete;

    // The scores of each image (32 x 32 values, row after row, one image after another), a
    // character's `scoresEach()` after another. Throws std::runtime_error when XNNPACK fails.
    std::vector<float> run(std::span<const float> images);
    std::size_t scoresEach() const { return scoresEach_; }

private:
    struct Step;
    XnnpackNetwork() = default;
    void runChunk(const float* images, std::size_t count, float* scores);
    void runOwnKernel(const Step& step, const float* in, std::size_t count, float* out);

    std::vector<Step> steps_;
    std::size_t scoresEach_ = 0;
    std::size_t largestValues_ = 0;   // a character's largest tensor, in values
    std::size_t unfoldedValues_ = 0;  // the most a convolution's unfolded inputs take
};

}  // namespace quillon
