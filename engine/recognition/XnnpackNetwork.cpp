#include "recognition/XnnpackNetwork.h"

#include <xnnpack.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "common/CpuFeatures.h"
#include "recognition/ConvolutionInput.h"
#include "recognition/PackedProduct.h"

namespace quillon {

struct XnnpackNetwork::Step {
    ModelLayer shape;          // the layer without its weights
    std::size_t outputValues;  // a character's
    std::unique_ptr<xnn_operator, decltype(&xnn_delete_operator)> op{nullptr, &xnn_delete_operator};
    std::shared_ptr<const PackedWeights> packed{};  // a convolution or matrix product run by our own kernel instead
};

namespace {

// A page's boxes of one model come in one call; they are run this many at a time, which keeps the
// working values of the shipped models at 2 MB a thread whatever the batch (16 images of 32 x 32
// pixels are rows enough for the kernels to run at their full speed).
constexpr std::size_t kCharactersAtOnce = 16;

// A convolution's inputs are unfolded for this many output pixels at a time: the unfolded rows of
// the shipped models' largest layer stay within the second-level cache (221 KB).
constexpr std::size_t kUnfoldedRows = 96;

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
        case ModelLayer::Kind::Convolution:
            return "convolution";
        case ModelLayer::Kind::MaxPool:
            return "max pooling";
        case ModelLayer::Kind::AveragePool:
            return "average pooling";
        case ModelLayer::Kind::GlobalAveragePool:
            return "global average pooling";
        case ModelLayer::Kind::FullyConnected:
            return "fully connected layer";
        case ModelLayer::Kind::Relu:
            return "ReLU";
        case ModelLayer::Kind::Softmax:
            return "softmax";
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
                                                         layer.kernelWidth, layer.strideHeight, layer.strideWidth, in, in, in, least, most,
                                                         0, &op);
        case ModelLayer::Kind::GlobalAveragePool:
            return xnn_create_global_average_pooling_nwc_f32(in, in, in, least, most, 0, &op);
        case ModelLayer::Kind::FullyConnected: {
            const std::vector<float> bias = layer.bias.empty() ? std::vector<float>(out, 0.0f) : layer.bias;
            return xnn_create_fully_connected_nc_f32(in, out, in, out, layer.weights.data(), bias.data(), least, most, 0, &op);
        }
        case ModelLayer::Kind::Relu:
            return xnn_create_clamp_nc_f32(in, in, in, 0.0f, most, 0, &op);
        case ModelLayer::Kind::Softmax:
            return xnn_create_softmax_nc_f32(in, in, in, 0, &op);
    }
    return xnn_status_unsupported_parameter;
}

// Our own kernel runs the convolutions of one group and the fully connected layers where the CPU
// has AVX2 and FMA: Debian's build of XNNPACK's AVX2 kernel keeps one of its accumulators in
// memory and reaches a third of the machine's peak, ours about two thirds.
bool ownKernelRuns(const ModelLayer& layer) {
    const bool product =
        layer.kind == ModelLayer::Kind::FullyConnected || (layer.kind == ModelLayer::Kind::Convolution && layer.groups == 1);
    return product && cpuHasAvx2AndFma();
}

// The output positions along one side whose whole kernel lies inside the input: [first, last).
std::pair<std::size_t, std::size_t> wholeKernelWithin(std::size_t outputs, std::size_t inputs, std::uint32_t padBefore,
                                                      std::uint32_t kernel, std::uint32_t stride, std::uint32_t dilation) {
    const std::size_t reach = static_cast<std::size_t>(kernel - 1) * dilation + 1;
    const std::size_t first = (padBefore + stride - 1) / stride;
    if (inputs + padBefore < reach) return {0, 0};
    const std::size_t last = std::min(outputs, (inputs + padBefore - reach) / stride + 1);
    return {std::min(first, last), last};
}

