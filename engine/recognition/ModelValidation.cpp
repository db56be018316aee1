/*
 * Decides whether a byte buffer is acceptable as a character model and, if it is, derives the
 * layers to run it with. The bytes are parsed as protobuf, then pass through this code's own
 * limits, then through the ONNX checker; the first stage to object ends the work. A problem
 * travels as a string, where empty means passed, so each step returns early on a non-empty one.
 * Inner checks return a phrase such as "gives ..." or "stores ...", and the outer function puts
 * the subject in front of it. One running total of tensor elements is shared by the graph's
 * weights and the constants inside its operations.
 */
#include "recognition/ModelValidation.h"

#include <onnx/checker.h>
#include <onnx/onnx_pb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <optional>
#include <set>

#include "recognition/ConvolutionInput.h"

namespace quillon {

namespace {

using onnx::TensorProto;

// A character model is a few layers of a few thousand weights each: these leave room for many
// times the shipped models, and none for the sizes that overflow a reader's arithmetic.
constexpr int kMostNodes = 512;
constexpr int kMostTensors = 512;
// 16,777,216 elements. At the widest stored type, 8 bytes each, that is 134,217,728 bytes, so
// multiplying an accepted element count by its byte width stays far inside 64 bits.
constexpr std::int64_t kMostTensorElements = std::int64_t{16} << 20;
constexpr std::int64_t kMostModelElements = std::int64_t{64} << 20;
// Doubled, this also caps how many values a ranged attribute may list, since pads hold a begin and
// an end for each axis.
constexpr int kMostDimensions = 8;

// The operators character models are made of (those OpenCV's ONNX reader runs and our training
// exports, and a few of their kind), from the default domain only.
const std::set<std::string>& knownOperators() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::set<std::string> known{
        "Add",    "AveragePool",       "BatchNormalization", "Constant", "Conv",    "Dropout", "Flatten",
        "Gemm",   "GlobalAveragePool", "Identity",           "MatMul",   "MaxPool", "Relu",    "Reshape",
        "Softmax"};
    return known;
}

// ONNX gives its default operator set two spellings, the empty string and "ai.onnx"; both must be
// accepted wherever a domain is compared.
bool isDefaultDomain(const std::string& domain) { return domain.empty() || domain == "ai.onnx"; }

// The integer attributes of those operators that OpenCV divides by or loops over, with the values
// a character model gives them (a group of 0 makes OpenCV's reader divide by zero).
struct AttributeRange {
    // Both ends are allowed values: a stride of 64 passes and 65 does not.
    std::int64_t least, most;
};
// An attribute name absent from the table gives nothing, and the caller then applies no range to
// it; epsilon, for instance, goes through unranged.
std::optional<AttributeRange> attributeRange(const std::string& name) {
    static const std::map<std::string, AttributeRange> ranges{
        {"group", {1, 1024}},      {"strides", {1, 64}}, {"dilations", {1, 64}}, {"kernel_shape", {1, 64}}, {"pads", {0, 64}},
        {"axis", {-8, 8}},         {"transA", {0, 1}},   {"transB", {0, 1}},     {"ceil_mode", {0, 1}},     {"count_include_pad", {0, 1}},
        {"storage_order", {0, 1}}, {"allowzero", {0, 1}}};
    const auto found = ranges.find(name);
    return found == ranges.end() ? std::nullopt : std::optional(found->second);
}

struct StoredType {
    const char* name;
    std::int64_t bytesEach;
};

// The element types a weight or a shape is stored in.
std::optional<StoredType> storedType(int type) {
    // The type is a plain integer read from the file, so it may match no enumerator at all; such
    // numbers end in the default case with the types not supported here.
    switch (type) {
        case TensorProto::FLOAT:
            return StoredType{"float", 4};
        case TensorProto::DOUBLE:
            return StoredType{"double", 8};
        case TensorProto::INT32:
            return StoredType{"int32", 4};
        case TensorProto::INT64:
            return StoredType{"int64", 8};
        default:
            return std::nullopt;
    }
}

// The values the typed fields of a tensor hold, and whether any field other than its type's does.
struct TypedValues {
    std::int64_t own = 0;
    bool others = false;
};

TypedValues typedValues(const TensorProto& tensor) {
    // The -1 rows stand for fields no supported type uses. Callers must have passed the tensor's
    // type through storedType first, so -1 cannot match it and any count there lands in `others`.
    const std::array<std::pair<int, std::int64_t>, 6> counts{{{TensorProto::FLOAT, tensor.float_data_size()},
                                                              {TensorProto::INT32, tensor.int32_data_size()},
                                                              {TensorProto::INT64, tensor.int64_data_size()},
                                                              {TensorProto::DOUBLE, tensor.double_data_size()},
                                                              {-1, tensor.uint64_data_size()},
                                                              {-1, tensor.string_data_size()}}};
    TypedValues values;
    for (const auto& [type, count] : counts) {
        // A FLOAT tensor with 10 float values and 1 int64 value gives own = 10 and others = true.
        if (type == tensor.data_type())
            values.own = count;
        else
            values.others |= count > 0;
    }
    return values;
}

// A name the file gives, as a message may show it: printable, and short (a name is any bytes).
std::string shownName(const std::string& name) {
    std::string shown;
    // Bytes of 0x80 and up fail one of the two comparisons whether char is signed or not, so they
    // become '?'. A name of 70 bytes is shown as its first 64 followed by three dots.
    for (const char c : name.substr(0, 64)) shown += c >= 0x20 && c < 0x7f ? c : '?';
    return name.size() > 64 ? shown + "..." : shown;
}

// Checks one model and is then finished with: the element total is never reset, so a second model
// given to the same object would be charged for the first one's tensors.
class ModelCheck {
public:
    explicit ModelCheck(int classes) : classes_(classes) {}

