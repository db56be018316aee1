/*
 * Turns an ONNX graph that is one unbranched chain of operations into a LayerChain of weighted,
 * pooling and activation layers, with estimates of multiply-adds and working memory. Lowering
 * walks the nodes in graph order, keeping in flow_ the name and shape of the value produced so
 * far; every operation but a constant must read that value. Weights come from constants_, are
 * widened to double for the arithmetic and are stored as float, with inputs channel-last. Batch
 * norms, biases and ReLUs are folded into the preceding layer where they can be. Anything that
 * cannot be expressed throws Unsupported, which layerChainOf turns into an empty result and a
 * reason.
 */
#include "recognition/ModelLayers.h"

#include <onnx/onnx_pb.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "recognition/ConvolutionInput.h"

namespace quillon {

namespace {

using onnx::TensorProto;

// The validator has checked every tensor's data against its type and dimensions; these read it.
std::vector<double> numbersOf(const TensorProto& tensor) {
    // ONNX keeps a tensor's values either as bytes in raw_data or in a list for its type, so each
    // case takes the raw bytes when there are any and the list otherwise. A type not handled below
    // gives an empty vector.
    std::vector<double> numbers;
    const std::string& raw = tensor.raw_data();
    const auto fromRaw = [&]<typename T>(T) {
        numbers.resize(raw.size() / sizeof(T));
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            T value;
            // The bytes sit in a string, which promises no alignment for T, so each value is
            // copied out rather than read through a cast pointer.
            std::memcpy(&value, raw.data() + i * sizeof(T), sizeof(T));
            numbers[i] = static_cast<double>(value);
        }
    };
    switch (tensor.data_type()) {
        case TensorProto::FLOAT:
            if (!raw.empty())
                fromRaw(float{});
            else
                numbers.assign(tensor.float_data().begin(), tensor.float_data().end());
            break;
        case TensorProto::DOUBLE:
            if (!raw.empty())
                fromRaw(double{});
            else
                numbers.assign(tensor.double_data().begin(), tensor.double_data().end());
            break;
        case TensorProto::INT32:
            if (!raw.empty())
                fromRaw(std::int32_t{});
            else
                numbers.assign(tensor.int32_data().begin(), tensor.int32_data().end());
            break;
        case TensorProto::INT64:
            if (!raw.empty())
                fromRaw(std::int64_t{});
            else
                numbers.assign(tensor.int64_data().begin(), tensor.int64_data().end());
            break;
        default:
            break;
    }
    return numbers;
}

std::vector<std::int64_t> dimsOf(const TensorProto& tensor) { return {tensor.dims().begin(), tensor.dims().end()}; }

// What lowering a graph stops at: the model is then left to OpenCV.
struct Unsupported {
    // Completes a message about the model; layerChainOf hands it to its caller unchanged.
    std::string why;
};

// A node's attributes by name.
class Attributes {
public:
    // Only pointers into the node are kept, so the node must outlive this object. Should a name
    // occur twice, emplace keeps the first.
    explicit Attributes(const onnx::NodeProto& node) {
        for (const onnx::AttributeProto& attribute : node.attribute()) byName_.emplace(attribute.name(), &attribute);
    }
    bool has(const std::string& name) const { return byName_.count(name) > 0; }
    // The fallback is returned both when the attribute is absent and when it holds another kind of
    // value; real and text behave alike.
    std::int64_t integer(const std::string& name, std::int64_t otherwise) const {
        const onnx::AttributeProto* a = find(name);
        return a && a->has_i() ? a->i() : otherwise;
    }
    float real(const std::string& name, float otherwise) const {
        const onnx::AttributeProto* a = find(name);
        return a && a->has_f() ? a->f() : otherwise;
    }
    std::string text(const std::string& name, std::string otherwise) const {
        const onnx::AttributeProto* a = find(name);
        return a && a->has_s() ? a->s() : otherwise;
    }
    // An empty list counts as absent and also gives the fallback, so callers still have to check
    // the length of what they get.
    std::vector<std::int64_t> integers(const std::string& name, std::vector<std::int64_t> otherwise) const {
        const onnx::AttributeProto* a = find(name);
        return a && a->ints_size() > 0 ? std::vector<std::int64_t>(a->ints().begin(), a->ints().end()) : otherwise;
    }

private:
    const onnx::AttributeProto* find(const std::string& name) const {
        const auto found = byName_.find(name);
        return found == byName_.end() ? nullptr : found->second;
    }
    std::map<std::string, const onnx::AttributeProto*> byName_;
};

// Costs add up without overflowing: far beyond any limit they are only too much.
std::int64_t saturatingAdd(std::int64_t total, double more) {
    // The sum is made and capped as a double before the cast: 1e18 is below the largest 64-bit
    // integer, about 9.2e18, so the conversion cannot overflow. A total already at 1e18 stays
    // there whatever is added.
    constexpr double kCeiling = 1e18;
    return static_cast<std::int64_t>(std::min(kCeiling, static_cast<double>(total) + more));
}

// The values flowing down the chain: a batch of images of `channels` x `height` x `width`, or a
// row of `channels` values a character once flattened. A row flattened from an image of several
// pixels holds them channel-last here, where ONNX orders them channel-first: the fully connected
// layer that reads it takes its weights in that order.
struct Flow {
    // The graph's name for the output of the last operation lowered; the next node must take it as
    // its first input.
    std::string name;
    std::size_t channels = 1, height = kConvolutionSide, width = kConvolutionSide;
    bool flat = false;
    // Set by flatten only when the image had more than one pixel, and cleared by the fully
    // connected layer that absorbs the reordering. Until then, operations that depend on the order
    // of the values are refused; a ReLU, which treats each value alone, may pass.
    std::optional<std::array<std::size_t, 3>> channelLastOf;  // channels, height, width it was flattened from