// A convolution's inputs for each output pixel in a row, [kernel row][kernel column][channel] as
// its weights are ordered, zero in the padding: `rows` output pixels from the `first`. A kernel
// row's pixels lie side by side in the input, channel-last, so each is copied as one run; a pixel
// whose kernel lies wholly inside the image (most of them) is copied without a check.
void unfold(const ModelLayer& layer, const float* input, std::size_t first, std::size_t rows, float* unfolded) {
    const std::size_t channels = layer.inputChannels, outWidth = layer.outputWidth, pixels = layer.outputHeight * outWidth;
    const std::size_t inWidth = layer.inputWidth, inHeight = layer.inputHeight;
    const std::size_t kernelRow = layer.kernelWidth * channels, rowStep = layer.dilationHeight * inWidth * channels;
    const auto [insideTop, insideBottom] =
        wholeKernelWithin(layer.outputHeight, inHeight, layer.padTop, layer.kernelHeight, layer.strideHeight, layer.dilationHeight);
    const auto [insideLeft, insideRight] =
        wholeKernelWithin(outWidth, inWidth, layer.padLeft, layer.kernelWidth, layer.strideWidth, layer.dilationWidth);
    std::size_t image = first / pixels, y = first % pixels / outWidth, x = first % outWidth;
    const auto copy = [](const float* from, std::size_t count, float* to) {
        for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    };
    for (std::size_t row = 0; row < rows; ++row) {
        const float* source = input + image * inHeight * inWidth * channels;
        float* target = unfolded + row * layer.kernelHeight * kernelRow;
        const std::int64_t left = static_cast<std::int64_t>(x * layer.strideWidth) - layer.padLeft;
        const std::int64_t top = static_cast<std::int64_t>(y * layer.strideHeight) - layer.padTop;
        if (layer.dilationWidth == 1 && y >= insideTop && y < insideBottom && x >= insideLeft && x < insideRight) {
            const float* line = source + (static_cast<std::size_t>(top) * inWidth + static_cast<std::size_t>(left)) * channels;
            for (std::uint32_t ky = 0; ky < layer.kernelHeight; ++ky, target += kernelRow, line += rowStep) copy(line, kernelRow, target);
        } else {
            for (std::uint32_t ky = 0; ky < layer.kernelHeight; ++ky, target += kernelRow) {
                const std::int64_t iy = top + std::int64_t{ky} * layer.dilationHeight;
                if (iy < 0 || iy >= static_cast<std::int64_t>(inHeight)) {
                    std::fill(target, target + kernelRow, 0.0f);
                    continue;
                }
                const float* line = source + static_cast<std::size_t>(iy) * inWidth * channels;
                for (std::uint32_t kx = 0; kx < layer.kernelWidth; ++kx) {
                    const std::int64_t ix = left + std::int64_t{kx} * layer.dilationWidth;
                    float* cell = target + kx * channels;
                    if (ix < 0 || ix >= static_cast<std::int64_t>(inWidth))
                        std::fill(cell, cell + channels, 0.0f);
                    else
                        copy(line + static_cast<std::size_t>(ix) * channels, channels, cell);
                }
            }
        }
        if (++x == outWidth) {
            x = 0;
            if (++y == layer.outputHeight) y = 0, ++image;
        }
    }
}

}  // namespace

void XnnpackNetwork::packForOwnKernel(LayerChain& chain) {
    for (ModelLayer& layer : chain.layers) {
        if (!ownKernelRuns(layer)) continue;
        const std::size_t inputs = layer.weights.size() / layer.outputChannels;
        layer.packed = std::make_shared<const PackedWeights>(packWeights(layer.weights, layer.bias, inputs, layer.outputChannels));
        std::vector<float>().swap(layer.weights);
        std::vector<float>().swap(layer.bias);
    }
}