    std::string problem(const onnx::ModelProto& model) {
        if (std::string why = opsets(model); !why.empty()) return why;
        const onnx::GraphProto& graph = model.graph();
        // The counts are tested before the loops below, which bounds how many nodes and tensors
        // those loops visit.
        if (graph.node_size() > kMostNodes)
            return "has " + std::to_string(graph.node_size()) + " operations; a character model has at most " + std::to_string(kMostNodes);
        if (graph.initializer_size() > kMostTensors)
            return "has " + std::to_string(graph.initializer_size()) + " weight tensors; a character model has at most " +
                   std::to_string(kMostTensors);
        if (graph.sparse_initializer_size() > 0) return "stores sparse weights, which character models do not use";
        for (const TensorProto& tensor : graph.initializer())
            if (std::string why = tensorProblem(tensor, "the weights " + shownName(tensor.name())); !why.empty()) return why;
        for (const onnx::NodeProto& node : graph.node())
            if (std::string why = nodeProblem(node); !why.empty()) return why;
        if (std::string why = inputProblem(graph); !why.empty()) return why;
        return outputProblem(graph);
    }

private:
    // Every import must be of the default domain, even one no node uses, and at least one must be
    // present. The version numbers are not compared here.
    static std::string opsets(const onnx::ModelProto& model) {
        bool defaultDomain = false;
        for (const onnx::OperatorSetIdProto& opset : model.opset_import()) {
            if (!isDefaultDomain(opset.domain()))
                return "imports the operators of the domain " + shownName(opset.domain()) + ", which character models do not use";
            defaultDomain = true;
        }
        if (!defaultDomain) return "names no operator set";
        if (model.functions_size() > 0) return "defines functions of its own, which character models do not use";
        return {};
    }