    std::size_t values() const { return channels * height * width; }
    bool row() const { return flat || (height == 1 && width == 1); }
};

// Serves one model once: the graph is referred to, constants_ points into it, and chain() moves
// the result out. The layers own copies of their weights, so the finished chain does not need the
// model.
class Lowering {
public:
    explicit Lowering(const onnx::ModelProto& model) : graph_(model.graph()), opset_(defaultOpset(model)) {
        for (const TensorProto& tensor : graph_.initializer()) constants_.emplace(tensor.name(), &tensor);
    }

    // Names the flow after the image input, lowers each node in order, then checks that the graph
    // ends where the flow does. These checks come last because only then are the final name and
    // shape known.
    LayerChain chain() {
        flow_.name = imageInput();
        for (const onnx::NodeProto& node : graph_.node()) lower(node);
        if (graph_.output_size() != 1 || graph_.output(0).name() != flow_.name)
            throw Unsupported{"its scores are not the last operation's output"};
        // With no fully connected layer to undo the reordering, the scores would come out in
        // channel-last order and stand for the wrong classes.
        if (flow_.channelLastOf) throw Unsupported{"its scores are an image's values flattened, in another order"};
        if (chain_.layers.empty()) throw Unsupported{"it has no layer to run"};
        chain_.scores = flow_.values();
        return std::move(chain_);
    }

private:
    // The default operator set goes by either an empty domain or "ai.onnx". Without one the
    // version is 0, which softmax treats as older than 13.
    static std::int64_t defaultOpset(const onnx::ModelProto& model) {
        for (const onnx::OperatorSetIdProto& opset : model.opset_import())
            if (opset.domain().empty() || opset.domain() == "ai.onnx") return opset.version();
        return 0;
    }

    // ONNX lets a graph list its initializers among its inputs, so the image is the first input
    // that has no stored value. constants_ must therefore be filled before this runs.
    std::string imageInput() const {
        for (const onnx::ValueInfoProto& input : graph_.input())
            if (!constants_.count(input.name())) return input.name();
        throw Unsupported{"it takes no image"};
    }

    // Finds a weight or parameter among the initializers and the Constant nodes met so far. A
    // value computed by another node is refused, since the layers need their numbers while the
    // chain is being built.
    const TensorProto& constant(const onnx::NodeProto& node, int input) const {
        if (input >= node.input_size()) throw Unsupported{"the operation " + node.op_type() + " lacks an input"};
        const auto found = constants_.find(node.input(input));
        if (found == constants_.end()) throw Unsupported{"the operation " + node.op_type() + " takes a computed value where weights go"};
        return *found->second;
    }
    // ONNX marks an optional input left out before later ones by an empty name, so the count alone
    // does not tell whether it is given.
    bool hasInput(const onnx::NodeProto& node, int input) const { return input < node.input_size() && !node.input(input).empty(); }

