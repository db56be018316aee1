#include "recognition/XnnpackNetwork.h"

#include <xnnpack.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "recognition/ConvolutionInput.h"

namespace quillon {

struct XnnpackNetwork::Step {
    ModelLayer::Kind kind;
    std::size_t inputHeight, inputWidth, outputValues;  // outputValues: a character's
    std::unique_ptr<xnn_operator, decltype(&xnn_delete_operator)> op{nullptr, &xnn_delete_operator};
};

namespace {

// A page's boxes of one model come in one call; they are run this many at a time, which keeps the
// working values of the shipped models at 2 MB a thread whatever the batch (16 images of 32 x 32
// pixels are rows enough for the kernels to run at their full speed).
constexpr std::size_t kCharactersAtOnce = 16;

// XNNPACK may read this far past the end of a tensor it reads.
constexpr std::size_t kExtraFloats = (XNN_EXTRA_BYTES + sizeof(float) - 1) / sizeof(float);

bool xnnpackRuns() {
    static std::once_flag once;
    static bool runs = false;
    std::call_once(once, [] { runs = xnn_initialize(nullptr) == xnn_status_success; });
    return runs;
}

const char* layerName(ModelLayer::Kind kind) {
    switch (kind) {
    case ModelLayer::Kind::Convolution: return "convolution";
    case ModelLayer::Kind::MaxPool: return "max pooling";
    case ModelLayer::Kind::AveragePool: return "average pooling";
    case ModelLayer::Kind::GlobalAveragePool: return "global average pooling";
    case ModelLayer::Kind::FullyConnected: return "fully connected layer";
    case ModelLayer::Kind::Relu: return "ReLU";
    case ModelLayer::Kind::Softmax: return "softmax";
    }
    return "layer";
}

xnn_status create(const ModelLayer& layer, xnn_operator_t& op) {
    const float least = layer.relu ? 0.0f : -std::numeric_limits<float>::infinity();
    const float most = std::numeric_limits<float>::infinity();
    const std::size_t in = layer.inputChannels, out = layer.outputChannels;
    switch (layer.kind) {
    case ModelLayer::Kind::Convolution: {
        // XNNPACK reads a bias for every output channel
        const std::vector<float> bias = layer.bias.empty() ? std::vector<float>(out, 0.0f) : layer.bias;
        return xnn_create_convolution2d_nhwc_f32(layer.padTop, layer.padRight, layer.padBottom, layer.padLeft, layer.kernelHeight,
                                                 layer.kernelWidth, layer.strideHeight, layer.strideWidth, layer.dilationHeight,
                                                 layer.dilationWidth, layer.groups, in / layer.groups, out / layer.groups, in, out,
                                                 layer.weights.data(), bias.data(), least, most, 0, &op);
    }
    case ModelLayer::Kind::MaxPool:
        return xnn_create_max_pooling2d_nhwc_f32(layer.padTop, layer.padRight, layer.padBottom, layer.padLeft, layer.kernelHeight,
                                                 layer.kernelWidth, layer.strideHeight, layer.strideWidth, layer.dilationHeight,
                                                 layer.dilationWidth, in, in, in, least, most, 0, &op);
    case ModelLayer::Kind::AveragePool:
        return xnn_create_average_pooling2d_nhwc_f32(layer.padTop, layer.padRight, layer.padBottom, layer.padLeft, layer.kernelHeight,
                                                     layer.kernelWidth, layer.strideHeight, layer.strideWidth, in, in, in, least, most, 0,
                                                     &op);
    case ModelLayer::Kind::GlobalAveragePool: return xnn_create_global_average_pooling_nwc_f32(in, in, in, least, most, 0, &op);
    case ModelLayer::Kind::FullyConnected: {
        const std::vector<float> bias = layer.bias.empty() ? std::vector<float>(out, 0.0f) : layer.bias;
        return xnn_create_fully_connected_nc_f32(in, out, in, out, layer.weights.data(), bias.data(), least, most, 0, &op);
    }
    case ModelLayer::Kind::Relu: return xnn_create_clamp_nc_f32(in, in, in, 0.0f, most, 0, &op);
    case ModelLayer::Kind::Softmax: return xnn_create_softmax_nc_f32(in, in, in, 0, &op);
    }
    return xnn_status_unsupported_parameter;
}

}  // namespace

std::unique_ptr<XnnpackNetwork> XnnpackNetwork::build(const LayerChain& chain, std::string& problem) {
    if (!xnnpackRuns()) {
        problem = "XNNPACK does not run on this machine's CPU";
        return nullptr;
    }
    std::unique_ptr<XnnpackNetwork> network(new XnnpackNetwork);
    network->largestValues_ = kConvolutionSide * kConvolutionSide;
    for (const ModelLayer& layer : chain.layers) {
        Step step{layer.kind, layer.inputHeight, layer.inputWidth, layer.outputChannels * layer.outputHeight * layer.outputWidth};
        xnn_operator_t op = nullptr;
        if (create(layer, op) != xnn_status_success) {
            problem = std::string("XNNPACK cannot build the model's ") + layerName(layer.kind);
            return nullptr;
        }
        step.op.reset(op);
        network->largestValues_ = std::max(network->largestValues_, step.outputValues);
        network->steps_.push_back(std::move(step));
    }
    network->scoresEach_ = chain.scores;
    return network;
}

XnnpackNetwork::~XnnpackNetwork() = default;

std::vector<float> XnnpackNetwork::run(std::span<const float> images) {
    constexpr std::size_t kImage = kConvolutionSide * kConvolutionSide;
    const std::size_t count = images.size() / kImage;
    std::vector<float> scores(count * scoresEach_);
    for (std::size_t first = 0; first < count; first += kCharactersAtOnce) {
        const std::size_t chunk = std::min(kCharactersAtOnce, count - first);
        runChunk(images.data() + first * kImage, chunk, scores.data() + first * scoresEach_);
    }
    return scores;
}

void XnnpackNetwork::runChunk(const float* images, std::size_t count, float* scores) {
    const std::size_t size = count * largestValues_ + kExtraFloats;
    for (std::vector<float>& buffer : buffers_)
        if (buffer.size() < size) buffer.resize(size);
    constexpr std::size_t kImage = kConvolutionSide * kConvolutionSide;
    std::copy(images, images + count * kImage, buffers_[0].begin());
    std::size_t current = 0;
    for (Step& step : steps_) {
        const float* in = buffers_[current].data();
        float* out = buffers_[1 - current].data();
        xnn_operator_t op = step.op.get();
        xnn_status status = xnn_status_success;
        switch (step.kind) {
        case ModelLayer::Kind::Convolution:
            status = xnn_setup_convolution2d_nhwc_f32(op, count, step.inputHeight, step.inputWidth, in, out, nullptr);
            break;
        case ModelLayer::Kind::MaxPool:
            status = xnn_setup_max_pooling2d_nhwc_f32(op, count, step.inputHeight, step.inputWidth, in, out, nullptr);
            break;
        case ModelLayer::Kind::AveragePool:
            status = xnn_setup_average_pooling2d_nhwc_f32(op, count, step.inputHeight, step.inputWidth, in, out, nullptr);
            break;
        case ModelLayer::Kind::GlobalAveragePool:
            status = xnn_setup_global_average_pooling_nwc_f32(op, count, step.inputHeight * step.inputWidth, in, out, nullptr);
            break;
        case ModelLayer::Kind::FullyConnected: status = xnn_setup_fully_connected_nc_f32(op, count, in, out, nullptr); break;
        case ModelLayer::Kind::Relu:
            status = xnn_setup_clamp_nc_f32(op, count * step.inputHeight * step.inputWidth, in, out, nullptr);
            break;
        case ModelLayer::Kind::Softmax: status = xnn_setup_softmax_nc_f32(op, count, in, out, nullptr); break;
        }
        if (status != xnn_status_success || xnn_run_operator(op, nullptr) != xnn_status_success)
            throw std::runtime_error(std::string("XNNPACK failed to run the model's ") + layerName(step.kind));
        current = 1 - current;
    }
    std::copy(buffers_[current].begin(), buffers_[current].begin() + static_cast<std::ptrdiff_t>(count * scoresEach_), scores);
}

}  // namespace quillon
