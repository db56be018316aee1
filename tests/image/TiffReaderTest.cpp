/*
 * Builds small gray TIFF files byte by byte, reads them back and compares the rows with the pixels
 * that went in. The files vary in byte order, bit depth, strip layout and number of directories,
 * all of which must leave the pixels unchanged. Each test writes into a temporary folder and uses
 * one reader for all its files, so the reader's information describes the last page read
 * successfully. The later tests rely on that shared reader to check what a failed or a second read
 * does to an earlier page.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "image/Tiff.h"

namespace quillon {
namespace {

using test::GrayPageSpec;
using test::makeGrayPage;
using E = test::TiffFileBuilder::Entry;

class TiffReaderTest : public ::testing::Test {
protected:
    // Writes the bytes to a file and reads it; the test fails if the reader refuses it.
    SharedRows read(const std::vector<std::uint8_t>& bytes, const std::string& name = "page.tif") {
        // A second file in the same test needs its own name if the first is to stay on disk.
        const std::string path = dir.file(name);
        test::writeFileBytes(path, bytes);
        reader.SetInputName(path);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(reader.Read()) << reader.lastProblem();
        return reader.GetRows();
    }

    // The loops run over the image's own size, so expected must hold at least width x height
    // values, one for each pixel even when the file packs two into a byte.
    void expectPixels(const RowArray& image, const std::vector<std::uint8_t>& expected) {
        for (std::int32_t y = 0; y < image.height(); ++y)
            for (std::int32_t x = 0; x < image.width(); ++x)
                ASSERT_EQ(image[y][x], expected[static_cast<std::size_t>(y * image.width() + x)]) << "at " << x << "," << y;
    }

    test::TempDir dir;
    Tiff reader;
};

TEST_F(TiffReaderTest, LittleAndBigEndianFilesGiveTheSameRowsAndInformation) {
    for (int bits : {8, 4}) {
        // Nine rows in strips of 4 give strips of 4, 4 and 1 rows, and 13 pixels of 4 bits fill 7
        // bytes, so short last strips and padded rows are met in both byte orders.
        GrayPageSpec spec{.width = 13, .height = 9, .bits = bits, .rowsPerStrip = 4};
        const SharedRows little = read(makeGrayPage(spec), "little.tif");
        // The information is copied here because the next read replaces the reader's own.
        const TiffInfo littleInfo = reader.GetInfo();
        spec.littleEndian = false;
        const SharedRows big = read(makeGrayPage(spec), "big.tif");
        const TiffInfo bigInfo = reader.GetInfo();

        EXPECT_EQ(littleInfo.byteOrder, 1);
        EXPECT_EQ(bigInfo.byteOrder, 0);
        EXPECT_EQ(littleInfo.bitsPerSample, bigInfo.bitsPerSample);
        EXPECT_EQ(littleInfo.imageWidth, bigInfo.imageWidth);
        EXPECT_EQ(littleInfo.imageLength, bigInfo.imageLength);
        EXPECT_EQ(littleInfo.rowsPerStrip, bigInfo.rowsPerStrip);
        expectPixels(*little, test::patternPixels(13, 9, bits));
        expectPixels(*big, test::patternPixels(13, 9, bits));
    }
}

TEST_F(TiffReaderTest, PixelsRightAfterTheHeaderAreReadFromOffset8) {
    const SharedRows image = read(makeGrayPage({.width = 7, .height = 3}));
    // With a single strip the entry holds the strip's offset itself; with several, as in the next
    // test, it holds the offset of the table.
    EXPECT_EQ(reader.GetInfo().stripOffsets, 8);
    expectPixels(*image, test::patternPixels(7, 3, 8));
}

// A gray 8-bit page whose strips of rowsPerStrip rows lie where the caller put them.
std::map<std::uint16_t, E> stripedPage(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip, E offsets, E counts) {
    // The map keeps the tags in ascending order, as TIFF requires.
    // ShortStripTablesInlineAndAtAnOffset also counts on this order and on there being nine
    // entries.
    return {{256, E{3, 1, width}}, {257, E{3, 1, height}},       {258, E{3, 1, 8}}, {259, E{3, 1, 1}}, {262, E{3, 1, 1}}, {273, offsets},
            {277, E{3, 1, 1}},     {278, E{3, 1, rowsPerStrip}}, {279, counts}};
}

// Strips stored out of order, reached only through the offset table that follows them, as
// other TIFF writers lay out multi-strip pages.
TEST_F(TiffReaderTest, StripTablesAreHonouredWhereverTheStripsLie) {
    const auto pixels = test::patternPixels(6, 5, 8);
    const auto strip = [&](int first, int rows) {
        return std::vector<std::uint8_t>(pixels.begin() + first * 6, pixels.begin() + (first + rows) * 6);
    };
    test::TiffFileBuilder file;
    // The builder's first append lands at offset 8, so strip 2 is at 8, strip 0 at 14 and strip 1
    // at 26. Reading straight on from the first strip would give the rows in the wrong order.
    const std::uint32_t strip2 = file.append(strip(4, 1));
    const std::uint32_t strip0 = file.append(strip(0, 2));
    const std::uint32_t strip1 = file.append(strip(2, 2));
    const std::uint32_t offsets = file.appendLongs({strip0, strip1, strip2});
    // Two rows of 6 bytes make 12; the fifth row is alone in the last strip.
    const std::uint32_t counts = file.appendLongs({12, 12, 6});
    file.setFirstDirectory(file.appendDirectory(stripedPage(6, 5, 2, E{4, 3, offsets}, E{4, 3, counts})));

    expectPixels(*read(file.bytes()), pixels);
    EXPECT_EQ(reader.GetInfo().stripOffsets, static_cast<std::int32_t>(offsets));
}

TEST_F(TiffReaderTest, ShortStripTablesInlineAndAtAnOffset) {
    const auto pixels = test::patternPixels(3, 4, 8);
    {  // two SHORT offsets fill the value field
        test::TiffFileBuilder file;
        file.append(pixels);
        // Two SHORT byte counts of 6, two rows of 3 pixels each, packed into one 4-byte value.
        file.setFirstDirectory(file.appendDirectory(stripedPage(3, 4, 2, E{4, 2, 0}, E{3, 2, 6 | 6 << 16})));
        std::vector<std::uint8_t> bytes = file.bytes();
        // Rewrite the offsets entry as SHORTs 8 and 14 in its value field.
        const std::size_t entry = bytes.size() - 4 - 12 * 4;  // 273 is the sixth of nine entries
        // An entry is tag, type, count and value at bytes 0, 2, 4 and 8. It is found from the end
        // of the file: 4 bytes of link to the next directory, then the four entries 273, 277, 278
        // and 279. The count is already 2, so only type and value change.
        bytes[entry + 2] = 3;
        bytes[entry + 8] = 8, bytes[entry + 9] = 0, bytes[entry + 10] = 14, bytes[entry + 11] = 0;
        expectPixels(*read(bytes), pixels);
    }
    {  // four SHORT offsets need a table
        test::TiffFileBuilder file;
        file.append(pixels);
        // One row of 3 bytes a strip gives offsets 8, 11, 14 and 17, low byte first. Together they
        // take 8 bytes, twice what the value field holds.
        const std::uint32_t table = file.append({8, 0, 11, 0, 14, 0, 17, 0});
        auto entries = stripedPage(3, 4, 1, E{3, 4, table}, E{});
        entries.erase(279);  // without byte counts the rows alone say how much to read
        file.setFirstDirectory(file.appendDirectory(entries));
        expectPixels(*read(file.bytes()), pixels);
    }
}

TEST_F(TiffReaderTest, RowsPerStripMissingOrAllOnesMeansOneStrip) {
    // The first entry leaves the tag out; the second is 2^32 - 1, the default the TIFF standard
    // gives it.
    for (const E& rowsPerStrip : {E{0, 0, 0}, E{4, 1, 0xFFFFFFFFu}}) {
        const SharedRows image = read(makeGrayPage({.width = 4, .height = 3, .changes = {{278, rowsPerStrip}}}));
        expectPixels(*image, test::patternPixels(4, 3, 8));
    }
}

TEST_F(TiffReaderTest, FourBitRowsOfOddWidthArePaddedToAWholeByte) {
    // Five pixels take 20 bits and so 3 bytes, 9 for the page. If rows were packed without
    // padding, the second would start half a byte early.
    const SharedRows image = read(makeGrayPage({.width = 5, .height = 3, .bits = 4}));
    expectPixels(*image, test::patternPixels(5, 3, 4));
}

TEST_F(TiffReaderTest, LaterDirectoriesReplaceEarlierValues) {
    test::TiffFileBuilder file;
    const std::uint32_t pixels = file.append({10, 20, 30, 40, 50, 60});
    // The second directory is appended first because the first has to carry its offset as the
    // link.
    const std::uint32_t second = file.appendDirectory({{256, E{3, 1, 3}}, {257, E{3, 1, 2}}, {273, E{4, 1, pixels}}, {279, E{4, 1, 6}}});
    // Taken alone, this directory describes a single pixel, the 60 at the end. Reading 3 x 2
    // pixels from 10 on shows that size and offset came from the second one.
    const std::uint32_t first =
        file.appendDirectory({{256, E{3, 1, 1}}, {257, E{3, 1, 1}}, {258, E{3, 1, 8}}, {273, E{4, 1, pixels + 5}}}, second);
    file.setFirstDirectory(first);
    const SharedRows image = read(file.bytes());
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->height(), 2);
    EXPECT_EQ(reader.GetInfo().bitsPerSample, 8);  // only the first directory gives it
    expectPixels(*image, {10, 20, 30, 40, 50, 60});
}

TEST_F(TiffReaderTest, AMissingFileShowsBothNoticesAndKeepsThePreviousPage) {
    const SharedRows first = read(makeGrayPage({.width = 3, .height = 2}));
    const TiffInfo firstInfo = reader.GetInfo();

    // Read is called directly, since the fixture's helper expects success.
    reader.SetInputName(dir.file("missing.tif"));
    EXPECT_FALSE(reader.Read());
    EXPECT_EQ(reader.lastMessages(), (std::vector<std::string>{"ERROR-could not opentiff file", "ERROR-could not open tiff file"}));
    EXPECT_EQ(reader.lastProblem(), "the file does not exist");
    EXPECT_EQ(reader.GetRows(), first);
    // The information must stay with the rows: a failed read that changed only one would leave
    // them describing different pages.
    EXPECT_EQ(reader.GetInfo().imageWidth, firstInfo.imageWidth);
    EXPECT_EQ(reader.GetInfo().stripOffsets, firstInfo.stripOffsets);
}

// The folder exists, so the message for a missing file would mislead.
TEST_F(TiffReaderTest, AFolderIsNotAPage) {
    reader.SetInputName(dir.path().string());
    EXPECT_FALSE(reader.Read());
    EXPECT_EQ(reader.lastProblem(), "it is a folder, not a file");
}

TEST_F(TiffReaderTest, AnImageStaysUsableAfterTheReaderReadsAnother) {
    const SharedRows first = read(makeGrayPage({.width = 4, .height = 2}), "first.tif");
    const SharedRows second = read(makeGrayPage({.width = 2, .height = 5, .bits = 4}), "second.tif");
    EXPECT_NE(first, second);
    // Checked only after the second read: if the reader reused the first page's memory, these
    // pixels would have changed.
    expectPixels(*first, test::patternPixels(4, 2, 8));
    expectPixels(*second, test::patternPixels(2, 5, 4));
}

}  // namespace
}  // namespace quillon