    void lower(const onnx::NodeProto& node) {
        const std::string& op = node.op_type();
        // A constant reads nothing and is not part of the chain, so it is handled before the check
        // on the first input and returns without moving flow_.name on.
        if (op == "Constant") {
            for (const onnx::AttributeProto& attribute : node.attribute())
                if (attribute.name() == "value" && attribute.has_t() && node.output_size() == 1)
                    return void(constants_.emplace(node.output(0), &attribute.t()));
            throw Unsupported{"a constant is not given as a tensor"};
        }
        // This is what keeps the graph a chain: a node on a side branch or behind a skip reads
        // some earlier name and stops the lowering. It also means that an Add or MatMul must have
        // the flowing value first and the constant second.
        if (node.input_size() < 1 || node.input(0) != flow_.name || node.output_size() < 1)
            throw Unsupported{"the operation " + op + " does not read the one before it: the graph is not a chain"};
        const Attributes attributes(node);
        // At inference these pass their input through, so no layer is made and only the flow's
        // name changes below.
        if (op == "Dropout" || op == "Identity") {
            if (op == "Dropout" && attributes.integer("training_mode", 0) != 0) throw Unsupported{"a dropout is in training mode"};
        } else if (op == "Conv")
            convolution(node, attributes);
        else if (op == "BatchNormalization")
            batchNormalization(node, attributes);
        else if (op == "Relu")
            relu();
        else if (op == "MaxPool" || op == "AveragePool")
            pool(attributes, op == "MaxPool");
        else if (op == "GlobalAveragePool")
            globalAveragePool();
        else if (op == "Flatten")
            flatten(attributes.integer("axis", 1));
        else if (op == "Reshape")
            reshape(node, attributes);
        else if (op == "Gemm")
            fullyConnected(node, attributes);
        else if (op == "MatMul")
            fullyConnected(node, std::nullopt);
        else if (op == "Add")
            addBias(node);
        else if (op == "Softmax")
            softmax(attributes);
        else
            throw Unsupported{"the operator " + op + " is not built"};
        if (op == "MaxPool" && node.output_size() > 1) throw Unsupported{"a max pooling gives its indices too"};
        // The handlers change the flow's shape but not its name; moving it on here, after they
        // succeed, links the next node to this one.
        flow_.name = node.output(0);
    }

    // Adds four bytes, one float, for every output value: 8 channels of 32 x 32 count 32768 bytes.
    // What is folded into an earlier layer never comes here and adds nothing.
    void push(ModelLayer layer) {
        chain_.workingBytes = saturatingAdd(chain_.workingBytes, 4.0 * static_cast<double>(layer.outputChannels) *
                                                                     static_cast<double>(layer.outputHeight * layer.outputWidth));
        chain_.layers.push_back(std::move(layer));
    }

    // Copies the input shape from flow_, so a handler must call it before it writes its output
    // shape there.
    ModelLayer spatialLayer(ModelLayer::Kind kind) const {
        if (flow_.flat) throw Unsupported{"an image operation follows a flattening"};
        ModelLayer layer;
        layer.kind = kind;
        layer.inputChannels = flow_.channels;
        layer.inputHeight = flow_.height;
        layer.inputWidth = flow_.width;
        return layer;
    }

    // The output size of a window over `size` values with its padding; none when the window is
    // larger than the padded input.
    static std::size_t windowsAlong(std::size_t size, std::uint32_t before, std::uint32_t& after, std::uint32_t kernel,
                                    std::uint32_t stride, std::uint32_t dilation, bool ceilMode) {
        // The span of input values one window covers, gaps included: a kernel of 3 with dilation 2
        // reaches over 5.
        const std::size_t reach = static_cast<std::size_t>(kernel - 1) * dilation + 1;
        const std::size_t padded = size + before + after;
        // Must precede the subtraction below, which is unsigned and would wrap to a huge count.
        if (padded < reach) throw Unsupported{"a window is larger than its padded input"};
        // For example, 32 values padded by 1 on each side, with a kernel of 3 and stride 1, give
        // (34 - 3) / 1 + 1 = 32 windows.
        std::size_t windows = (padded - reach) / stride + 1;
        // Rounding up adds a window for the values left over. With 32 values, no padding, a kernel
        // of 3 and stride 2, there are 15 windows and a remainder of 1; a sixteenth would start at
        // 30, inside the input, so it is added. With 4 values padded by 1 on each side, a kernel
        // of 2 and stride 3, the next would start at 6, past the 5 allowed, so it is not.
        if (ceilMode && (padded - reach) % stride != 0) {
            // the last window starts inside the input or its leading padding
            if (windows * stride < size + before) {
                // Grows the caller's trailing padding until the extra window fits exactly, so that
                // plain rounding down gives the same count: in the example it grows by 30 + 3 - 32
                // = 1, and (33 - 3) / 2 + 1 = 16. It needs the count from before the increment.
                after += static_cast<std::uint32_t>(windows * stride + reach - padded);
                ++windows;
            }
        }
        return windows;
    }

