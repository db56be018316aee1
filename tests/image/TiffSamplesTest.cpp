// Files written by other TIFF libraries: what is supported reads pixel-exact, the rest is refused.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "image/Tiff.h"

namespace quillon {
namespace {

std::string samplePath(const std::string& name) { return (test::testDataDir() / "tiff-samples" / name).string(); }

// A test name from a file name: letters and digits only.
std::string sampleTestName(const std::string& file) {
    // The cut is at the first dot, so "image-tiff_seq-1c-4b-fb92dcae.tiff" becomes
    // "image_tiff_seq_1c_4b_fb92dcae". GoogleTest accepts only letters, digits and underscores in
    // a parameter's name and wants each name once per suite, so two files of one table must differ
    // before their first dot. The cast is needed because std::isalnum is undefined for a negative
    // char.
    std::string name;
    for (char c : file.substr(0, file.find('.'))) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

struct SequenceSample {
    const char* file;
    int bits;
    // As TiffInfo reports it: 0 for a big-endian file, 1 for a little-endian one.
    int byteOrder;
    int firstValue;  // the page read from a multi-page file starts its sequence here
    bool minIsWhite;
};

// "seq" images are 16 x 16 with pixel (x, y) = (16y + x) mod 2^bits, stored as is; a min-is-white
// file stores 2^bits - 1 minus that, and the reader keeps what is stored.
void expectSequence(const RowArray& image, const SequenceSample& sample) {
    // The size is asserted before any pixel is indexed: a failed ASSERT returns from this
    // function, so the loops never run over a smaller image. It returns from here only, not from
    // the calling test.
    ASSERT_EQ(image.height(), 16);
    ASSERT_EQ(image.width(), 16);
    const int levels = 1 << sample.bits;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // With firstValue 100 and 8 bits, pixel (15, 9) is (144 + 15 + 100) mod 256 = 3. With
            // 4 bits the 16y term vanishes, so every row runs from 0 to 15; the min-is-white file
            // then holds 16 - 1 - 3 = 12 at x = 3.
            const int value = (16 * y + x + sample.firstValue) % levels;
            ASSERT_EQ(image[y][x], sample.minIsWhite ? levels - 1 - value : value) << "at " << x << "," << y;
        }
    }
}

class TiffSequenceSample : public ::testing::TestWithParam<SequenceSample> {};

TEST_P(TiffSequenceSample, ReadsThePixelsAsStored) {
    Tiff reader;
    reader.SetInputName(samplePath(GetParam().file));
    // This has to stop the test, because GetRows is dereferenced below. A supported file must also
    // leave no message behind, not even after a successful read.
    ASSERT_TRUE(reader.Read()) << reader.lastProblem();
    EXPECT_TRUE(reader.lastMessages().empty());
    EXPECT_EQ(reader.GetInfo().bitsPerSample, GetParam().bits);
    EXPECT_EQ(reader.GetInfo().byteOrder, GetParam().byteOrder);
    expectSequence(*reader.GetRows(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Samples, TiffSequenceSample,
                         ::testing::Values(SequenceSample{"image-tiff_seq-1c-8b-bigendian-20f3db0c.tiff", 8, 0, 0, false},
                                           SequenceSample{"image-tiff_seq-1c-8b-multistrip-20f3db0c.tiff", 8, 1, 0, false},
                                           SequenceSample{"image-tiff_seq-1c-8b-multipage-adeefdcc.tiff", 8, 1, 100, false},
                                           SequenceSample{"image-tiff_seq-1c-4b-fb92dcae.tiff", 4, 1, 0, false},
                                           SequenceSample{"image-tiff_seq-1c-4b-miniswhite-fb92dcae.tiff", 4, 1, 0, true}),
                         [](const auto& info) { return sampleTestName(info.param.file); });

// Reads a binary PGM with one byte a pixel and returns its rows packed one after another; width
// and height are results. The header must be four plain fields without comment lines, since each
// is taken by a formatted read.
std::vector<std::uint8_t> pgmPixels(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // The formatted reads stop in front of the single whitespace byte that ends the header.
    // Without this step that byte would become the first pixel and shift all the others by one.
    in.get();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return pixels;
}

TEST(TiffSamples, ThreeStripBigEndianPageEqualsItsPgm) {
    Tiff reader;
    reader.SetInputName(samplePath("libtiff_minisblack-1c-8b.tiff"));
    ASSERT_TRUE(reader.Read()) << reader.lastProblem();
    int width = 0, height = 0;
    const auto expected = pgmPixels(samplePath("libtiff_minisblack-1c-8b.pgm"), width, height);
    const RowArray& image = *reader.GetRows();
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    // PGM rows have no padding, so row y starts at y * width. The sizes were asserted equal above,
    // which keeps both ranges inside their buffers.
    for (int y = 0; y < height; ++y) ASSERT_TRUE(std::equal(image[y], image[y] + width, expected.begin() + y * width)) << "row " << y;
}

TEST(TiffSamples, TwoDirectoriesGiveTheSecondPixel) {
    Tiff reader;
    reader.SetInputName(samplePath("libtiff_test_two_ifds.tif"));
    ASSERT_TRUE(reader.Read()) << reader.lastProblem();
    // The strip offset tells which directory was used: it is compared instead of a pixel value.
    EXPECT_EQ(reader.GetInfo().stripOffsets, 160);
    EXPECT_EQ(reader.GetRows()->height(), 1);
}

TEST(TiffSamples, DirectoryLoopsEndTheChain) {
    // A next-directory offset that points back would keep a reader going round for ever, so
    // returning at all is half of this test. The other half is that the loop is no reason to
    // refuse the page.
    for (const char* name : {"libtiff_test_ifd_loop_to_self.tif", "libtiff_test_ifd_loop_to_first.tif"}) {
        Tiff reader;
        reader.SetInputName(samplePath(name));
        EXPECT_TRUE(reader.Read()) << name << ": " << reader.lastProblem();
    }
}

struct RefusedSample {
    const char* file;
    // A fragment that must occur in lastProblem, not the whole message, so the wording around it
    // may change.
    const char* problem;
};

class TiffRefusedSample : public ::testing::TestWithParam<RefusedSample> {};

TEST_P(TiffRefusedSample, IsRefusedWithAClearMessage) {
    Tiff reader;
    reader.SetInputName(samplePath(GetParam().file));
    EXPECT_FALSE(reader.Read());
    EXPECT_NE(reader.lastProblem().find(GetParam().problem), std::string::npos) << reader.lastProblem();
    // A refusal is reported once, not once for each thing that is unsupported in the file.
    EXPECT_EQ(reader.lastMessages().size(), 1u);
}

// The depth fragments include the number, so a 1-bit file refused as 16-bit fails. The 4-bit
// palette file must be refused for its colour map: 4 bits alone are readable, as the sequence
// samples show.
INSTANTIATE_TEST_SUITE_P(Samples, TiffRefusedSample,
                         ::testing::Values(RefusedSample{"image-tiff_seq-1c-8b-lzw-20f3db0c.tiff", "compressed"},
                                           RefusedSample{"image-tiff_seq-1c-8b-packbits-20f3db0c.tiff", "compressed"},
                                           RefusedSample{"libtiff_lzw-single-strip.tiff", "compressed"},
                                           RefusedSample{"image-tiff_seq-1c-8b-tiled-20f3db0c.tiff", "tiles"},
                                           RefusedSample{"image-tiff_seq-1c-8b-palette-89b39bc3.tiff", "colour map"},
                                           RefusedSample{"libtiff_palette-1c-4b.tiff", "colour map"},
                                           RefusedSample{"image-tiff_seq-1c-8b-bigtiff-20f3db0c.tiff", "BigTIFF"},
                                           RefusedSample{"image-tiff_seq-1c-16b-bigendian-68f373a0.tiff", "are 16-bit"},
                                           RefusedSample{"libtiff_minisblack-1c-16b.tiff", "are 16-bit"},
                                           RefusedSample{"image-tiff_seq-1c-1b-71f6a21a.tiff", "are 1-bit"},
                                           RefusedSample{"libtiff_miniswhite-1c-1b.tiff", "are 1-bit"}),
                         [](const auto& info) { return sampleTestName(info.param.file); });

}  // namespace
}  // namespace quillon
