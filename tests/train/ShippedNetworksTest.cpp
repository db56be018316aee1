// The shipped networks and convolutional models keep reading writing they never trained on at
// least as well as they did when they were trained, less a small margin: a change to feature
// extraction, recognition's input, the classifiers or the shipped files that costs accuracy fails
// here. Both read the same drawn characters.
#include <gtest/gtest.h>

#include <sstream>

#include "Accuracy.h"

namespace quillon::train {
namespace {

struct ShippedRecognisers {
    Script script;
    FieldKind kind;
    double networkFloorPercent;
    double modelFloorPercent;
};

class ShippedRecognisersTest : public testing::TestWithParam<ShippedRecognisers> {};

TEST_P(ShippedRecognisersTest, ReadUnseenWritingAboveTheirFloors) {
    const ShippedRecognisers& shipped = GetParam();
    const std::filesystem::path data = QUILLON_SHIPPED_DATA_DIR;
    std::string problem;
    const auto network = loadNetwork(data / "networks", shipped.script, shipped.kind, problem);
    ASSERT_TRUE(network) << problem;
    const auto model = ConvolutionalModel::load(data / "models" / ConvolutionalModel::fileName(shipped.script, shipped.kind),
                                                classCount(shipped.kind), problem);
    ASSERT_NE(model, nullptr) << problem;

    const std::vector<MnistDigit> heldOutDigits = readIdxDigits(heldOutDigitFiles(data));
    const unsigned trainerSeed = 20261215;
    const auto unseen = unseenCharacters(shipped.kind, shipped.script, heldOutDigits, defaultFonts(shipped.script), trainerSeed);
    const auto expectAbove = [&](const Accuracy& accuracy, double floor, const char* recogniser) {
        std::ostringstream report;
        printAccuracy(report, accuracy, shipped.kind);
        EXPECT_GE(accuracy.percent(), floor) << recogniser << ": " << report.str();
    };
    expectAbove(measureAccuracy(*network, featureSamples(unseen)), shipped.networkFloorPercent, "wavelet network");
    expectAbove(measureAccuracy(*model, unseen), shipped.modelFloorPercent, "convolutional model");
}

INSTANTIATE_TEST_SUITE_P(All, ShippedRecognisersTest,
                         // Reached when trained, networks: 95.88, 92.68, 84.26, 100 and 99 %; models: 98.65, 97.06, 92.20, 100
                         // and 100 %.
                         testing::Values(ShippedRecognisers{Script::English, FieldKind::Numerals, 93.5, 97.5},
                                         ShippedRecognisers{Script::English, FieldKind::Letters, 90.0, 96.5},
                                         ShippedRecognisers{Script::English, FieldKind::Alphanumeric, 81.5, 90.5},
                                         ShippedRecognisers{Script::Bangla, FieldKind::Numerals, 97.0, 98.0},
                                         ShippedRecognisers{Script::Devanagari, FieldKind::Numerals, 96.0, 98.0}),
                         [](const testing::TestParamInfo<ShippedRecognisers>& info) {
                             return networkName(info.param.script, info.param.kind);
                         });

}  // namespace
}  // namespace quillon::train
