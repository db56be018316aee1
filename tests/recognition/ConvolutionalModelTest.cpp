// Reading convolutional models: every file that is not a usable model is refused with a message
// naming it, and nothing crashes; a shipped model runs a batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OnnxModelBuilder.h"
#include "TempDir.h"
#include "common/WholeFile.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
const fs::path kModels = fs::path(QUILLON_SHIPPED_DATA_DIR) / "models";

std::string fileBytes(const std::filesystem::path& file) { return readWholeFile(file.string()).value_or(""); }

struct BadModel {
    const char* name;
    std::string bytes;  // written as the model file; "-" for no file at all
    int classes;
    const char* says;  // in the problem, after the file's name
};

void PrintTo(const BadModel& bad, std::ostream* out) { *out << bad.name; }

class ModelLoaderErrors : public testing::TestWithParam<BadModel> {};

TEST_P(ModelLoaderErrors, RefusesWithAMessageNamingTheFile) {
    test::TempDir dir;
    const fs::path file = dir.path() / "English_Num.onnx";
    if (GetParam().bytes != "-") std::ofstream(file, std::ios::binary) << GetParam().bytes;
    std::string problem;
    EXPECT_EQ(ConvolutionalModel::load(file, GetParam().classes, problem), nullptr);
    EXPECT_NE(problem.find("The model file " + file.string()), std::string::npos) << problem;
    EXPECT_NE(problem.find(GetParam().says), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ModelLoaderErrors,
    testing::Values(BadModel{"Missing", "-", 10, "cannot be read"}, BadModel{"Empty", "", 10, "is not an ONNX model"},
                    BadModel{"Text", "not a model at all\n", 10, "is not an ONNX model"},
                    BadModel{"CutShort", fileBytes(kModels / "English_Num.onnx").substr(0, 4000), 10, "is not an ONNX model"},
                    BadModel{"OtherClassCount", fileBytes(kModels / "English_Num.onnx"), 26, "gives 10 scores a character, not 26"},
                    BadModel{"BrokenWeights", fileBytes(test::testDataDir() / "fuzz-findings" / "model-file" / "nan-scores.onnx"), 10,
                             "gives scores that are not numbers"},
                    // what OpenCV's reader crashed on, and read 2,352 bytes past a buffer on: never handed to it
                    BadModel{"CrashesTheReader", fileBytes(test::testDataDir() / "fuzz-findings" / "model-file" / "reader-crash.onnx"), 10,
                             "fails the ONNX checker: Nodes in a graph must be topologically sorted"},
                    BadModel{"ReadsPastItsWeights",
                             fileBytes(test::testDataDir() / "fuzz-findings" / "model-file" / "initializer-overread.onnx"), 10,
                             "stores 144 bytes for the weights onnx::Conv_17, whose dimensions say 588 float values (2352 bytes)"},
                    BadModel{"OverTheSizeLimit", std::string(33 << 20, 'x'), 10, "over 32 MB"},
                    // 180 convolutions of 64 channels: minutes a page, refused before it is run
                    BadModel{"FarTooSlow", test::slowConvolutionModel(10, 180, 64), 10, "million multiply-adds for one character"},
                    BadModel{"TwoRowsWhateverTheBatch", test::twoRowModel(10), 10, "not a row of 10 for each"}),
    [](const testing::TestParamInfo<BadModel>& info) { return info.param.name; });

TEST(ConvolutionalModel, RunsABatchWithSoftmaxConfidences) {
    std::string problem;
    const auto model = ConvolutionalModel::load(kModels / "English_Num.onnx", 10, problem);
    ASSERT_NE(model, nullptr) << problem;
    ConvolutionInput one{};  // a "1": a bar down the middle
    for (int y = 3; y < 29; ++y)
        for (int x = 14; x < 18; ++x) one[static_cast<std::size_t>(y * kConvolutionSide + x)] = 255;
    const std::vector<std::optional<Classification>> results = model->classify({one, one, ConvolutionInput{}});
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(results[0] && results[1] && results[2]);
    EXPECT_EQ(results[0]->index, 1);
    EXPECT_GT(results[0]->confidence, 0.5f);
    EXPECT_LE(results[0]->confidence + results[0]->runnerUpConfidence, 1.0f);
    EXPECT_EQ(results[1]->index, results[0]->index) << "the same input gives the same answer within a batch";
    EXPECT_FLOAT_EQ(results[1]->confidence, results[0]->confidence);
    EXPECT_EQ(ConvolutionalModel::fileName(Script::Devanagari, FieldKind::Numerals), "Devnagari_Num.onnx");
}

}  // namespace
}  // namespace quillon
