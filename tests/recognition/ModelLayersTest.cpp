// The operators a character model may be built of, folded into XNNPACK's layers, give the scores
// OpenCV gives for the same file: batch norms alone and after a layer, padded and ceil-mode pools,
// grouped convolutions, reshapes, matrix products with a bias added, a softmax. A graph that is
// not a chain of such layers is left to OpenCV, which runs or refuses it as before.
#include <gtest/gtest.h>

#include <onnx/onnx_pb.h>

#include <fstream>
#include <functional>
#include <random>

#include "OnnxModelBuilder.h"
#include "TempDir.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon {
namespace {

using onnx::TensorProto;

// A model written through ONNX's own classes, its weights drawn at random.
class ModelBuilder {
public:
    // The empty domain stands for ONNX's standard operators, and opset 11 decides which attributes
    // and defaults they have. The negative first dimension leaves the batch size open.
    ModelBuilder() {
        model_.set_ir_version(7);
        auto* opset = model_.add_opset_import();
        opset->set_domain("");
        opset->set_version(11);
        graph().set_name("test");
        valueInfo(graph().add_input(), "image", {-1, 1, 32, 32});
    }

    // Adds a float initializer and returns its name, so a call can stand directly in a node's
    // input list. Dimensions {6, 1, 3, 3} draw 54 values. Each name may be used once in a model.
    // The draws come from one sequence, so adding or reordering calls changes all later weights;
    // calls inside a braced list run left to right, which keeps that order fixed.
    std::string weights(const std::string& name, const std::vector<std::int64_t>& dims, float least = -0.5f, float most = 0.5f) {
        TensorProto& tensor = *graph().add_initializer();
        tensor.set_name(name);
        tensor.set_data_type(TensorProto::FLOAT);
        std::int64_t count = 1;
        for (const std::int64_t dim : dims) {
            tensor.add_dims(dim);
            count *= dim;
        }
        std::uniform_real_distribution<float> value(least, most);
        for (std::int64_t i = 0; i < count; ++i) tensor.add_float_data(value(random_));
        return name;
    }
    // Reshape takes its target as a one-dimensional INT64 tensor, hence the single dimension
    // holding the number of values.
    std::string shape(const std::string& name, const std::vector<std::int64_t>& values) {
        TensorProto& tensor = *graph().add_initializer();
        tensor.set_name(name);
        tensor.set_data_type(TensorProto::INT64);
        tensor.add_dims(static_cast<std::int64_t>(values.size()));
        for (const std::int64_t v : values) tensor.add_int64_data(v);
        return name;
    }

    // The node's output, named after it; `ints` and `floats` its attributes.
    std::string node(const std::string& op, const std::vector<std::string>& inputs,
                     const std::vector<std::pair<std::string, std::vector<std::int64_t>>>& ints = {},
                     const std::vector<std::pair<std::string, float>>& floats = {}) {
        onnx::NodeProto& node = *graph().add_node();
        node.set_op_type(op);
        // The node is already in the graph when it is counted, so the first output ends in 1. The
        // position keeps names apart when an operator is used twice: a graph may hold
        // BatchNormalization1 and BatchNormalization3. Since a node's inputs must be named before
        // it is added, the nodes also end up in the topological order ONNX asks for.
        const std::string output = op + std::to_string(graph().node_size());
        node.set_name(output);
        for (const std::string& input : inputs) node.add_input(input);
        node.add_output(output);
        for (const auto& [name, values] : ints) {
            onnx::AttributeProto& attribute = *node.add_attribute();
            attribute.set_name(name);
            // An ONNX attribute records whether it holds one integer or a list, and readers look
            // in the matching field. The names here are the single ones; kernel_shape, strides,
            // pads and dilations are lists. Another single integer attribute has to be added to
            // this line, or it is written as a list of one.
            const bool single = name == "group" || name == "axis" || name == "ceil_mode" || name == "count_include_pad" || name == "transB";
            attribute.set_type(single ? onnx::AttributeProto::INT : onnx::AttributeProto::INTS);
            if (single)
                attribute.set_i(values.front());
            else
                for (const std::int64_t v : values) attribute.add_ints(v);
        }
        for (const auto& [name, value] : floats) {
            onnx::AttributeProto& attribute = *node.add_attribute();
            attribute.set_name(name);
            attribute.set_type(onnx::AttributeProto::FLOAT);
            attribute.set_f(value);
        }
        return output;
    }

