/*
 * Writes images with Tiff into a temporary folder and checks the result both as raw bytes and by
 * reading it back. The byte checks use small decoders of their own, so an error that writer and
 * reader share still shows. They rest on one fixed little-endian layout: header at 0, entry count
 * at 8, 18 entries of 12 bytes from 10, next-directory offset at 226, two resolutions at 230 and
 * 238, maker text at 246 and pixels from 298. A change to that layout has to be followed in these
 * offsets. Each test gets a new folder and a new Tiff, but within a test the Tiff keeps its state
 * from one call to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "image/Tiff.h"

namespace quillon {
namespace {

// The top byte is cast before its shift because b[at + 3] is promoted to a signed int, and a value
// of 128 or more would reach the sign bit. The caller must make sure that at + 3 lies inside the
// buffer.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// Finds the directory entry of a tag in one of our files: 18 entries from offset 10.
std::size_t entryOf(const std::vector<std::uint8_t>& b, std::uint16_t tag) {
    // The end is 10 + 18 * 12 = 226. The result is the start of the entry: its type is at +2, its
    // count at +4 and its value, or the offset of a longer value, at +8.
    for (std::size_t at = 10; at < 226; at += 12)
        if (le16(b, at) == tag) return at;
    // The test is marked as failed but goes on, so a usable position, that of the first entry, is
    // still returned.
    ADD_FAILURE() << "no tag " << tag;
    return 10;
}

RowArray randomImage(std::int32_t height, std::int32_t width, unsigned seed) {
    RowArray image(height, width);
    // The standard fixes the output of mt19937 for a seed, so the same image comes back in every
    // run.
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) image[y][x] = static_cast<Pixel>(random());
    return image;
}

class TiffWriterTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> write(const RowArray& image, const std::string& name = "out.tif") {
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A
        // second call with the same name replaces the file.
        EXPECT_TRUE(tiff.WriteImage(dir.file(name), image.rows(), image.width(), image.height())) << tiff.lastProblem();
        return test::readFileBytes(dir.file(name));
    }

    test::TempDir dir;
    Tiff tiff;
};

TEST_F(TiffWriterTest, LaysOutHeaderDirectoryResolutionsAndMakerText) {
    const RowArray image = randomImage(2, 3, 1);
    const auto bytes = write(image);
    // 298 bytes before the pixels plus 2 * 3 pixels.
    ASSERT_EQ(bytes.size(), 304u);
    EXPECT_EQ(bytes[0], 'I');
    EXPECT_EQ(bytes[1], 'I');
    EXPECT_EQ(le16(bytes, 2), 42);
    EXPECT_EQ(le32(bytes, 4), 8u);
    EXPECT_EQ(le16(bytes, 8), 18);
    // TIFF wants the entries in ascending order of tag, so the position of each is checked, not
    // just its presence.
    const std::vector<std::uint16_t> tags = {254, 255, 256, 257, 258, 259, 262, 273, 277, 278, 279, 280, 281, 282, 283, 284, 296, 305};
    for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(le16(bytes, 10 + 12 * i), tags[i]);
    EXPECT_EQ(le32(bytes, 226), 0u);
    EXPECT_EQ(le32(bytes, 230), 300u);
    EXPECT_EQ(le32(bytes, 234), 1u);
    EXPECT_EQ(le32(bytes, 238), 300u);
    EXPECT_EQ(le32(bytes, 242), 1u);
    EXPECT_EQ(std::memcmp(&bytes[246], Tiff::kMakerText, 52), 0);
    EXPECT_EQ(le32(bytes, entryOf(bytes, 273) + 8), 298u);
    EXPECT_EQ(le32(bytes, entryOf(bytes, 305) + 4), 52u);
    // A text of 52 bytes does not fit in the four bytes of the value field, which therefore holds
    // its offset; 246 + 52 = 298 is where the pixels begin.
    EXPECT_EQ(le32(bytes, entryOf(bytes, 305) + 8), 246u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[298 + i], image[i / 3][i % 3]);
}

TEST_F(TiffWriterTest, AOnePixelImageKeepsTheTailOfTheMakerField) {
    RowArray image(1, 1);
    image[0][0] = 200;
    const auto bytes = write(image);
    ASSERT_EQ(bytes.size(), 304u);
    EXPECT_EQ(bytes[298], 200);
    // One pixel takes only byte 298, yet the file is as long as one with six pixels; the other
    // five bytes must be zero.
    for (int i = 299; i < 304; ++i) EXPECT_EQ(bytes[i], 0);
}

TEST_F(TiffWriterTest, StripEntriesDescribeTheWholeImage) {
    const auto bytes = write(randomImage(200, 300, 2));
    EXPECT_EQ(bytes.size(), 298u + 300u * 200u);
    EXPECT_EQ(le32(bytes, entryOf(bytes, 279) + 8), 60000u);
    EXPECT_EQ(le32(bytes, entryOf(bytes, 278) + 8), 200u);
}

TEST_F(TiffWriterTest, AWidthBeyondSixteenBitsIsStoredWhole) {
    const auto bytes = write(randomImage(1, 70000, 3));
    const std::size_t width = entryOf(bytes, 256);
    EXPECT_EQ(le32(bytes, width + 8), 70000u);
    EXPECT_EQ(le16(bytes, width + 2), 4);  // LONG, so that readers do not take 4464
    // The height of 1 fits in 16 bits and stays a SHORT, type 3: the wider type is chosen for each
    // field by its value.
    EXPECT_EQ(le16(bytes, entryOf(bytes, 257) + 2), 3);
}

TEST_F(TiffWriterTest, EverySizeReadsBackExactly) {
    // The sizes lie below, at and above the six pixels that fill the shortest file, and 40000 and
    // 33000 exceed the largest signed 16-bit number in each direction.
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 5}, {5, 1},   {2, 2},     {2, 3},
                                                    {1, 6}, {7, 3}, {53, 49}, {1, 40000}, {33000, 1}};
    for (const auto& [height, width] : sizes) {
        const RowArray image = randomImage(height, width, static_cast<unsigned>(height * 31 + width));
        write(image);
        Tiff reader;
        reader.SetInputName(dir.file("out.tif"));
        ASSERT_TRUE(reader.Read()) << height << "x" << width << ": " << reader.lastProblem();
        const RowArray& back = *reader.GetRows();
        ASSERT_EQ(back.height(), height);
        ASSERT_EQ(back.width(), width);
        for (int y = 0; y < height; ++y) ASSERT_TRUE(std::equal(image[y], image[y] + width, back[y])) << height << "x" << width;
    }
}

TEST_F(TiffWriterTest, InformationDescribesTheFileJustWritten) {
    write(randomImage(4, 9, 4));
    const TiffInfo info = tiff.GetInfo();
    EXPECT_EQ(info.byteOrder, 1);
    EXPECT_EQ(info.bitsPerSample, 8);
    EXPECT_EQ(info.imageLength, 4);
    EXPECT_EQ(info.imageWidth, 9);
    EXPECT_EQ(info.rowsPerStrip, 4);
    EXPECT_EQ(info.stripOffsets, 298);
    EXPECT_EQ(info.stripByteCounts, 36);
    // The offset of the resolution in the file, not the 300 stored there.
    EXPECT_EQ(info.xResolution, 230);
    EXPECT_EQ(info.yResolution, 238);
    EXPECT_EQ(tiff.bytesWritten(), 36);
}

TEST_F(TiffWriterTest, MaxSampleValueFollowsTheDepthLastHandled) {
    test::writeFileBytes(dir.file("four.tif"), test::makeGrayPage({.width = 4, .height = 2, .bits = 4}));
    tiff.SetInputName(dir.file("four.tif"));
    ASSERT_TRUE(tiff.Read());
    const RowArray image = randomImage(2, 2, 5);
    // The same Tiff has just read a 4-bit page, so this write still stores 2^4 - 1 = 15. The write
    // itself handles 8 bits, so the next one stores 255; the order of the two calls matters.
    const auto afterFourBit = write(image, "a.tif");
    const auto afterEightBit = write(image, "b.tif");
    EXPECT_EQ(le16(afterFourBit, entryOf(afterFourBit, 281) + 8), 15);
    EXPECT_EQ(le16(afterEightBit, entryOf(afterEightBit, 281) + 8), 255);
}

TEST_F(TiffWriterTest, AFileThatCannotBeCreatedIsReportedAndNothingEnds) {
    const RowArray image = randomImage(2, 2, 6);
    const std::string path = dir.file("no-such-folder/Name_0.tif");
    EXPECT_FALSE(tiff.WriteImage(path, image.rows(), 2, 2));
    ASSERT_EQ(tiff.lastMessages().size(), 1u);
    EXPECT_NE(tiff.lastMessages()[0].find(path), std::string::npos);
    EXPECT_NE(tiff.lastProblem().find("folder exists"), std::string::npos);
}

TEST_F(TiffWriterTest, AnEmptyImageIsNotWritten) {
    EXPECT_FALSE(tiff.WriteImage(dir.file("empty.tif"), nullptr, 0, 5));
    // The refusal must leave no empty or half-written file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.tif")));
    EXPECT_EQ(tiff.lastProblem(), "the image is empty");
}

}  // namespace
}  // namespace quillon