    // A window's kernel, strides, dilations and padding from the ONNX attributes.
    static void window(ModelLayer& layer, const Attributes& attributes, std::array<std::int64_t, 2> kernel, bool ceilMode, bool dilations) {
        const std::string autoPad = attributes.text("auto_pad", "NOTSET");
        // The SAME modes derive their padding from the input size, which is not done here. VALID
        // means no padding, so any "pads" attribute is then ignored.
        if (autoPad != "NOTSET" && autoPad != "VALID") throw Unsupported{"a window pads itself (" + autoPad + ")"};
        // A convolution may leave out kernel_shape, as its weights already give it; when present
        // it must agree with them, which is checked below.
        const std::vector<std::int64_t> kernelShape = attributes.integers("kernel_shape", {kernel[0], kernel[1]});
        const std::vector<std::int64_t> strides = attributes.integers("strides", {1, 1});
        const std::vector<std::int64_t> dilation = dilations ? attributes.integers("dilations", {1, 1}) : std::vector<std::int64_t>{1, 1};
        const std::vector<std::int64_t> pads =
            autoPad == "VALID" ? std::vector<std::int64_t>{0, 0, 0, 0} : attributes.integers("pads", {0, 0, 0, 0});
        // The attribute's mere presence refuses the pooling, even if it holds only ones.
        if (!dilations && attributes.has("dilations")) throw Unsupported{"a pooling is dilated"};
        if (kernelShape.size() != 2 || strides.size() != 2 || dilation.size() != 2 || pads.size() != 4)
            throw Unsupported{"a window is not two-dimensional"};
        if (kernelShape[0] != kernel[0] || kernelShape[1] != kernel[1]) throw Unsupported{"a kernel's shape is not its weights'"};
        // The validator keeps each of these within 1 to 64 (pads 0 to 64).
        layer.kernelHeight = static_cast<std::uint32_t>(kernel[0]);
        layer.kernelWidth = static_cast<std::uint32_t>(kernel[1]);
        layer.strideHeight = static_cast<std::uint32_t>(strides[0]);
        layer.strideWidth = static_cast<std::uint32_t>(strides[1]);
        layer.dilationHeight = static_cast<std::uint32_t>(dilation[0]);
        layer.dilationWidth = static_cast<std::uint32_t>(dilation[1]);
        // ONNX lists the padding at the start of both axes first, then at their ends: top, left,
        // bottom, right.
        layer.padTop = static_cast<std::uint32_t>(pads[0]);
        layer.padLeft = static_cast<std::uint32_t>(pads[1]);
        layer.padBottom = static_cast<std::uint32_t>(pads[2]);
        layer.padRight = static_cast<std::uint32_t>(pads[3]);
        // The padding must be set by now: windowsAlong reads it and, in ceil mode, enlarges
        // padBottom or padRight in the layer itself.
        layer.outputHeight = windowsAlong(layer.inputHeight, layer.padTop, layer.padBottom, layer.kernelHeight, layer.strideHeight,
                                          layer.dilationHeight, ceilMode);
        layer.outputWidth = windowsAlong(layer.inputWidth, layer.padLeft, layer.padRight, layer.kernelWidth, layer.strideWidth,
                                         layer.dilationWidth, ceilMode);
    }