    // `what` is the noun phrase a message names the tensor by. The type is settled first because
    // the byte width and the typed-field comparison depend on it, and the dimensions are bounded
    // before anything is multiplied by them.
    std::string tensorProblem(const TensorProto& tensor, const std::string& what) {
        const std::optional<StoredType> type = storedType(tensor.data_type());
        if (!type)
            return "stores " + what + " in an element type (" + std::to_string(tensor.data_type()) + ") that character models do not use";
        if (tensor.data_location() != TensorProto::DEFAULT || tensor.external_data_size() > 0)
            return "keeps " + what + " in another file; a character model is one file";
        if (tensor.has_segment()) return "stores " + what + " in segments, which character models do not use";
        if (tensor.dims_size() > kMostDimensions) return "gives " + what + " " + std::to_string(tensor.dims_size()) + " dimensions";
        // A tensor without dimensions is a scalar, so the product starts at 1 and stays there.
        std::int64_t elements = 1;
        for (const std::int64_t dim : tensor.dims()) {
            if (dim < 0) return "gives " + what + " a negative dimension (" + std::to_string(dim) + ")";
            // Dividing the limit tests the product before it is formed, so it cannot overflow. For
            // 4096 x 4096 the second step compares 4096 with 16777216 / 4096 = 4096 and passes; a
            // further dimension of 2 compares 16777216 with 8388608 and is refused. The dim > 0
            // test keeps a zero dimension out of the division.
            if (dim > 0 && elements > kMostTensorElements / dim)
                return "gives " + what + " over " + std::to_string(kMostTensorElements) + " values";
            elements *= dim;
        }
        if (elements > kMostTensorElements) return "gives " + what + " over " + std::to_string(kMostTensorElements) + " values";
        // Added before the total is compared; the sum can pass the model limit by at most one
        // tensor's worth, so it does not overflow either.
        elements_ += elements;
        if (elements_ > kMostModelElements) return "holds over " + std::to_string(kMostModelElements) + " values in all";
        const TypedValues typed = typedValues(tensor);
        const std::string shape = std::to_string(elements) + " " + type->name + " values";
        // Values come either as raw bytes or in the typed field, and each form is counted in its
        // own unit. A 3 x 3 float tensor needs 36 raw bytes or 9 typed values. One with a zero
        // dimension has neither and passes below as 0 values of 0.
        if (!tensor.raw_data().empty()) {
            const auto stored = static_cast<std::int64_t>(tensor.raw_data().size());
            if (typed.own > 0 || typed.others) return "stores " + what + " twice, as raw bytes and as typed values";
            if (stored != elements * type->bytesEach)
                return "stores " + std::to_string(stored) + " bytes for " + what + ", whose dimensions say " + shape + " (" +
                       std::to_string(elements * type->bytesEach) + " bytes)";
            return {};
        }
        if (typed.others) return "stores " + what + " in fields of another element type";
        if (typed.own != elements) return "stores " + std::to_string(typed.own) + " values for " + what + ", whose dimensions say " + shape;
        return {};
    }

    std::string nodeProblem(const onnx::NodeProto& node) {
        // Node names are optional in ONNX, so an unnamed node is reported by its operator.
        const std::string what = "the operation " + shownName(node.name().empty() ? node.op_type() : node.name());
        if (!isDefaultDomain(node.domain()) || !knownOperators().count(node.op_type()))
            return "uses the operator " + shownName(node.op_type()) +
                   (isDefaultDomain(node.domain()) ? "" : " of the domain " + shownName(node.domain())) +
                   ", which character models are not built of";
        for (const onnx::AttributeProto& attribute : node.attribute()) {
            // A nested graph would bring nodes and weights that the loops over the main graph
            // never visit, so it is refused outright.
            if (attribute.has_g() || attribute.graphs_size() > 0 || attribute.has_sparse_tensor() || attribute.sparse_tensors_size() > 0)
                return "gives " + what + " a graph or sparse tensor, which character models do not use";
            if (const std::optional<AttributeRange> range = attributeRange(attribute.name())) {
                // Lists such as strides and single integers such as group are gathered together,
                // so one loop tests both. Pads of 1, 1, 1, 1 give four values, each held to 0 to
                // 64.
                std::vector<std::int64_t> values(attribute.ints().begin(), attribute.ints().end());
                if (attribute.has_i()) values.push_back(attribute.i());
                if (values.size() > static_cast<std::size_t>(kMostDimensions) * 2)
                    return "gives " + what + " " + std::to_string(values.size()) + " values of " + attribute.name();
                for (const std::int64_t value : values)
                    if (value < range->least || value > range->most)
                        return "gives " + what + " " + attribute.name() + " " + std::to_string(value) + ", outside " +
                               std::to_string(range->least) + " to " + std::to_string(range->most);
            }
            // Constants held in attributes obey the same rules as initializers and count toward
            // the same model total.
            if (attribute.has_t())
                if (std::string why = tensorProblem(attribute.t(), "the constant " + shownName(attribute.name()) + " of " + what);
                    !why.empty())
                    return why;
            for (const TensorProto& tensor : attribute.tensors())
                if (std::string why = tensorProblem(tensor, "a constant of " + what); !why.empty()) return why;
        }
        return {};
    }

    // A dimension may be a number, a symbolic name or unset; the has_dim_value test makes the last
    // two compare unequal to any value.
    static bool dimIs(const onnx::TensorShapeProto::Dimension& dim, std::int64_t value) {
        return dim.has_dim_value() && dim.dim_value() == value;
    }

