// The convolutional models' training sets are what recognition reads: the first samples written
// equal the field images drawn alike put through recognition's own input function, and the NumPy
// files hold them in order.
#include <gtest/gtest.h>

#include <fstream>

#include <random>

#include "ConvolutionSets.h"
#include "TempDir.h"
#include "common/WholeFile.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon::train {
namespace {

const std::filesystem::path kData = QUILLON_SHIPPED_DATA_DIR;

std::string fileBytes(const std::filesystem::path& file) { return readWholeFile(file.string()).value_or(""); }

// The rows after a .npy file's header.
std::string npyData(const std::string& file) {
    // The header's length is a little-endian 16-bit number in bytes 8 and 9, behind six magic and
    // two version bytes. The casts keep a byte above 127 from becoming negative before the shift
    // and the or. Bytes 0x76 0x00, say, give 118, so the data would start at 10 + 118 = 128.
    const std::size_t headerLength = static_cast<unsigned char>(file[8]) | static_cast<unsigned char>(file[9]) << 8;
    return file.substr(10 + headerLength);
}

TEST(ConvolutionSets, TheFirstSamplesWrittenAreRecognitionsOwnInputs) {
    const std::vector<MnistDigit> digits = readIdxDigits(heldOutDigitFiles(kData));
    const std::vector<Prototype> prototypes = prototypesOf({digits[0], digits[1]});
    std::mt19937 random(7);
    // Two drawings of each of the two prototypes make four samples: 0 and 1 show the first digit,
    // 2 and 3 the second, which is why i / 2 picks the prototype and label below.
    const std::vector<ConvolutionSample> samples = drawConvolutionSamples(prototypes, 2, random, convolutionHandwriting);
    ASSERT_EQ(samples.size(), 4u);

    // Drawn again, step by step as the writer draws: classic and adaptive clean-up in turn.
    std::mt19937 again(7);
    for (int i = 0; i < 4; ++i) {
        // Both loops must take random numbers in the same order, the hand first and then the
        // image. One draw more or less here would shift all samples after it.
        Handwriting hand = convolutionHandwriting(again);
        const BoxCleanupKind cleanup = i % 2 == 0 ? BoxCleanupKind::Classic : BoxCleanupKind::Adaptive;
        // The cap is put on after the hand is drawn, so it uses up no random number: a classic pen
        // of 34 becomes 30, while an adaptive one stays at 34.
        if (cleanup == BoxCleanupKind::Classic) hand.pen = std::min(hand.pen, 30);
        const SharedRows image = drawFieldImage(prototypes[static_cast<std::size_t>(i / 2)].ink.data(), kMnistSide, hand, again, cleanup);
        ASSERT_NE(image, nullptr);
        Notices notices;
        const auto input = convolutionInput(image->rows(), image->width(), image->height(), notices);
        ASSERT_TRUE(input);
        EXPECT_EQ(*input, samples[static_cast<std::size_t>(i)].input) << "sample " << i;
        EXPECT_EQ(samples[static_cast<std::size_t>(i)].label, digits[static_cast<std::size_t>(i / 2)].label);
    }

    test::TempDir dir;
    writeConvolutionSamples(dir.path() / "set", samples);
    const std::string images = fileBytes(dir.path() / "set_x.npy"), labels = fileBytes(dir.path() / "set_y.npy");
    EXPECT_EQ(images.substr(0, 6), "\x93NUMPY");
    EXPECT_NE(images.find("'descr': '|u1', 'fortran_order': False, 'shape': (4, 32, 32)"), std::string::npos);
    EXPECT_EQ((images.size() - npyData(images).size()) % 64, 0u) << "the header is padded to 64 bytes";
    // Asserted, not expected, because substr in the loop throws when its start lies beyond the end
    // of the data.
    ASSERT_EQ(npyData(images).size(), 4u * 32 * 32);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(npyData(images).substr(i * 1024, 1024), std::string(samples[i].input.begin(), samples[i].input.end()));
    ASSERT_EQ(npyData(labels).size(), 4u * 8);
    // Labels take eight bytes each, lowest byte first, so byte 8 is the low byte of the second
    // label; a digit fits in it whole.
    EXPECT_EQ(static_cast<int>(npyData(labels)[8]), samples[1].label);

    const std::vector<ConvolutionSample> readBack = readConvolutionSamples(dir.path() / "set");
    ASSERT_EQ(readBack.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(readBack[i].input, samples[i].input) << "sample " << i;
        EXPECT_EQ(readBack[i].label, samples[i].label) << "sample " << i;
    }
    // One byte more makes 33 bytes of label data, which is no longer four labels of eight.
    std::ofstream(dir.path() / "set_y.npy", std::ios::binary | std::ios::app) << "x";
    EXPECT_THROW(readConvolutionSamples(dir.path() / "set"), std::runtime_error) << "labels that do not match the images";
}

}  // namespace
}  // namespace quillon::train