    void convolution(const onnx::NodeProto& node, const Attributes& attributes) {
        ModelLayer layer = spatialLayer(ModelLayer::Kind::Convolution);
        const TensorProto& weights = constant(node, 1);
        const std::vector<std::int64_t> dims = dimsOf(weights);
        const std::int64_t groups = attributes.integer("group", 1);
        if (dims.size() != 4) throw Unsupported{"a convolution is not two-dimensional"};
        const auto [outputs, groupInputs, kernelHeight, kernelWidth] = std::array{dims[0], dims[1], dims[2], dims[3]};
        // groups is tested first so that the remainder never divides by zero. A depthwise
        // convolution of 16 channels has 16 groups with one input each, and 1 * 16 matches the
        // flow.
        if (groups < 1 || groupInputs * groups != static_cast<std::int64_t>(flow_.channels) || outputs % groups != 0 || outputs < 1)
            throw Unsupported{"a convolution's channels do not match its input's"};
        // The kernel sizes come from the weights' dimensions, so they are bounded here before
        // window() narrows them to 32 bits.
        if (kernelHeight < 1 || kernelWidth < 1 || kernelHeight > 64 || kernelWidth > 64)
            throw Unsupported{"a convolution's kernel is empty or huge"};
        layer.groups = static_cast<std::uint32_t>(groups);
        layer.outputChannels = static_cast<std::size_t>(outputs);
        window(layer, attributes, {kernelHeight, kernelWidth}, false, true);
        // ONNX stores [out][input of its group][row][column]; the runtime reads [out][row][column][input].
        const std::vector<double> onnxWeights = numbersOf(weights);
        const auto inputs = static_cast<std::size_t>(groupInputs), rows = static_cast<std::size_t>(kernelHeight),
                   columns = static_cast<std::size_t>(kernelWidth);
        layer.weights.resize(onnxWeights.size());
        // Moves the input index from second place to last. With 2 inputs and a 3 x 3 kernel, the
        // weight for output 0, input 1, row 0, column 2 goes from index (1 * 3 + 0) * 3 + 2 = 11
        // to (0 * 3 + 2) * 2 + 1 = 5.
        for (std::size_t o = 0; o < layer.outputChannels; ++o)
            for (std::size_t i = 0; i < inputs; ++i)
                for (std::size_t r = 0; r < rows; ++r)
                    for (std::size_t c = 0; c < columns; ++c)
                        layer.weights[((o * rows + r) * columns + c) * inputs + i] =
                            static_cast<float>(onnxWeights[((o * inputs + i) * rows + r) * columns + c]);
        // Without this input the bias stays empty, which stands for zeros; scaleAndShift fills it
        // in if a later operation needs one.
        if (hasInput(node, 2)) {
            const std::vector<double> bias = numbersOf(constant(node, 2));
            if (bias.size() != layer.outputChannels) throw Unsupported{"a convolution's bias is not one an output channel"};
            layer.bias.assign(bias.begin(), bias.end());
        }
        // Each output value costs one product for each weight of its channel, and `inputs` counts
        // one group only. Eight 3 x 3 kernels over one channel with a 32 x 32 output cost 1024 * 8
        // * 9 = 73728.
        chain_.multiplyAdds = saturatingAdd(chain_.multiplyAdds, static_cast<double>(layer.outputHeight * layer.outputWidth) *
                                                                     static_cast<double>(layer.outputChannels) *
                                                                     static_cast<double>(inputs * rows * columns));
        flow_.channels = layer.outputChannels;
        flow_.height = layer.outputHeight;
        flow_.width = layer.outputWidth;
        push(std::move(layer));
    }

    // The layer before, when a per-channel scale and shift can be folded into its weights.
    ModelLayer* scalableLayer() {
        // Null means the caller cannot fold. A ReLU already on the layer rules it out, since the
        // shift would have to act after the clipping. The channel count rules out a convolution
        // whose image was since flattened: 16 channels of 4 x 4 now flow as 256, and one factor a
        // channel no longer fits.
        if (chain_.layers.empty()) return nullptr;
        ModelLayer& last = chain_.layers.back();
        const bool weighted = last.kind == ModelLayer::Kind::Convolution || last.kind == ModelLayer::Kind::FullyConnected;
        return weighted && !last.relu && last.outputChannels == flow_.channels ? &last : nullptr;
    }

    static void scaleAndShift(ModelLayer& layer, const std::vector<double>& scale, const std::vector<double>& shift) {
        // Both weighted kinds store all the weights of one output together, outputs outermost, so
        // each output owns a run of this length.
        const std::size_t each = layer.weights.size() / layer.outputChannels;
        if (layer.bias.empty()) layer.bias.assign(layer.outputChannels, 0.0f);
        for (std::size_t o = 0; o < layer.outputChannels; ++o) {
            for (std::size_t k = 0; k < each; ++k) layer.weights[o * each + k] = static_cast<float>(layer.weights[o * each + k] * scale[o]);
            // Rewrites s * (w * x + b) + t as (s * w) * x + (s * b + t). With scale 0.5 and shift
            // 1, a weight of 4 becomes 2 and a bias of 2 becomes 0.5 * 2 + 1 = 2.
            layer.bias[o] = static_cast<float>(layer.bias[o] * scale[o] + shift[o]);
        }
    }

