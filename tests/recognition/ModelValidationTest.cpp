// Model files checked before OpenCV's reader sees them: a valid model of each kind that ships
// passes; each way a file can misstate itself is refused, saying which check it fails.
#include <gtest/gtest.h>

#include <onnx/onnx_pb.h>

#include <filesystem>
#include <functional>

#include "TempDir.h"
#include "common/WholeFile.h"
#include "recognition/ModelValidation.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using onnx::TensorProto;

// Passes a view of the string's bytes, so the string must live until the call returns; an empty
// result means the file passed. Ten classes is the default because the seed models have ten.
std::string validationOf(const std::string& bytes, int classes = 10) {
    return modelValidationProblem({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, classes);
}

TEST(ModelValidation, EveryShippedModelAndSeedPasses) {
    for (const auto& [file, classes] : std::vector<std::pair<std::string, int>>{
             {"English_Num", 10}, {"English_Abh", 26}, {"English_Aln", 36}, {"Bangla_Num", 10}, {"Devnagari_Num", 10}})
        EXPECT_EQ(validationOf(readWholeFile((fs::path(QUILLON_SHIPPED_DATA_DIR) / "models" / (file + ".onnx")).string()).value(), classes),
                  "")
            << file;
    // Every file in this directory is checked as a model of ten classes, so a seed with another
    // count, or one meant to be refused, would fail here.
    for (const auto& entry : fs::directory_iterator(test::testDataDir() / "fuzz-seeds" / "model-file"))
        EXPECT_EQ(validationOf(readWholeFile(entry.path().string()).value()), "") << entry.path();
}

// The small seed model (Conv, Relu, MaxPool, Flatten, Gemm; weights as raw bytes), changed.
struct Misstatement {
    // A case changes the parsed seed in place. The text in says need only be part of the message,
    // so it can leave out the wording around it.
    const char* name;
    std::function<void(onnx::ModelProto&)> change;
    const char* says;
};

// Lets GoogleTest name a failing case instead of printing the struct's bytes.
void PrintTo(const Misstatement& m, std::ostream* out) { *out << m.name; }

// Picks the first initializer with four dimensions, which a convolution's weights have and a fully
// connected layer's matrix does not. The reference points into the model, so edits reach the file.
// Only the number of dimensions is looked at, so a case may change their values and call this
// again.
TensorProto& convolutionWeights(onnx::ModelProto& model) {
    for (TensorProto& tensor : *model.mutable_graph()->mutable_initializer())
        if (tensor.dims_size() == 4) return tensor;
    throw std::logic_error("the seed has no convolution weights");
}

class ModelMisstatements : public testing::TestWithParam<Misstatement> {};

TEST_P(ModelMisstatements, AreRefusedNamingTheCheck) {
    onnx::ModelProto model;
    // The seed is parsed anew for each case, so no change carries over to the next.
    ASSERT_TRUE(model.ParseFromString(
        readWholeFile((test::testDataDir() / "fuzz-seeds" / "model-file" / "small-convolution.onnx").string()).value()));
    GetParam().change(model);
    // The changed model goes back through bytes, so the check sees it as it would see a file.
    const std::string problem = validationOf(model.SerializeAsString());
    EXPECT_NE(problem.find(GetParam().says), std::string::npos) << problem;
}

// The seed's convolution has 36 float weights in 144 bytes. Raising its last dimension from 3 to
// 49 makes the dimensions say 12 * 49 = 588 values while the bytes stay the same. Cases that
// change a node find it by position, 0 for Conv, 1 for Relu and 2 for MaxPool, so they depend on
// the seed's order.
INSTANTIATE_TEST_SUITE_P(
    Files, ModelMisstatements,
    testing::Values(
        Misstatement{"MoreDimensionsThanData", [](onnx::ModelProto& m) { convolutionWeights(m).set_dims(3, 49); },
                     "fails validation: it stores 144 bytes for the weights onnx::Conv_17, whose dimensions say 588 float values"},
        Misstatement{"FewerValuesThanDimensions",
                     [](onnx::ModelProto& m) {
                         TensorProto& weights = convolutionWeights(m);
                         // The raw bytes have to go first. Left in, the weights would be stored in
                         // two forms, which is the case after this one.
                         weights.clear_raw_data();
                         for (int i = 0; i < 3; ++i) weights.add_float_data(0.5f);
                     },
                     "stores 3 values for the weights onnx::Conv_17, whose dimensions say 36 float values"},
        Misstatement{"RawAndTypedValues", [](onnx::ModelProto& m) { convolutionWeights(m).add_float_data(1.0f); }, "twice"},
        Misstatement{"ValuesOfAnotherType",
                     [](onnx::ModelProto& m) {
                         convolutionWeights(m).clear_raw_data();
                         // There are 36 values, as the dimensions ask, so only their field
                         // disagrees with the declared float type.
                         for (int i = 0; i < 36; ++i) convolutionWeights(m).add_int64_data(1);
                     },
                     "in fields of another element type"},
        Misstatement{"ANameThatIsATerminalCommand",  // named as printable text only
                     [](onnx::ModelProto& m) {
                         // The control bytes at both ends appear as ? in the expected message. The
                         // negative dimension set next is what makes a message quote the name at
                         // all.
                         convolutionWeights(m).set_name("\x1b]0;owned\x07");
                         convolutionWeights(m).set_dims(0, -1);
                     },
                     "the weights ?]0;owned? a negative dimension"},
        Misstatement{"NegativeDimension", [](onnx::ModelProto& m) { convolutionWeights(m).set_dims(0, -4); }, "a negative dimension (-4)"},
        Misstatement{"DimensionsThatOverflow",
                     [](onnx::ModelProto& m) {
                         // Four dimensions of 2^40 multiply to 2^160, far beyond 64 bits, so the
                         // size has to be refused without relying on the full product. The braces
                         // make the 1 a 64-bit number, as an int cannot be shifted by 40.
                         for (int i = 0; i < 4; ++i) convolutionWeights(m).set_dims(i, std::int64_t{1} << 40);
                     },
                     "over 16777216 values"},
        Misstatement{"DataInAnotherFile",
                     [](onnx::ModelProto& m) {
                         TensorProto& weights = convolutionWeights(m);
                         // The raw bytes stay in the tensor, so the refusal rests on the external
                         // location and not on absent data.
                         weights.set_data_location(TensorProto::EXTERNAL);
                         auto* where = weights.add_external_data();
                         where->set_key("location");
                         where->set_value("../../etc/passwd");
                     },
                     "in another file"},
        Misstatement{"StringWeights", [](onnx::ModelProto& m) { convolutionWeights(m).set_data_type(TensorProto::STRING); },
                     "an element type (8)"},
        Misstatement{"AnOperatorOfAnotherKind", [](onnx::ModelProto& m) { m.mutable_graph()->mutable_node(1)->set_op_type("Upsample"); },
                     "uses the operator Upsample"},
        Misstatement{"AnotherDomain",
                     [](onnx::ModelProto& m) {
                         m.mutable_graph()->mutable_node(1)->set_domain("com.example");
                         // A node's domain needs a matching import for the model to be well
                         // formed; the expected message names the import.
                         auto* opset = m.add_opset_import();
                         opset->set_domain("com.example");
                         opset->set_version(1);
                     },
                     "imports the operators of the domain com.example"},
        Misstatement{"AConstantMisstated",
                     [](onnx::ModelProto& m) {
                         onnx::NodeProto* constant = m.mutable_graph()->add_node();
                         constant->set_op_type("Constant");
                         // No node reads this output, so the constant does not affect the scores,
                         // yet its tensor is checked as the initializers are.
                         constant->add_output("unused");
                         onnx::AttributeProto* value = constant->add_attribute();
                         value->set_name("value");
                         value->set_type(onnx::AttributeProto::TENSOR);
                         value->mutable_t()->set_data_type(TensorProto::FLOAT);
                         // Claims 100 floats and stores none.
                         value->mutable_t()->add_dims(100);
                     },
                     "stores 0 values for the constant value of the operation Constant"},
        Misstatement{"ConvolutionInNoGroup",  // OpenCV's reader divides by it
                     [](onnx::ModelProto& m) {
                         // The attribute is looked up by name. If the seed's convolution did not
                         // carry group, nothing would change and the case would fail for want of a
                         // message.
                         for (onnx::AttributeProto& a : *m.mutable_graph()->mutable_node(0)->mutable_attribute())
                             if (a.name() == "group") a.set_i(0);
                     },
                     "gives the operation /0/Conv group 0, outside 1 to 1024"},
        Misstatement{"PoolingByNothing",
                     [](onnx::ModelProto& m) {
                         // Only the second stride becomes 0 and the first stays valid, so checking
                         // just the first entry would miss it.
                         for (onnx::AttributeProto& a : *m.mutable_graph()->mutable_node(2)->mutable_attribute())
                             if (a.name() == "strides") a.set_ints(1, 0);
                     },
                     "strides 0, outside 1 to 64"},
        Misstatement{"TwoInputs", [](onnx::ModelProto& m) { *m.mutable_graph()->add_input() = m.graph().input(0); }, "more than one input"},
        Misstatement{
            "ImagesOfAnotherSize",
            [](onnx::ModelProto& m) {
                // Dimension 2 of batch, channel, height, width is the height; the other three stay
                // as a character model needs them.
                m.mutable_graph()->mutable_input(0)->mutable_type()->mutable_tensor_type()->mutable_shape()->mutable_dim(2)->set_dim_value(
                    28);
            },
            "takes an input of another shape; a character model takes a batch of 1 x 32 x 32 float images"},
        Misstatement{"TwoOutputs", [](onnx::ModelProto& m) { *m.mutable_graph()->add_output() = m.graph().output(0); }, "gives 2 outputs"},
        Misstatement{"NodesOutOfOrder", [](onnx::ModelProto& m) { m.mutable_graph()->mutable_node()->SwapElements(0, 1); },
                     "fails the ONNX checker: Nodes in a graph must be topologically sorted"}),
    [](const testing::TestParamInfo<Misstatement>& info) { return info.param.name; });

}  // namespace
}  // namespace quillon
