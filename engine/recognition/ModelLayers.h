#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace onnx {
class ModelProto;
}

namespace quillon {

struct PackedWeights;

// One layer of a character model as a runtime of pixels in channel-last order (NHWC) runs it: the
// ONNX graph's operators folded into the few kinds such a runtime builds.
struct ModelLayer {
    enum class Kind {
        Convolution,  // also a batch norm on its own: a 1 x 1 convolution of a channel each
        MaxPool,
        AveragePool,  // padding never counted in the mean
        GlobalAveragePool,
        FullyConnected,  // over the channel-last values of the layer before
        Relu,            // on its own, where no layer before can clamp its output
        Softmax,
    };
    Kind kind = Kind::Convolution;
    std::uint32_t kernelHeight = 1, kernelWidth = 1, strideHeight = 1, strideWidth = 1;
    std::uint32_t dilationHeight = 1, dilationWidth = 1;
    std::uint32_t padTop = 0, padLeft = 0, padBottom = 0, padRight = 0;
    std::uint32_t groups = 1;
    std::size_t inputChannels = 0;  // of the whole layer, across its groups
    std::size_t outputChannels = 0;
    std::size_t inputHeight = 1, inputWidth = 1, outputHeight = 1, outputWidth = 1;
    // A convolution's as [out][kernel row][kernel column][input channel of its group]; a fully
    // connected layer's as [out][input, channel-last]. Nothing for the other kinds.
    std::vector<float> weights;
    std::vector<float> bias;  // one an output channel, or nothing for none
    bool relu = false;        // the output clamped at 0 (a ReLU folded into the layer)
    // The weights and bias as our own kernel reads them, shared by every thread's runner, where
    // that kernel runs the layer (`weights` and `bias` are then emptied).
    std::shared_ptr<const PackedWeights> packed;
};

// A character model's layers in order, from the 1 x 32 x 32 image to its scores, with what one
// character costs.
struct LayerChain {
    std::vector<ModelLayer> layers;
    std::size_t scores = 0;         // a character's, as the last layer gives them
    std::int64_t multiplyAdds = 0;  // a character's, through convolutions and fully connected layers
    std::int64_t workingBytes = 0;  // every value a character's layers write
};

// The layers of a model the validator passed, or, when its graph is not a chain of operators
// these kinds express (a branch, a reshape other than a flattening, an operator's mode not folded
// here), nothing and why in `unsupported`: such a model is run by OpenCV's DNN module alone.
std::optional<LayerChain> layerChainOf(const onnx::ModelProto& model, std::string& unsupported);

}  // namespace quillon
