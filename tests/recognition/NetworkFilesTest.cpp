/*
 * Checks how a network is read from its two text files and used to classify a character. The
 * description gives the layer sizes, from which the network is built with room for its weights;
 * the weight text then fills it, and classification picks the greatest output. The later tests run
 * the whole path from image to result on small networks written to a temporary directory, with the
 * notices collected for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "NetworkFixture.h"
#include "NoticeLog.h"
#include "PageDrawing.h"
#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "recognition/Recognition.h"

namespace quillon {
namespace {

// The file names spell the script Devnagari, unlike the enumerator. The suffix _v marks the
// description and _w the weights.
TEST(NetworkFiles, NamesAndPaths) {
    EXPECT_EQ(networkName(Script::English, FieldKind::Numerals), "TrainingOnly32x32_English_Num");
    EXPECT_EQ(networkName(Script::Bangla, FieldKind::Alphanumeric), "TrainingOnly32x32_Bangla_Aln");
    EXPECT_EQ(networkDescriptionPath("D", Script::Devanagari, FieldKind::Letters),
              std::filesystem::path("D") / "TrainingOnly32x32_Devnagari_Abh_v.dat");
    EXPECT_EQ(networkWeightsPath("D", Script::Devanagari, FieldKind::Letters),
              std::filesystem::path("D") / "TrainingOnly32x32_Devnagari_Abh_w.dat");
}

TEST(NetworkFiles, DescriptionValuesAndLayers) {
    NetworkDescription d;
    std::string problem;
    // Tabs, line breaks and repeated spaces all separate values alike. The sixth value is the
    // number of hidden layers, and the layer sizes follow the divisor.
    ASSERT_TRUE(parseNetworkDescription("1 10\n1024\t0.1 0.9 1\n0 1.0 1024\n50   10", d, problem)) << problem;
    EXPECT_EQ(d.outputCount, 10);
    EXPECT_EQ(d.inputCount, 1024);
    EXPECT_EQ(d.hiddenLayers, 1);
    EXPECT_EQ(d.inputDivisor, 1.0f);
    EXPECT_EQ(d.layerSizes, (std::vector<std::int32_t>{1024, 50, 10}));
    const Network network = buildNetwork(d);
    // Each unit has one weight per input and a bias: (1024 + 1) * 50 + (50 + 1) * 10 = 51250 + 510
    // = 51760.
    EXPECT_EQ(network.weights[0].size() + network.weights[1].size(), 51760u);
}

TEST(NetworkFiles, DescriptionsRecognitionCannotUse) {
    // Each text is paired with a part of the message it must bring. The nan and inf divisors need
    // a check of their own, since neither equals 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 10 1024 0.1 0.9 3 0 1.0 1024 5 5 5 10", "3 hidden layers"},
        {"1 10 1000 0.1 0.9 0 0 1.0 1000 10", "1024 features"},
        {"1 76 1024 0.1 0.9 0 0 1.0 1024 80", "output count 76"},
        {"1 10 1024 0.1 0.9 0 0 1.0 1024 5", "output count 10"},
        {"1 10 1024 0.1 0.9 1 0 1.0 1024 0 10", "a layer of 0 units"},
        {"1 10 1024 0.1 0.9 1 0 1.0 1024 99999999 10", "a layer of 99999999 units"},
        {"1 10 1024 0.1 0.9 0 0 0 1024 10", "input divisor"},
        {"1 10 1024 0.1 0.9 0 0 nan 1024 10", "input divisor"},
        {"1 10 1024 0.1 0.9 0 0 inf 1024 10", "input divisor"},
        {"1 10 1024", "1024 features"},  // cut short: the layer sizes stay 0
        {"", "1024 features"},
    };
    for (const auto& [text, expected] : cases) {
        NetworkDescription d;
        std::string problem;
        EXPECT_FALSE(parseNetworkDescription(text, d, problem)) << text;
        EXPECT_NE(problem.find(expected), std::string::npos) << text << ": " << problem;
    }
}

// Numbers read as the standard formatted input reads them, to the last bit.
TEST(NetworkFiles, RealsReadAsTheStandardConversionReadsThem) {
    // The list reaches the edges of float: 1e39 overflows to infinity, -1e-46 is too small and
    // becomes negative zero, and 1.17549435e-38 is the smallest normal value.
    const std::vector<std::string> reals = {"0.1",    "-0.5",           "+2.5",           ".5", "1e-3", "3.4028235e38", "1e39",
                                            "-1e-46", "1.17549435e-38", "0.333333343267", "7",  "-0"};
    for (const std::string& text : reals) {
        // The text goes in the fourth place, where an infinite value is accepted; as the divisor
        // it would be refused.
        std::string description = "1 1 1024 " + text + " 0 0 0 1.0 1024 1";
        NetworkDescription d;
        std::string problem;
        ASSERT_TRUE(parseNetworkDescription(description, d, problem)) << problem;
        const float expected = std::strtof(text.c_str(), nullptr);
        // Comparing bytes tells -0 from 0, which == treats as equal.
        EXPECT_EQ(std::memcmp(&d.fourth, &expected, sizeof(float)), 0) << text << " read as " << d.fourth;
    }
}

TEST(NetworkFiles, WeightFilesWithAnIncompleteOrNonFiniteFirstBlockAreRefused) {
    NetworkDescription d;
    std::string problem;
    // Two outputs directly on 1024 inputs need 2 * 1025 = 2050 weights, the total named in the
    // messages below.
    ASSERT_TRUE(parseNetworkDescription("1 2 1024 0 0 0 0 1.0 1024 2", d, problem));
    // Appends count values of 0.5 to the given start. "0.5 inf" with 2048 more is a complete set
    // of 2050, so only the infinite value can cause the refusal. The messages count weights from
    // 1.
    const auto weights = [](const std::string& first, int count) {
        std::string text = first;
        for (int i = 0; i < count; ++i) text += " 0.5";
        return text;
    };
    const std::vector<std::pair<std::string, std::string>> refused = {
        {weights("0.5 0.25 oops 1", 0), "end after 2 of 2050 values"},
        {weights("", 2049), "end after 2049 of 2050 values"},
        {"", "end after 0 of 2050 values"},
        {weights("0.5 inf", 2048), "weight 2 is not a finite number"},
        {weights("nan", 2049), "weight 1 is not a finite number"},
        {weights("0.5 1e39", 2048), "weight 2 is not a finite number"},  // beyond float: infinite
    };
    for (const auto& [text, expected] : refused) {
        // A new network for each text, so no weights stay from the one before.
        Network network = buildNetwork(d);
        EXPECT_FALSE(parseNetworkWeights(text, network, problem)) << text.substr(0, 20);
        EXPECT_NE(problem.find(expected), std::string::npos) << problem;
    }
    // Block 1 complete: whatever follows (block 2 or nothing) is not needed.
    Network network = buildNetwork(d);
    // The last refusal left its message here; clearing it keeps that text out of a failure of the
    // next check.
    problem.clear();
    // The word after the 2050th value would stop the reading if it were reached.
    EXPECT_TRUE(parseNetworkWeights(weights("", 2050) + " oops", network, problem)) << problem;
    EXPECT_EQ(network.weights[0][2049], 0.5f);
}

TEST(Classify, DecidesForTheFirstGreatestOutput) {
    NetworkDescription d;
    std::string problem;
    // With no hidden layer the outputs read the features directly. Output u has its weights from u
    // * 1025 on, with the bias at offset 1024 after the 1024 inputs.
    ASSERT_TRUE(parseNetworkDescription("1 10 1024 0 0 0 0 1.0 1024 10", d, problem));
    Network network = buildNetwork(d);
    FeatureGrid features{};
    // The only feature set, so a weight at any other input adds nothing.
    features[5] = 1;
    // All weights 0: every unit gives exactly 0.5, and the first wins.
    EXPECT_EQ(classify(network, features).index, 0);
    EXPECT_EQ(classify(network, features).confidence, 0.5f);
    // Equal greatest outputs at 3 and 7: 3.
    network.weights[0][3 * 1025 + 1024] = 2.0f;
    network.weights[0][7 * 1025 + 1024] = 2.0f;
    const Classification c = classify(network, features);
    EXPECT_EQ(c.index, 3);
    // The bias of 2 alone gives 1 / (1 + e^-2) = 0.881. The value is computed in double and then
    // rounded to float, and the comparison is exact.
    EXPECT_EQ(c.confidence, static_cast<float>(1.0 / (1.0 + std::exp(-2.0))));
    // The bias is added last, after every input.
    network.weights[0][9 * 1025 + 5] = 3.0f;
    // Feature 5 brings 3 to output 9, giving about 0.953, which beats the 0.881 of outputs 3 and
    // 7.
    EXPECT_EQ(classify(network, features).index, 9);
}

class RecognizeTest : public ::testing::Test {
protected:
    RowArray character() {
        // Height comes first here, while the recognition calls take width and then height, hence
        // their 30, 40. The upright and the bar at its top make an ink box 15 wide and 30 high.
        RowArray image = test::blankPage(40, 30);
        test::fillRect(image, 8, 5, 4, 30, 0);
        test::fillRect(image, 8, 5, 15, 4, 0);
        return image;
    }
    test::TempDir dir;
    // Collects the notices of a whole test, so the expected lists cover every call made up to that
    // point.
    test::NoticeLog platform;
    std::string problem;
};

TEST_F(RecognizeTest, SameImageSameResultOncePerCallOrLoadedOnce) {
    // The winner is set by the biases alone, 1.5 at output 4, and so does not depend on the drawn
    // character.
    test::writeBiasNetwork(dir, Script::English, FieldKind::Numerals, 10, {0, 0, 0, 0, 1.5f});
    RowArray image = character();
    const auto first = recognizeCharacter(image.rows(), 30, 40, dir.path(), Script::English, FieldKind::Numerals, platform);
    const auto second = recognizeCharacter(image.rows(), 30, 40, dir.path(), Script::English, FieldKind::Numerals, platform);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->index, 4);
    EXPECT_EQ(second->index, 4);
    EXPECT_EQ(first->runnerUp, 5) << "outputs 5 to 9 (bias 0.25) tie behind the winner; the first of them";
    EXPECT_LT(first->runnerUpConfidence, first->confidence);
    // Loads the files once and keeps the network, while the calls above read them each time. Both
    // ways must give exactly the same confidence.
    const CharacterRecognizer recognizer(*loadNetwork(dir.path(), Script::English, FieldKind::Numerals, problem));
    const auto batch = recognizer.recognize(image.rows(), 30, 40, platform);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->index, first->index);
    EXPECT_EQ(batch->confidence, first->confidence);
    EXPECT_TRUE(platform.messages().empty());
}

TEST_F(RecognizeTest, AWeightFileOfTheFirstBlockOnlyClassifiesTheSame) {
    RowArray image = character();
    test::writeBiasNetwork(dir, Script::English, FieldKind::Letters, 26, {0, 0, 1.0f});
    const auto both = recognizeCharacter(image.rows(), 30, 40, dir.path(), Script::English, FieldKind::Letters, platform);
    // Overwrites the files with a weight file that stops after the first block.
    test::writeBiasNetwork(dir, Script::English, FieldKind::Letters, 26, {0, 0, 1.0f}, false);
    const auto first = recognizeCharacter(image.rows(), 30, 40, dir.path(), Script::English, FieldKind::Letters, platform);
    ASSERT_TRUE(both && first);
    EXPECT_EQ(both->index, 2);
    EXPECT_EQ(first->confidence, both->confidence);
}

TEST_F(RecognizeTest, AMissingNetworkFileIsReportedAndNothingEnds) {
    RowArray image = character();
    EXPECT_FALSE(recognizeCharacter(image.rows(), 30, 40, dir.path(), Script::Bangla, FieldKind::Numerals, platform));
    test::writeBiasNetwork(dir, Script::Bangla, FieldKind::Numerals, 10, {});
    // The description is now present, so the second call gets as far as the weights and fails
    // there with the same notice.
    std::filesystem::remove(networkWeightsPath(dir.path(), Script::Bangla, FieldKind::Numerals));
    EXPECT_FALSE(recognizeCharacter(image.rows(), 30, 40, dir.path(), Script::Bangla, FieldKind::Numerals, platform));
    EXPECT_EQ(platform.messages(), (std::vector<std::string>{"\n Cannot open data file ", "\n Cannot open data file "}));
}

TEST_F(RecognizeTest, ATruncatedWeightFileIsNamedAndGivesNoResult) {
    RowArray image = character();
    test::writeBiasNetwork(dir, Script::English, FieldKind::Numerals, 10, {});
    const std::filesystem::path weights = networkWeightsPath(dir.path(), Script::English, FieldKind::Numerals);
    // The expected 500 values follow from two bytes for each value at the start of the file, so
    // they depend on how the fixture writes its weights. The total is 10 * 1025 = 10250.
    std::filesystem::resize_file(weights, 1000);
    EXPECT_FALSE(recognizeCharacter(image.rows(), 30, 40, dir.path(), Script::English, FieldKind::Numerals, platform));
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0],
              "The network file " + weights.string() + " cannot be used: its weights end after 500 of 10250 values");
}

TEST_F(RecognizeTest, AnImageWithoutInkIsReportedBeforeAnythingElse) {
    RowArray blank = test::blankPage(20, 20);
    // The directory holds no network files, yet the only notice is about the ink: the image is
    // examined before any file is opened.
    EXPECT_FALSE(recognizeCharacter(blank.rows(), 20, 20, dir.path(), Script::English, FieldKind::Numerals, platform));
    EXPECT_EQ(platform.messages(), std::vector<std::string>{"Error In Max Col/Row"});
}

TEST(ClassLabel, AsTheBrowserShowsThem) {
    EXPECT_EQ(classLabel(FieldKind::Numerals, 7), "7");
    EXPECT_EQ(classLabel(FieldKind::Letters, 2), "C");
    EXPECT_EQ(classLabel(FieldKind::Alphanumeric, 9), "9");
    // Classes 0 to 9 are the digits and the letters follow, so 10 is A and 10 + 25 = 35 is Z.
    EXPECT_EQ(classLabel(FieldKind::Alphanumeric, 10), "A");
    EXPECT_EQ(classLabel(FieldKind::Alphanumeric, 35), "Z");
}

}  // namespace
}  // namespace quillon