    void batchNormalization(const onnx::NodeProto& node, const Attributes& attributes) {
        // The further outputs are running statistics, which belong to training; at inference the
        // stored mean and variance are constants, and that is what allows the folding below.
        if (node.output_size() > 1 || attributes.integer("training_mode", 0) != 0) throw Unsupported{"a batch norm is in training mode"};
        if (flow_.channelLastOf) throw Unsupported{"a batch norm follows a flattening of an image"};
        const std::vector<double> gamma = numbersOf(constant(node, 1)), beta = numbersOf(constant(node, 2)),
                                  mean = numbersOf(constant(node, 3)), variance = numbersOf(constant(node, 4));
        const std::size_t channels = flow_.channels;
        if (gamma.size() != channels || beta.size() != channels || mean.size() != channels || variance.size() != channels)
            throw Unsupported{"a batch norm is not one value a channel"};
        const double epsilon = attributes.real("epsilon", 1e-5f);
        std::vector<double> scale(channels), shift(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            // Reduces gamma * (x - mean) / sqrt(variance + epsilon) + beta to scale * x + shift.
            // Leaving epsilon aside, gamma 2, beta 1, mean 3 and variance 4 give scale 1 and shift
            // -2, so x = 5 becomes 3 either way.
            scale[c] = gamma[c] / std::sqrt(variance[c] + epsilon);
            shift[c] = beta[c] - mean[c] * scale[c];
        }
        // When folded, no layer is pushed and the shape stays as it was; the preceding layer now
        // yields the normalised values.
        if (ModelLayer* before = scalableLayer()) return scaleAndShift(*before, scale, shift);
        // On its own: a 1 x 1 convolution of a channel each.
        ModelLayer layer;
        // With as many groups as channels, each output reads only its own channel, so one weight
        // and one bias a channel are enough. Being a convolution, this layer can in turn take a
        // following ReLU or bias.
        layer.kind = ModelLayer::Kind::Convolution;
        layer.groups = static_cast<std::uint32_t>(channels);
        layer.inputChannels = layer.outputChannels = channels;
        layer.inputHeight = layer.outputHeight = flow_.height;
        layer.inputWidth = layer.outputWidth = flow_.width;
        layer.weights.assign(scale.begin(), scale.end());
        layer.bias.assign(shift.begin(), shift.end());
        push(std::move(layer));
    }

    void relu() {
        // Normally only a flag on the preceding layer, whatever its kind. A flattening in between
        // does not matter, as each value is clipped alone. A second ReLU changes nothing and is
        // dropped.
        if (!chain_.layers.empty()) {
            ModelLayer& last = chain_.layers.back();
            if (last.relu || last.kind == ModelLayer::Kind::Relu) return;
            if (last.kind != ModelLayer::Kind::Softmax) return void(last.relu = true);
        }
        // Reached when the ReLU comes first in the chain or follows a softmax, which is not given
        // the flag.
        ModelLayer layer;
        layer.kind = ModelLayer::Kind::Relu;
        layer.inputChannels = layer.outputChannels = flow_.channels;
        layer.inputHeight = layer.outputHeight = flow_.height;
        layer.inputWidth = layer.outputWidth = flow_.width;
        push(std::move(layer));
    }

    void pool(const Attributes& attributes, bool maximum) {
        ModelLayer layer = spatialLayer(maximum ? ModelLayer::Kind::MaxPool : ModelLayer::Kind::AveragePool);
        // A pooling has no weights to take its size from, so here kernel_shape is required.
        const std::vector<std::int64_t> kernel = attributes.integers("kernel_shape", {});
        if (kernel.size() != 2) throw Unsupported{"a pooling is not two-dimensional"};
        window(layer, attributes, {kernel[0], kernel[1]}, attributes.integer("ceil_mode", 0) != 0, maximum);
        // Tested after window(), so that padding added by ceil mode counts too. With no padding at
        // all, including it or not gives the same average, and the attribute is harmless.
        if (!maximum && attributes.integer("count_include_pad", 0) != 0 &&
            layer.padTop + layer.padLeft + layer.padBottom + layer.padRight > 0)
            throw Unsupported{"an average pooling counts its padding"};
        layer.outputChannels = flow_.channels;
        flow_.height = layer.outputHeight;
        flow_.width = layer.outputWidth;
        push(std::move(layer));
    }

