// Every shipped model gives the same answers whichever runtime runs it: XNNPACK, from the layers
// our own code reads out of the file, against OpenCV's DNN module, the reference, on the same
// batches of drawn characters no training saw. The two add up the same products in other orders
// (XNNPACK's kernels and our own block and vectorise otherwise, and the batch norms are folded into the
// convolutions here, not in OpenCV), so a probability may differ in its last float digits: each
// is held within 1e-4 of OpenCV's, and the class must be the same wherever OpenCV's best two
// classes lie further apart than that.
#include <gtest/gtest.h>

#include <cmath>

#include "Accuracy.h"

namespace quillon::train {
namespace {

struct ShippedModel {
    Script script;
    FieldKind kind;
};

class ModelRuntimes : public testing::TestWithParam<ShippedModel> {};

TEST_P(ModelRuntimes, XnnpackGivesOpenCvsScores) {
    const std::filesystem::path data = QUILLON_SHIPPED_DATA_DIR;
    const ShippedModel& shipped = GetParam();
    const std::filesystem::path file = data / "models" / ConvolutionalModel::fileName(shipped.script, shipped.kind);
    std::string problem;
    const auto reference = ConvolutionalModel::load(file, classCount(shipped.kind), problem, ModelRuntime::OpenCv);
    ASSERT_NE(reference, nullptr) << problem;
    const auto xnnpack = ConvolutionalModel::load(file, classCount(shipped.kind), problem, ModelRuntime::Xnnpack);
    ASSERT_NE(xnnpack, nullptr) << problem;
    ASSERT_EQ(xnnpack->runtime(), ModelRuntime::Xnnpack) << "the shipped models are chains of layers XNNPACK builds";
    EXPECT_EQ(reference->runtime(), ModelRuntime::OpenCv);

    const auto drawn =
        unseenCharacters(shipped.kind, shipped.script, readIdxDigits(heldOutDigitFiles(data)), defaultFonts(shipped.script), 20261218);
    Notices quiet;
    std::vector<ConvolutionInput> inputs;
    for (const DrawnCharacter& character : drawn)
        if (const auto input = convolutionInput(character.image->rows(), character.image->width(), character.image->height(), quiet))
            inputs.push_back(*input);
    ASSERT_FALSE(inputs.empty());
    // batches of the sizes pages give, and one beyond the runtime's 16 at a time, each over the
    // first 300 characters at least
    std::size_t compared = 0;
    for (const std::size_t batch : {std::size_t{1}, std::size_t{7}, std::size_t{22}, std::size_t{150}}) {
        for (std::size_t first = 0; first < std::min<std::size_t>(inputs.size(), 300); first += batch) {
            std::vector<ConvolutionInput> part;
            for (std::size_t i = first; i < first + batch; ++i) part.push_back(inputs[i % inputs.size()]);
            const auto expected = reference->classify(part);
            const auto got = xnnpack->classify(part);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_TRUE(expected[i] && got[i]);
                ASSERT_EQ(got[i]->probabilities.size(), expected[i]->probabilities.size());
                for (std::size_t k = 0; k < got[i]->probabilities.size(); ++k)
                    ASSERT_NEAR(got[i]->probabilities[k], expected[i]->probabilities[k], 1e-4)
                        << "character " << first + i << ", class " << k << ", batch of " << batch;
                if (expected[i]->confidence - expected[i]->runnerUpConfidence > 1e-4) {
                    EXPECT_EQ(got[i]->index, expected[i]->index);
                }
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 4 * std::min<std::size_t>(inputs.size(), 300));
}

INSTANTIATE_TEST_SUITE_P(Shipped, ModelRuntimes,
                         testing::Values(ShippedModel{Script::English, FieldKind::Numerals},
                                         ShippedModel{Script::English, FieldKind::Letters},
                                         ShippedModel{Script::English, FieldKind::Alphanumeric},
                                         ShippedModel{Script::Bangla, FieldKind::Numerals},
                                         ShippedModel{Script::Devanagari, FieldKind::Numerals}),
                         [](const testing::TestParamInfo<ShippedModel>& info) { return networkName(info.param.script, info.param.kind); });

}  // namespace
}  // namespace quillon::train