    // Declares the graph's output and returns the file's bytes. It belongs last, and once per
    // builder, since another call would declare a second output.
    std::string file(const std::string& scores, int classes) {
        valueInfo(graph().add_output(), scores, {-1, classes});
        return model_.SerializeAsString();
    }

private:
    onnx::GraphProto& graph() { return *model_.mutable_graph(); }
    static void valueInfo(onnx::ValueInfoProto* info, const std::string& name, const std::vector<std::int64_t>& dims) {
        info->set_name(name);
        auto* tensor = info->mutable_type()->mutable_tensor_type();
        tensor->set_elem_type(TensorProto::FLOAT);
        for (const std::int64_t dim : dims) {
            auto* d = tensor->mutable_shape()->add_dim();
            // A named dimension may take any size at run time, while a value is fixed. This lets
            // one file serve a batch of nine images or of one.
            if (dim < 0)
                d->set_dim_param("N");
            else
                d->set_dim_value(dim);
        }
    }
    onnx::ModelProto model_;
    // The fixed seed gives each builder the same sequence, so a case builds the same weights on
    // every run with the same standard library.
    std::mt19937 random_{7};
};

// The inputs follow ONNX's order: data, scale, bias, mean, variance, each of the last four with
// one value per channel. The variance is drawn from 0.5 up because the operator divides by the
// square root of variance plus epsilon. The letter added to the name keeps the four initializers
// apart.
std::string batchNorm(ModelBuilder& m, const std::string& in, const std::string& name, std::int64_t channels) {
    // This epsilon is not ONNX's default of 1e-5, so a loader that ignored the attribute would
    // scale by a slightly different factor.
    return m.node("BatchNormalization",
                  {in, m.weights(name + "s", {channels}, 0.5f, 1.5f), m.weights(name + "b", {channels}), m.weights(name + "m", {channels}),
                   m.weights(name + "v", {channels}, 0.5f, 2.0f)},
                  {}, {{"epsilon", 1e-3f}});
}

// One case of the suite: a name, which becomes part of the test's name, and a function that fills
// a fresh builder and returns the finished file.
struct Graph {
    const char* name;
    std::function<std::string(ModelBuilder&)> build;  // the model file, of 10 classes
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Graph.
// Without it a failure would print the struct's bytes.
void PrintTo(const Graph& graph, std::ostream* out) { *out << graph.name; }

class LayerGraphs : public testing::TestWithParam<Graph> {};

TEST_P(LayerGraphs, XnnpackGivesOpenCvsScores) {
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "model.onnx";
    ModelBuilder builder;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before either load reads it.
    std::ofstream(file, std::ios::binary) << GetParam().build(builder);
    std::string problem;
    const auto reference = ConvolutionalModel::load(file, 10, problem, ModelRuntime::OpenCv);
    ASSERT_NE(reference, nullptr) << problem;
    const auto xnnpack = ConvolutionalModel::load(file, 10, problem, ModelRuntime::Xnnpack);
    ASSERT_NE(xnnpack, nullptr) << problem;
    // Asking for XNNPACK may still give a model that runs on OpenCV. Without this check such a
    // case would compare OpenCV with itself and pass.
    ASSERT_EQ(xnnpack->runtime(), ModelRuntime::Xnnpack);

    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<ConvolutionInput> inputs(9);
    // About 78 percent of the pixels, 200 of 256, are zero; the others take a second draw over the
    // full range.
    for (ConvolutionInput& input : inputs)
        for (std::uint8_t& v : input) v = static_cast<std::uint8_t>(level(random) < 200 ? 0 : level(random));
    const auto expected = reference->classify(inputs), got = xnnpack->classify(inputs);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(expected[i] && got[i]);
        // The runtimes may add up in different orders, so the probabilities are held to a
        // tolerance and not to equality.
        for (std::size_t k = 0; k < got[i]->probabilities.size(); ++k)
            EXPECT_NEAR(got[i]->probabilities[k], expected[i]->probabilities[k], 1e-4) << "image " << i << ", class " << k;
    }
}

// The last argument turns each case's name into the test's suffix, so the names must be unique and
// free of spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(
    Operators, LayerGraphs,
    testing::Values(
        Graph{"BatchNormsAfterAConvolutionAndAlone",
              [](ModelBuilder& m) {
                  std::string x = batchNorm(m, "image", "first", 1);  // alone, before any layer
                  x = m.node("Conv", {x, m.weights("c1", {6, 1, 3, 3})}, {{"kernel_shape", {3, 3}}, {"pads", {1, 1, 1, 1}}});
                  // Folding amounts to multiplying each of the six filters by s / sqrt(v +
                  // epsilon). As the convolution has no bias of its own, it gains one: b - m * s /
                  // sqrt(v + epsilon).
                  x = batchNorm(m, x, "second", 6);  // folded into the convolution
                  x = m.node("Relu", {x});
                  x = m.node("MaxPool", {x}, {{"kernel_shape", {2, 2}}, {"strides", {2, 2}}});
                  x = batchNorm(m, x, "third", 6);  // after a pooling
                  x = m.node("Flatten", {x}, {{"axis", {1}}});
                  // The padded convolution keeps 32 x 32 and the pooling halves it, so 6 * 16 * 16
                  // = 1536 values come in. With transB the weights are stored as outputs by
                  // inputs.
                  return m.file(
                      m.node("Gemm", {x, m.weights("fc", {10, 6 * 16 * 16}, -0.05f, 0.05f), m.weights("fcb", {10})}, {{"transB", {1}}}),
                      10);
              }},
        Graph{"PaddedCeilPoolsAndGroups",
              [](ModelBuilder& m) {
                  // ONNX lists pads as top, left, bottom, right. The height is (32 + 4 - 5) / 2 +
                  // 1 = 16 and the width (32 + 2 - 5) / 2 + 1 = 15, both divisions rounded down,
                  // so swapped axes would show in the shape.
                  std::string x = m.node("Conv", {"image", m.weights("c1", {8, 1, 5, 5}), m.weights("b1", {8})},
                                         {{"kernel_shape", {5, 5}}, {"strides", {2, 2}}, {"pads", {2, 1, 2, 1}}});
                  x = m.node("Relu", {x});
                  // With four groups each filter sees 8 / 4 = 2 input channels, the second weight
                  // dimension. Dilation 2 spreads the 3 x 3 kernel over 5 x 5, which takes 4 off
                  // each side.
                  x = m.node("Conv", {x, m.weights("c2", {8, 2, 3, 3})}, {{"kernel_shape", {3, 3}}, {"group", {4}}, {"dilations", {2, 2}}});
                  // Padding is left out of the average by default, so the top left window divides
                  // by its 4 real values and not by 9.
                  x = m.node("AveragePool", {x}, {{"kernel_shape", {3, 3}}, {"strides", {2, 2}}, {"pads", {1, 1, 1, 0}}});
                  // For the width of 5, (5 - 2) / 2 = 1.5 is rounded up, giving 3 columns where
                  // rounding down gives 2. The weights below count on 3.
                  x = m.node("MaxPool", {x}, {{"kernel_shape", {2, 2}}, {"strides", {2, 2}}, {"ceil_mode", {1}}});
                  // The 0 keeps the batch size and the -1 is worked out as 8 * 3 * 3 = 72, so this
                  // reshape is a flattening.
                  x = m.node("Reshape", {x, m.shape("flat", {0, -1})});
                  // 16 x 15 -> 12 x 11 -> 6 x 5 -> 3 x 3, the last column by the ceiling alone
                  x = m.node("MatMul", {x, m.weights("w", {8 * 3 * 3, 10}, -0.2f, 0.2f)});
                  // MatMul has no bias. Adding a constant row of 10 to each image's scores makes
                  // the pair equal to one fully connected layer.
                  return m.file(m.node("Add", {x, m.weights("bias", {10})}), 10);
              }},
        Graph{"DilatedPaddedAndOneByOneConvolutionsGlobalPoolAndSoftmax",
              [](ModelBuilder& m) {
                  // The dilated kernel covers 5 rows and 7 columns, so the output is 32 + 1 - 5 +
                  // 1 = 29 high and 32 + 4 - 7 + 1 = 30 wide.
                  std::string x = m.node("Conv", {"image", m.weights("c1", {10, 1, 3, 3})},
                                         {{"kernel_shape", {3, 3}}, {"dilations", {2, 3}}, {"pads", {1, 2, 0, 2}}});
                  x = m.node("Conv", {x, m.weights("c2", {10, 10, 1, 1})}, {{"kernel_shape", {1, 1}}});  // a 1 x 1 one
                  // Averages each channel to one value, so the 10 channels become the 10 class
                  // scores with no fully connected layer.
                  x = m.node("GlobalAveragePool", {x});
                  x = m.node("Flatten", {x}, {{"axis", {1}}});
                  x = m.node("Relu", {x});
                  return m.file(m.node("Softmax", {x}, {{"axis", {1}}}), 10);
              }}),
    [](const testing::TestParamInfo<Graph>& info) { return info.param.name; });

