#include <gtest/gtest.h>

#include <random>

#include "FieldImageSynth.h"
#include "LogisticNetwork.h"
#include "MnistDigits.h"
#include "TempDir.h"
#include "recognition/NetworkFiles.h"

namespace quillon::train {
namespace {

// MNIST's training split without the held-out digits: a digit the held-out ones hold, as the IDX
// files store it, is left out however it was read; every other digit stays, in order.
TEST(Trainer, TheTrainingSplitLeavesTheHeldOutDigitsOut) {
    std::vector<MnistDigit> split(4);
    for (int i = 0; i < 4; ++i) {
        split[static_cast<std::size_t>(i)].label = i;
        split[static_cast<std::size_t>(i)].ink[static_cast<std::size_t>(100 + i)] = 0.5f + 0.1f * static_cast<float>(i);
    }
    const test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    writeIdxDigits(split, mnistDataFiles(dir.path(), MnistSplit::Training));
    std::vector<MnistDigit> heldOut{split[1], split[3]};
    heldOut[0].ink[101] += 0.0004f;  // read back from the data folder's own IDX files: the same bytes
    const std::vector<MnistDigit> kept = mnistTrainingSplitWithout(dir.path(), heldOut);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].label, 0);
    EXPECT_EQ(kept[1].label, 2);
}

// What the trainer writes, the recogniser reads back and runs to the same outputs.
TEST(Trainer, WrittenNetworksClassifyAsTrained) {
    std::mt19937 random(11);
    LogisticNetwork network({kNetworkInputs, 12, 7, 10}, random);
    FeatureGrid a{}, b{};
    for (std::size_t i = 0; i < a.size(); i += 2) a[i] = 1;
    for (std::size_t i = 0; i < b.size(); i += 5) b[i] = 1;
    for (int step = 0; step < 50; ++step) {
        network.train(a, 3, 0.1f, 0.5f);
        network.train(b, 8, 0.1f, 0.5f);
    }
    EXPECT_EQ(network.classify(a), 3);
    EXPECT_EQ(network.classify(b), 8);

    test::TempDir dir;
    network.write(dir.path(), networkName(Script::English, FieldKind::Numerals), 50, 0.1f, 0.5f, 11);
    std::string problem;
    const auto written = loadNetwork(dir.path(), Script::English, FieldKind::Numerals, problem);
    ASSERT_TRUE(written) << problem;
    EXPECT_EQ(written->description.layerSizes, (std::vector<std::int32_t>{1024, 12, 7, 10}));
    EXPECT_EQ(classify(*written, a).index, 3);
    EXPECT_EQ(classify(*written, b).index, 8);
}

TEST(Trainer, CharactersAreDrawnAsExtractionSavesThem) {
    std::array<float, 28 * 28> ink{};
    for (int y = 6; y < 22; ++y)
        for (int x = 12; x < 16; ++x) ink[static_cast<std::size_t>(y * 28 + x)] = 1.0f;
    std::mt19937 random(5);
    int saved = 0;
    for (int i = 0; i < 20; ++i) {
        const Handwriting hand = randomHandwriting(random);
        const SharedRows image = drawFieldImage(ink.data(), 28, hand, random);
        if (!image) continue;  // judged empty by extraction, as a faint box would be
        ++saved;
        // Cut from its box and cropped to the ink: about the hand's height at the scanner's
        // scale, dark strokes on light paper.
        EXPECT_GE(image->height(), hand.height * hand.scanScale - 3) << i;
        EXPECT_LE(image->height(), hand.height + 6) << i;
        Pixel darkest = 255;
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) darkest = std::min(darkest, (*image)[y][x]);
        EXPECT_LT(darkest, 50) << i;
    }
    EXPECT_GE(saved, 15);
}

}  // namespace
}  // namespace quillon::train