    void globalAveragePool() {
        ModelLayer layer = spatialLayer(ModelLayer::Kind::GlobalAveragePool);
        layer.outputChannels = flow_.channels;
        // One value a channel is left, so a flattening after this has nothing to reorder and
        // leaves channelLastOf empty.
        flow_.height = flow_.width = 1;
        push(std::move(layer));
    }

    void flatten(std::int64_t axis) {
        if (axis != 1) throw Unsupported{"a flattening is not of each character's values"};
        // A row flattened again stays as it is, including any record of the image it came from.
        if (flow_.flat) return;
        // The shape must be recorded before the next lines overwrite it: 16 x 4 x 4 becomes a row
        // of 256 values with {16, 4, 4} remembered. No layer is pushed, because the values stay
        // where they are.
        if (flow_.height * flow_.width > 1) flow_.channelLastOf = std::array{flow_.channels, flow_.height, flow_.width};
        flow_.channels = flow_.values();
        flow_.height = flow_.width = 1;
        flow_.flat = true;
    }

    void reshape(const onnx::NodeProto& node, const Attributes& attributes) {
        const std::vector<double> shape = numbersOf(constant(node, 1));
        const auto values = static_cast<double>(flow_.values());
        // In ONNX a 0 in the shape copies that dimension of the input, here the batch, unless
        // allowzero makes it a literal zero; -1 is worked out from the rest. For 256 values, [0,
        // -1], [0, 256] and [-1, 256] are all accepted.
        const bool zeroKeeps = attributes.integer("allowzero", 0) == 0;
        // [0, -1], [0, K] and [-1, K] each flatten every character's values into a row.
        const bool flattens = shape.size() == 2 && ((shape[0] == 0 && zeroKeeps && (shape[1] == -1 || shape[1] == values)) ||
                                                    (shape[0] == -1 && shape[1] == values));
        if (!flattens) throw Unsupported{"a reshaping is not a flattening of each character's values"};
        flatten(1);
    }

    // Serves Gemm and MatMul alike. Without attributes it is a MatMul: no transposing, no factor
    // and no bias, though a following Add can supply one through addBias.
    void fullyConnected(const onnx::NodeProto& node, const std::optional<Attributes>& gemm) {
        if (!flow_.flat) throw Unsupported{"a matrix product reads an image, not a row"};
        const TensorProto& weights = constant(node, 1);
        const std::vector<std::int64_t> dims = dimsOf(weights);
        if (dims.size() != 2) throw Unsupported{"a matrix product's weights are not a matrix"};
        if (gemm && gemm->integer("transA", 0) != 0) throw Unsupported{"a matrix product transposes its input"};
        // A transposed matrix is stored as [outputs, inputs], an untransposed one as [inputs,
        // outputs]; the sizes and the index below both depend on it.
        const bool transposed = gemm && gemm->integer("transB", 0) != 0;
        const auto inputs = static_cast<std::size_t>(transposed ? dims[1] : dims[0]);
        const auto outputs = static_cast<std::size_t>(transposed ? dims[0] : dims[1]);
        if (inputs != flow_.values() || outputs < 1) throw Unsupported{"a matrix product's weights do not match its input"};
        const double alpha = gemm ? gemm->real("alpha", 1.0f) : 1.0;
        const std::vector<double> onnxWeights = numbersOf(weights);
        ModelLayer layer;
        layer.kind = ModelLayer::Kind::FullyConnected;
        layer.inputChannels = inputs;
        layer.outputChannels = outputs;
        layer.weights.resize(inputs * outputs);
        for (std::size_t j = 0; j < inputs; ++j) {
            // the ONNX input index of the j-th value as it flows here
            std::size_t k = j;
            if (flow_.channelLastOf) {
                const auto [channels, height, width] = *flow_.channelLastOf;
                // With 2 channels of 2 x 2, the fourth value flowing here, j = 3, is pixel 1 of
                // channel 1; ONNX has it at 1 * 2 * 2 + 1 = 5, so its weights are taken from input
                // 5.
                const std::size_t pixel = j / channels, channel = j % channels;
                k = channel * height * width + pixel;
            }
            // Whichever way the matrix was stored, the result is [output][input], the layout
            // scaleAndShift relies on.
            for (std::size_t o = 0; o < outputs; ++o)
                layer.weights[o * inputs + j] = static_cast<float>(alpha * onnxWeights[transposed ? o * inputs + k : k * outputs + o]);
        }
        if (gemm && hasInput(node, 2)) {
            const std::vector<double> bias = numbersOf(constant(node, 2));
            const double beta = gemm->real("beta", 1.0f);
            if (bias.size() != outputs && bias.size() != 1) throw Unsupported{"a matrix product's bias is not one an output"};
            layer.bias.resize(outputs);
            // A single bias value is shared by all outputs; beta scales the bias as alpha scales
            // the weights.
            for (std::size_t o = 0; o < outputs; ++o) layer.bias[o] = static_cast<float>(beta * bias[bias.size() == 1 ? 0 : o]);
        }
        chain_.multiplyAdds = saturatingAdd(chain_.multiplyAdds, static_cast<double>(inputs) * static_cast<double>(outputs));
        // The outputs are in ONNX's own order again, so the record of the flattening is dropped
        // and later operations on the row are accepted. The name is kept, as lower() replaces it.
        flow_ = Flow{flow_.name, outputs, 1, 1, true, std::nullopt};
        push(std::move(layer));
    }

