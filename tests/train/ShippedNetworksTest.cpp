// The shipped networks keep reading writing they never trained on at least as well as they did
// when they were trained, less a small margin: a change to feature extraction, the classifier or
// the network files that costs accuracy fails here.
#include <gtest/gtest.h>

#include <sstream>

#include "Accuracy.h"

namespace quillon::train {
namespace {

struct ShippedNetwork {
    Script script;
    FieldKind kind;
    double floorPercent;
};

class ShippedNetworks : public testing::TestWithParam<ShippedNetwork> {};

TEST_P(ShippedNetworks, ReadUnseenWritingAboveTheirFloor) {
    const ShippedNetwork& shipped = GetParam();
    const std::filesystem::path data = QUILLON_SHIPPED_DATA_DIR;
    std::string problem;
    const auto network = loadNetwork(data / "networks", shipped.script, shipped.kind, problem);
    ASSERT_TRUE(network) << problem;

    const std::vector<MnistDigit> heldOutDigits = readIdxDigits(heldOutDigitFiles(data));
    const unsigned trainerSeed = 20261215;
    const auto unseen = unseenSamples(shipped.kind, shipped.script, heldOutDigits, defaultFonts(shipped.script), trainerSeed);
    const Accuracy accuracy = measureAccuracy(*network, unseen);
    std::ostringstream report;
    printAccuracy(report, accuracy, shipped.kind);
    EXPECT_GE(accuracy.percent(), shipped.floorPercent) << report.str();
}

INSTANTIATE_TEST_SUITE_P(All, ShippedNetworks,
                         // Reached when trained: 95.88, 92.68, 84.26, 100 and 99 %.
                         testing::Values(ShippedNetwork{Script::English, FieldKind::Numerals, 93.5},
                                         ShippedNetwork{Script::English, FieldKind::Letters, 90.0},
                                         ShippedNetwork{Script::English, FieldKind::Alphanumeric, 81.5},
                                         ShippedNetwork{Script::Bangla, FieldKind::Numerals, 97.0},
                                         ShippedNetwork{Script::Devanagari, FieldKind::Numerals, 96.0}),
                         [](const testing::TestParamInfo<ShippedNetwork>& info) {
                             return networkName(info.param.script, info.param.kind);
                         });

}  // namespace
}  // namespace quillon::train