    // Finds the single graph input that is not also an initializer, then requires its type and
    // shape to be declared. The batch dimension is left free, so a symbolic or fixed batch size
    // both pass.
    static std::string inputProblem(const onnx::GraphProto& graph) {
        std::set<std::string> weights;
        for (const TensorProto& tensor : graph.initializer()) weights.insert(tensor.name());
        const onnx::ValueInfoProto* image = nullptr;
        for (const onnx::ValueInfoProto& input : graph.input()) {
            if (weights.count(input.name())) continue;  // older exporters list the weights as inputs too
            if (image) return "takes more than one input; a character model takes one, the image";
            image = &input;
        }
        if (!image) return "takes no input; a character model takes one, the image";
        const std::string expected = "; a character model takes a batch of 1 x " + std::to_string(kConvolutionSide) + " x " +
                                     std::to_string(kConvolutionSide) + " float images";
        if (!image->type().has_tensor_type() || image->type().tensor_type().elem_type() != TensorProto::FLOAT)
            return "takes an input that is not float values" + expected;
        const onnx::TensorShapeProto& shape = image->type().tensor_type().shape();
        // The rank is tested first because the dimensions are then read by index. A missing shape
        // reads as one with no dimensions and is refused here.
        if (shape.dim_size() != 4 || !dimIs(shape.dim(1), 1) || !dimIs(shape.dim(2), kConvolutionSide) ||
            !dimIs(shape.dim(3), kConvolutionSide))
            return "takes an input of another shape" + expected;
        return {};
    }

    std::string outputProblem(const onnx::GraphProto& graph) const {
        if (graph.output_size() != 1)
            return "gives " + std::to_string(graph.output_size()) + " outputs; a character model gives one, the scores";
        const onnx::ValueInfoProto& scores = graph.output(0);
        if (!scores.type().has_tensor_type() || scores.type().tensor_type().elem_type() != TensorProto::FLOAT)
            return "gives an output that is not float scores";
        if (!scores.type().tensor_type().has_shape()) return {};  // told when the model is tried
        const onnx::TensorShapeProto& shape = scores.type().tensor_type().shape();
        if (shape.dim_size() != 2)
            return "gives an output of " + std::to_string(shape.dim_size()) +
                   " dimensions; a character model gives a row of scores a character";
        // Looser than the input check: a width that is symbolic or unset passes, and a stated one
        // must equal the class count.
        if (shape.dim(1).has_dim_value() && shape.dim(1).dim_value() != classes_)
            return "gives " + std::to_string(shape.dim(1).dim_value()) + " scores a character, not " + std::to_string(classes_);
        return {};
    }

    int classes_;
    // Elements counted so far, across initializers and attribute constants.
    std::int64_t elements_ = 0;
};

// The first line of the checker's message, which may run on with the node it quotes, printable
// (it quotes the file's names).
std::string firstLine(const std::string& text) {
    // With no newline, find gives npos and substr takes the whole text.
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == ':')) line.pop_back();
    for (char& c : line) c = c >= 0x20 && c < 0x7f ? c : '?';
    return line.size() > 300 ? line.substr(0, 300) + "..." : line;
}

}  // namespace

namespace {

// Why the bytes are no character model, with the model they parse as.
std::string parseAndCheck(std::span<const unsigned char> bytes, int classes, onnx::ModelProto& model) {
    // ParseFromArray takes its length as an int, so a larger size must be refused before the cast
    // below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return "is not an ONNX model: it is too large";
    // Zero bytes parse successfully as an empty message, so the presence of a graph has to be
    // tested as well.
    if (!model.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())) || !model.has_graph())
        return "is not an ONNX model: its bytes do not parse as one";
    // Ours first: the checker itself would look for a tensor's data in the file it names.
    if (std::string why = ModelCheck(classes).problem(model); !why.empty()) return "fails validation: it " + why;
    try {
        // Reports failure by throwing, which is turned here into the same kind of string the other
        // stages return.
        onnx::checker::check_model(model);
    } catch (const std::exception& e) {
        return "fails the ONNX checker: " + firstLine(e.what());
    }
    return {};
}

}  // namespace

// For callers that want the verdict alone: the parsed model is dropped on return and no layers are
// derived.
std::string modelValidationProblem(std::span<const unsigned char> bytes, int classes) {
    onnx::ModelProto model;
    return parseAndCheck(bytes, classes, model);
}

ValidatedModel validateModel(std::span<const unsigned char> bytes, int classes) {
    onnx::ModelProto model;
    ValidatedModel validated;
    validated.problem = parseAndCheck(bytes, classes, model);
    // Layers are derived just for a model that passed. Having none is not a validation problem:
    // `problem` stays empty and `whyNoLayers` carries the reason.
    if (validated.problem.empty()) validated.layers = layerChainOf(model, validated.whyNoLayers);
    return validated;
}

}  // namespace quillon