    void addBias(const onnx::NodeProto& node) {
        if (node.input_size() != 2) throw Unsupported{"an addition is not of two values"};
        const std::vector<double> added = numbersOf(constant(node, 1));
        ModelLayer* before = scalableLayer();
        // No addition gets a layer of its own: it must fold into a weighted layer that has no ReLU
        // yet.
        if (!before || flow_.channelLastOf) throw Unsupported{"an addition is not a bias of the layer before"};
        // One value for all, or one a channel in a shape that adds it along the channels alone.
        const std::vector<std::int64_t> dims = dimsOf(constant(node, 1));
        bool perChannel = false;
        // ONNX aligns shapes from the last axis, so [C] matches a row's values but would run along
        // an image's width. An image therefore needs [C, 1, 1] or [1, C, 1, 1].
        if (added.size() == flow_.channels) {
            if (flow_.flat)
                perChannel = dims.size() <= 2;  // [C] or [1, C]
            else
                perChannel = (dims.size() == 3 && dims[1] == 1 && dims[2] == 1) ||
                             (dims.size() == 4 && dims[0] == 1 && dims[2] == 1 && dims[3] == 1);
        }
        if (added.size() != 1 && !perChannel) throw Unsupported{"an addition is not one value a channel"};
        std::vector<double> shift(flow_.channels);
        for (std::size_t c = 0; c < shift.size(); ++c) shift[c] = added[added.size() == 1 ? 0 : c];
        // A bias is a shift with a scale of one, so the weights keep their values.
        scaleAndShift(*before, std::vector<double>(flow_.channels, 1.0), shift);
    }

    void softmax(const Attributes& attributes) {
        // Operator set 13 changed the default axis from 1 to the last one, so a model that leaves
        // it out must be read by its version.
        const std::int64_t axis = attributes.integer("axis", opset_ >= 13 ? -1 : 1);
        // A row's scores along its one axis; an image of one pixel's along its channels only where
        // the opset still takes the axis as the start of a flattening.
        const bool overScores = flow_.flat ? axis == 1 || axis == -1 : flow_.row() && opset_ < 13 && axis == 1;
        // Ten scores still shaped 10 x 1 x 1 pass with operator set 11 and axis 1, but not with
        // 13, where they must be flattened first.
        if (flow_.channelLastOf || !overScores) throw Unsupported{"a softmax is not over each character's scores"};
        ModelLayer layer;
        layer.kind = ModelLayer::Kind::Softmax;
        layer.inputChannels = layer.outputChannels = flow_.values();
        push(std::move(layer));
    }

    const onnx::GraphProto& graph_;
    std::int64_t opset_;
    std::map<std::string, const TensorProto*> constants_;
    Flow flow_;
    LayerChain chain_;
};

}  // namespace

// Only Unsupported becomes an empty result; any other exception, such as running out of memory,
// goes on to the caller. `unsupported` is written only on refusal, and the model needs to live no
// longer than this call.
std::optional<LayerChain> layerChainOf(const onnx::ModelProto& model, std::string& unsupported) {
    try {
        return Lowering(model).chain();
    } catch (const Unsupported& stop) {
        unsupported = stop.why;
        return std::nullopt;
    }
}

}  // namespace quillon