std::unique_ptr<XnnpackNetwork> XnnpackNetwork::build(const LayerChain& chain, std::string& problem) {
    if (!xnnpackRuns()) {
        problem = "XNNPACK does not run on this machine's CPU";
        return nullptr;
    }
    std::unique_ptr<XnnpackNetwork> network(new XnnpackNetwork);
    network->largestValues_ = kConvolutionSide * kConvolutionSide;
    for (const ModelLayer& layer : chain.layers) {
        Step step{ModelLayer{}, layer.outputChannels * layer.outputHeight * layer.outputWidth};
        step.shape = layer;
        step.shape.weights.clear();
        step.shape.bias.clear();
        if (layer.packed) {
            step.packed = layer.packed;
            network->unfoldedValues_ = std::max(network->unfoldedValues_, kUnfoldedRows * layer.packed->inputs);
        } else {
            xnn_operator_t op = nullptr;
            if (create(layer, op) != xnn_status_success) {
                problem = std::string("XNNPACK cannot build the model's ") + layerName(layer.kind);
                return nullptr;
            }
            step.op.reset(op);
        }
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

namespace {
// A thread's working values, shared by every model it runs one after another: a model's layers
// write into one and read from the other in turn.
thread_local std::vector<float> workingValues[2];
thread_local std::vector<float> unfoldedValues;
}  // namespace

void XnnpackNetwork::runChunk(const float* images, std::size_t count, float* scores) {
    const std::size_t size = count * largestValues_ + kExtraFloats;
    std::vector<float>* buffers = workingValues;
    for (int b = 0; b < 2; ++b)
        if (buffers[b].size() < size) buffers[b].resize(size);
    constexpr std::size_t kImage = kConvolutionSide * kConvolutionSide;
    std::copy(images, images + count * kImage, buffers[0].begin());
    std::size_t current = 0;
    for (Step& step : steps_) {
        const float* in = buffers[current].data();
        float* out = buffers[1 - current].data();
        if (step.packed) {
            runOwnKernel(step, in, count, out);
            current = 1 - current;
            continue;
        }
        xnn_operator_t op = step.op.get();
        xnn_status status = xnn_status_success;
        const std::size_t height = step.shape.inputHeight, width = step.shape.inputWidth;
        switch (step.shape.kind) {
            case ModelLayer::Kind::Convolution:
                status = xnn_setup_convolution2d_nhwc_f32(op, count, height, width, in, out, nullptr);
                break;
            case ModelLayer::Kind::MaxPool:
                status = xnn_setup_max_pooling2d_nhwc_f32(op, count, height, width, in, out, nullptr);
                break;
            case ModelLayer::Kind::AveragePool:
                status = xnn_setup_average_pooling2d_nhwc_f32(op, count, height, width, in, out, nullptr);
                break;
            case ModelLayer::Kind::GlobalAveragePool:
                status = xnn_setup_global_average_pooling_nwc_f32(op, count, height * width, in, out, nullptr);
                break;
            case ModelLayer::Kind::FullyConnected:
                status = xnn_setup_fully_connected_nc_f32(op, count, in, out, nullptr);
                break;
            case ModelLayer::Kind::Relu:
                status = xnn_setup_clamp_nc_f32(op, count * height * width, in, out, nullptr);
                break;
            case ModelLayer::Kind::Softmax:
                status = xnn_setup_softmax_nc_f32(op, count, in, out, nullptr);
                break;
        }
        if (status != xnn_status_success || xnn_run_operator(op, nullptr) != xnn_status_success)
            throw std::runtime_error(std::string("XNNPACK failed to run the model's ") + layerName(step.shape.kind));
        current = 1 - current;
    }
    std::copy(buffers[current].begin(), buffers[current].begin() + static_cast<std::ptrdiff_t>(count * scoresEach_), scores);
}

void XnnpackNetwork::runOwnKernel(const Step& step, const float* in, std::size_t count, float* out) {
    const ModelLayer& layer = step.shape;
    const PackedWeights& weights = *step.packed;
    const bool plain = layer.kind == ModelLayer::Kind::FullyConnected ||
                       (layer.kernelHeight == 1 && layer.kernelWidth == 1 && layer.strideHeight == 1 && layer.strideWidth == 1 &&
                        layer.padTop + layer.padLeft + layer.padBottom + layer.padRight == 0);
    const std::size_t rows = count * layer.outputHeight * layer.outputWidth;
    if (plain) return packedProduct(in, rows, weights, layer.relu, out);  // its input is its matrix already
    if (unfoldedValues.size() < unfoldedValues_) unfoldedValues.resize(unfoldedValues_);
    for (std::size_t first = 0; first < rows; first += kUnfoldedRows) {
        const std::size_t part = std::min(kUnfoldedRows, rows - first);
        unfold(layer, in, first, part, unfoldedValues.data());
        packedProduct(unfoldedValues.data(), part, weights, layer.relu, out + first * weights.outputs);
    }
}

}  // namespace quillon
