/*
 * Serializes small ONNX graphs by hand. Message appends encoded fields to a string; a nested
 * message is built first and then embedded whole, because its length precedes its bytes. The
 * helpers turn tensors, attributes, nodes and value descriptions into messages, the two public
 * functions gather these in a graph, and model() wraps the graph with its versions. Nodes are
 * joined only by tensor names, so a name must be spelled alike where it is made and where it is
 * used.
 */
#include "OnnxModelBuilder.h"

#include <cstring>

namespace quillon::test {

namespace {

// The protobuf wire format: a key (field number and wire type) before each value.
class Message {
public:
    Message& varint(int field, std::uint64_t value) {
        key(field, 0);
        putVarint(value);
        return *this;
    }
    Message& bytes(int field, const std::string& value) {
        key(field, 2);
        putVarint(value.size());
        bytes_ += value;
        return *this;
    }
    Message& message(int field, const Message& value) { return bytes(field, value.bytes_); }
    const std::string& str() const { return bytes_; }

private:
    // The low three bits hold the wire type, 0 for a varint and 2 for length-prefixed bytes: field
    // 1 as bytes gives 1 << 3 | 2 = 0x0A.
    void key(int field, int wireType) { putVarint(static_cast<std::uint64_t>(field) << 3 | static_cast<std::uint64_t>(wireType)); }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
    // The loop body runs at least once, so 0 still takes one byte.
    void putVarint(std::uint64_t value) {
        do {
            const auto low = static_cast<char>(value & 0x7F);
            value >>= 7;
            bytes_ += static_cast<char>(low | (value ? 0x80 : 0));
        } while (value);
    }
    std::string bytes_;
};

constexpr int kFloat = 1, kInt64 = 7;  // TensorProto data types
// Attribute types are numbered apart from tensor types: 7 is a list of integers here but int64
// above.
constexpr int kAttributeInt = 2, kAttributeInts = 7;

// Fills the whole tensor with one value; dimensions {10, 4} make 40 floats, 160 raw bytes.
Message floatTensor(const std::string& name, const std::vector<std::int64_t>& dims, float value) {
    Message tensor;
    std::size_t count = 1;
    for (const std::int64_t dim : dims) {
        tensor.varint(1, static_cast<std::uint64_t>(dim));
        count *= static_cast<std::size_t>(dim);
    }
    std::string raw(count * sizeof(float), '\0');
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&raw[i * sizeof(float)], &value, sizeof(float));
    return tensor.varint(2, kFloat).bytes(8, name).bytes(9, raw);
}

// One-dimensional and as long as the list; a -1 is stored as its eight raw bytes, not as a varint.
Message int64Tensor(const std::string& name, const std::vector<std::int64_t>& values) {
    std::string raw(values.size() * sizeof(std::int64_t), '\0');
    std::memcpy(raw.data(), values.data(), raw.size());
    return Message().varint(1, values.size()).varint(2, kInt64).bytes(8, name).bytes(9, raw);
}

Message intsAttribute(const std::string& name, const std::vector<std::int64_t>& values) {
    Message attribute;
    attribute.bytes(1, name);
    for (const std::int64_t value : values) attribute.varint(8, static_cast<std::uint64_t>(value));
    return attribute.varint(20, kAttributeInts);
}

Message intAttribute(const std::string& name, std::int64_t value) {
    return Message().bytes(1, name).varint(3, static_cast<std::uint64_t>(value)).varint(20, kAttributeInt);
}

// The output's name doubles as the node's name, so distinct outputs give distinct node names.
Message node(const std::string& op, const std::vector<std::string>& inputs, const std::string& output,
             const std::vector<Message>& attributes = {}) {
    Message node;
    for (const std::string& input : inputs) node.bytes(1, input);
    node.bytes(2, output).bytes(3, output).bytes(4, op);
    for (const Message& attribute : attributes) node.message(5, attribute);
    return node;
}

// A float tensor's name and shape; a dimension below 0 is the batch, left open.
Message valueInfo(const std::string& name, const std::vector<std::int64_t>& dims) {
    Message shape;
    for (const std::int64_t dim : dims)
        shape.message(1, dim < 0 ? Message().bytes(2, "N") : Message().varint(1, static_cast<std::uint64_t>(dim)));
    const Message tensorType = Message().varint(1, kFloat).message(2, shape);
    return Message().bytes(1, name).message(2, Message().message(1, tensorType));
}

// Declares IR version 7 and operator set 11, which fix how a runtime reads the nodes; from that
// set on, Gemm may go without its bias input.
std::string model(const Message& graph) {
    const Message opset = Message().bytes(1, "").varint(2, 11);
    return Message().varint(1, 7).message(8, opset).message(7, graph).str();
}

}  // namespace

std::string slowConvolutionModel(int classes, int convolutions, int channels) {
    Message graph;
    // A 3 x 3 kernel with one pixel of padding on each side keeps the size (32 + 2 - 3 + 1 = 32),
    // so convolutions can be chained to any length.
    const std::vector<Message> same{intsAttribute("kernel_shape", {3, 3}), intsAttribute("pads", {1, 1, 1, 1})};
    // Appended, not "c" + a number: GCC 12 warns falsely (-Wrestrict) about that.
    const auto output = [](int i) {
        std::string name = "c";
        name += std::to_string(i);
        return name;
    };
    graph.message(1, node("Conv", {"input", "first"}, output(0), same));
    // These come on top of the first convolution, which widens 1 channel to `channels`; sharing
    // weights needs as many channels in as out. Each one costs 32 * 32 * 9 * channels * channels
    // multiplications an image, about 37.7 million for 64 channels.
    for (int i = 1; i <= convolutions; ++i) graph.message(1, node("Conv", {output(i - 1), "shared"}, output(i), same));
    graph.message(1, node("GlobalAveragePool", {output(convolutions)}, "pooled"));
    graph.message(1, node("Flatten", {"pooled"}, "flat", {intAttribute("axis", 1)}));
    // The weights are stored as classes x channels, so transB turns them to fit the batch x
    // channels input.
    graph.message(1, node("Gemm", {"flat", "toClasses"}, "scores", {intAttribute("transB", 1)}));
    graph.bytes(2, "slow");
    graph.message(5, floatTensor("first", {channels, 1, 3, 3}, 0.01f));
    graph.message(5, floatTensor("shared", {channels, channels, 3, 3}, 0.001f));
    graph.message(5, floatTensor("toClasses", {classes, channels}, 0.01f));
    graph.message(11, valueInfo("input", {-1, 1, 32, 32}));
    graph.message(12, valueInfo("scores", {-1, classes}));
    return model(graph);
}

std::string twoRowModel(int classes) {
    Message graph;
    graph.message(1, node("Flatten", {"input"}, "flat", {intAttribute("axis", 1)}));
    graph.message(1, node("Gemm", {"flat", "toClasses"}, "scores", {intAttribute("transB", 1)}));
    // Four images with 10 classes give 40 scores, reshaped to 2 x 20; only a batch of two keeps
    // one row per image.
    graph.message(1, node("Reshape", {"scores", "twoRows"}, "rows"));
    graph.bytes(2, "two-rows");
    graph.message(5, floatTensor("toClasses", {classes, 32 * 32}, 0.01f));
    graph.message(5, int64Tensor("twoRows", {2, -1}));
    graph.message(11, valueInfo("input", {-1, 1, 32, 32}));
    graph.message(12, valueInfo("rows", {2, -1}));
    return model(graph);
}

}  // namespace quillon::test