// A reshape that is no flattening, and a branch, are no chain, and a layer XNNPACK will not build
// stops it: OpenCV runs or refuses the model.
TEST(LayerGraphs, OtherGraphsAreLeftToOpenCv) {
    test::TempDir dir;
    std::string problem;
    const std::filesystem::path twoRows = dir.path() / "two-rows.onnx";
    std::ofstream(twoRows, std::ios::binary) << test::twoRowModel(10);
    // Falling back does not rescue this model: its output does not fit the classes, so the load
    // itself fails and says why.
    EXPECT_EQ(ConvolutionalModel::load(twoRows, 10, problem, ModelRuntime::Xnnpack), nullptr);
    EXPECT_NE(problem.find("not a row of 10 for each"), std::string::npos) << problem;

    ModelBuilder m;
    const std::string flat = m.node("Flatten", {"image"}, {{"axis", {1}}});
    const std::string a = m.node("Gemm", {flat, m.weights("a", {10, 1024}, -0.01f, 0.01f)}, {{"transB", {1}}});
    const std::string b = m.node("Gemm", {flat, m.weights("b", {10, 1024}, -0.01f, 0.01f)}, {{"transB", {1}}});
    const std::filesystem::path branched = dir.path() / "branched.onnx";
    // Both inputs of this Add are computed from the same flattened image. Neither is a stored
    // bias, so it cannot be folded into the layer before it.
    std::ofstream(branched, std::ios::binary) << m.file(m.node("Add", {a, b}), 10);
    const auto model = ConvolutionalModel::load(branched, 10, problem, ModelRuntime::Xnnpack);
    ASSERT_NE(model, nullptr) << problem;
    // The load succeeds though another runtime was asked for; callers learn from runtime() which
    // one they got.
    EXPECT_EQ(model->runtime(), ModelRuntime::OpenCv);
    EXPECT_EQ(model->classify({ConvolutionInput{}}).size(), 1u);

    // a chain of layers, one of which XNNPACK will not build: a 1 x 1 max pooling
    ModelBuilder p;
    // A 1 x 1 pooling changes nothing, so 32 * 32 = 1024 values still reach the last layer. The
    // graph is a plain chain, and the fallback here comes from building the layer, not from the
    // graph's form.
    std::string x = p.node("MaxPool", {"image"}, {{"kernel_shape", {1, 1}}});
    x = p.node("Flatten", {x}, {{"axis", {1}}});
    const std::filesystem::path refused = dir.path() / "refused.onnx";
    std::ofstream(refused, std::ios::binary) << p.file(p.node("Gemm", {x, p.weights("w", {10, 1024}, -0.01f, 0.01f)}, {{"transB", {1}}}),
                                                       10);
    const auto onOpenCv = ConvolutionalModel::load(refused, 10, problem, ModelRuntime::Xnnpack);
    ASSERT_NE(onOpenCv, nullptr) << problem;
    EXPECT_EQ(onOpenCv->runtime(), ModelRuntime::OpenCv);
}

}  // namespace
}  // namespace quillon
