// Hostile and broken files: every one is refused with a message that says what is wrong, and
// none makes the reader crash, hang or reserve more memory than the file could justify.
#include <gtest/gtest.h>

#include <functional>

#include "LargestAllocation.h"
#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "image/Tiff.h"
#include "image/TiffTags.h"

namespace quillon {
namespace {

using test::GrayPageSpec;
using test::makeGrayPage;
using Bytes = std::vector<std::uint8_t>;

// The 5 x 4 default page keeps its pixels at offset 8 and its directory at 28.
constexpr std::uint32_t kDirectoryOffset = 28;

// Changes are keyed by tag number, and an entry is type, count, value, with type 3 for SHORT and 4
// for LONG. The cases below use E{0, 0, 0} to leave a tag out.
Bytes pageWith(std::map<std::uint16_t, test::TiffFileBuilder::Entry> changes, std::uint32_t rowsPerStrip = 0) {
    GrayPageSpec spec;
    spec.changes = std::move(changes);
    spec.rowsPerStrip = rowsPerStrip;
    return makeGrayPage(spec);
}

// Works on its own copy and overwrites without growing it, so at plus the number of values must
// not pass the end of the bytes.
Bytes patched(Bytes bytes, std::size_t at, std::vector<std::uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Keeps everything before the pixels and 250 of the 600 pixel bytes, so the directory is still
// readable and the fault shows only when the strip is checked. The 548 in the expected message is
// kPixelOffset plus 250.
Bytes writerFileCutShort() {
    test::TempDir dir;
    Tiff writer;
    RowArray image(20, 30);
    std::fill(image.data(), image.data() + 600, 77);
    writer.WriteImage(dir.file("whole.tif"), image.rows(), 30, 20);
    Bytes bytes = test::readFileBytes(dir.file("whole.tif"));
    bytes.resize(Tiff::kPixelOffset + 250);
    return bytes;
}

// The fault doubles as file name and gtest parameter name, so it must be unique and hold only
// letters, digits and underscores. The bytes are made when the test runs, and expectedProblem need
// only be a part of the reader's message.
struct BadFile {
    const char* fault;
    std::function<Bytes()> make;
    const char* expectedProblem;
};

// The list is built on the first call and lives to the end of the program, so the returned
// reference stays valid.
const std::vector<BadFile>& badFiles() {
    using E = test::TiffFileBuilder::Entry;
    static const std::vector<BadFile> files = {
        {"empty_file", [] { return Bytes{}; }, "too short"},
        {"header_cut_short",
         [] {
             // Five bytes of the eight a TIFF header takes: the directory offset is cut after its
             // first byte.
             return Bytes{'I', 'I', 42, 0, 8};
         },
         "too short"},
        {"bad_byte_order_mark",
         [] {
             return patched(pageWith({}), 0, {'X', 'Y'});
         },
         "II or MM"},
        {"bad_magic",
         [] {
             return patched(pageWith({}), 2, {41, 0});
         },
         "magic number 41"},
        {"bigtiff_magic",
         [] {
             // 43 is the magic number of BigTIFF, which gets a message of its own and not the one
             // for an unknown number such as 41.
             return patched(pageWith({}), 2, {43, 0});
         },
         "BigTIFF"},
        {"directory_offset_outside_file",
         [] {
             // The header's directory offset is at byte 4; 0, 0, 1, 0 read lowest byte first is
             // 65536.
             return patched(pageWith({}), 4, {0, 0, 1, 0});
         },
         "directory offset 65536 lies outside the file"},
        {"entry_count_past_end",
         [] {
             // A directory opens with its two-byte entry count. F4 01 is 500, and 500 entries of
             // 12 bytes would need 6000 bytes.
             return patched(pageWith({}), kDirectoryOffset, {0xF4, 1});
         },
         "lists 500 entries, more than the file holds"},
        {"width_zero",
         [] {
             return pageWith({{256, E{3, 1, 0}}});
         },
         "image width is 0"},
        {"height_zero",
         [] {
             return pageWith({{257, E{3, 1, 0}}});
         },
         "image height is 0"},
        {"width_short_40000_reads_negative",
         [] {
             // A SHORT is taken as signed here: 40000 - 65536 = -25536.
             return pageWith({{256, E{3, 1, 40000}}});
         },
         "image width is -25536"},
        {"height_short_40000_reads_negative",
         [] {
             return pageWith({{257, E{3, 1, 40000}}});
         },
         "image height is -25536"},
        {"width_missing",
         [] {
             return pageWith({{256, E{0, 0, 0}}});
         },
         "no image width"},
        {"width_huge_small_file",
         [] {
             return pageWith({{256, E{4, 1, 1000000}}});
         },
         "more than a page has"},
        {"height_huge_small_file",
         [] {
             return pageWith({{257, E{4, 1, 2000000000}}});
         },
         "more than a page has"},
        {"width_and_height_huge",
         [] {
             return pageWith({{256, E{4, 1, 0x7FFFFFFF}}, {257, E{4, 1, 0x7FFFFFFF}}});
         },
         "more than a page has"},
        {"within_sides_but_too_many_pixels",
         [] {
             // Names the limit on the product, not on a side: 30000 x 30000 is 900 million pixels.
             return pageWith({{256, E{4, 1, 30000}}, {257, E{4, 1, 30000}}});
         },
         "600 million in all"},
        {"strip_offset_past_end",
         [] {
             return pageWith({{273, E{4, 1, 100000}}});
         },
         "strip 0 at offset 100000 needs 20 bytes"},
        {"strip_offset_table_past_end",
         [] {
             // One row a strip makes four strips. Four LONGs take 16 bytes and do not fit the
             // entry's 4-byte value field, so the value is the offset of a table.
             return pageWith({{273, E{4, 4, 100000}}}, 1);
         },
         "StripOffsets table at offset 100000 lies outside the file"},
        {"strip_byte_count_table_past_end",
         [] {
             return pageWith({{279, E{4, 4, 100000}}}, 1);
         },
         "StripByteCounts table at offset 100000 lies outside the file"},
        {"strip_byte_count_too_small",
         [] {
             return pageWith({{279, E{4, 1, 3}}});
         },
         "strip 0 holds 3 bytes, but its rows need 20"},
        {"fewer_strip_offsets_than_strips",
         [] {
             // Offset 28 lies inside the file, so the refusal has to come from the count of 2
             // against the 4 strips needed.
             return pageWith({{273, E{4, 2, 28}}}, 1);
         },
         "StripOffsets lists 2 strips, but the image needs 4"},
        {"strip_offsets_missing",
         [] {
             return pageWith({{273, E{0, 0, 0}}});
         },
         "no StripOffsets"},
        {"rows_per_strip_zero",
         [] {
             return pageWith({{278, E{4, 1, 0}}});
         },
         "RowsPerStrip value 0 is out of range"},
        {"rows_per_strip_over_2_31",
         [] {
             // One above 2^31. All ones, 0xFFFFFFFF, is larger still but has a meaning of its own,
             // one strip for the whole image, and is accepted in TiffReaderTest.cpp.
             return pageWith({{278, E{4, 1, 0x80000001u}}});
         },
         "RowsPerStrip value 2147483649 is out of range"},
        {"bits_per_sample_0",
         [] {
             return pageWith({{258, E{3, 1, 0}}});
         },
         "are 0-bit"},
        {"bits_per_sample_1",
         [] {
             return pageWith({{258, E{3, 1, 1}}});
         },
         "are 1-bit"},
        {"bits_per_sample_16",
         [] {
             return pageWith({{258, E{3, 1, 16}}});
         },
         "are 16-bit"},
        {"bits_per_sample_missing",
         [] {
             return pageWith({{258, E{0, 0, 0}}});
         },
         "does not say how many bits"},
        {"compression_lzw",
         [] {
             return pageWith({{259, E{3, 1, 5}}});
         },
         "compressed (compression scheme 5)"},
        {"colour_map",
         [] {
             // 768 is 3 x 256, one red, green and blue value for each 8-bit sample.
             return pageWith({{320, E{3, 768, 8}}});
         },
         "colour map"},
        {"photometric_palette",
         [] {
             return pageWith({{262, E{3, 1, 3}}});
         },
         "colour map"},
        {"two_samples_per_pixel",
         [] {
             return pageWith({{277, E{3, 1, 2}}});
         },
         "more than one sample per pixel"},
        {"bits_per_sample_for_three_channels",
         [] {
             // SamplesPerPixel is left as it was; the count of 3 bit depths alone must give the
             // colour image away.
             return pageWith({{258, E{3, 3, 8}}});
         },
         "more than one sample per pixel"},
        {"tiled",
         [] {
             return pageWith({{322, E{3, 1, 16}}, {323, E{3, 1, 16}}});
         },
         "tiles"},
        {"truncated_in_the_pixels", writerFileCutShort, "but the file has only 548; the file is truncated"},
    };
    return files;
}

class TiffBadInput : public ::testing::TestWithParam<BadFile> {};

TEST_P(TiffBadInput, IsRefusedWithAClearMessageAndLittleMemory) {
    const BadFile& bad = GetParam();
    test::TempDir dir;
    const std::string path = dir.file(std::string(bad.fault) + ".tif");
    const Bytes bytes = bad.make();
    test::writeFileBytes(path, bytes);

    Tiff reader;
    reader.SetInputName(path);
    bool accepted = true;
    std::size_t largest = 0;
    {
        // The watch lives only around Read, so that the test's own allocations are not measured,
        // and its figure must be taken before the block ends. For the 548-byte truncated file the
        // limit below comes to 65536 + 8768 = 74304 bytes.
        test::LargestAllocation watch;
        accepted = reader.Read();
        largest = watch.bytes();
    }

    EXPECT_FALSE(accepted);
    EXPECT_FALSE(reader.GetRows());
    EXPECT_NE(reader.lastProblem().find(bad.expectedProblem), std::string::npos) << "problem: " << reader.lastProblem();
    // Exactly one message is allowed, and it must be the path followed by the same text as
    // lastProblem.
    ASSERT_EQ(reader.lastMessages().size(), 1u);
    EXPECT_EQ(reader.lastMessages()[0], "Cannot read \"" + path + "\": " + reader.lastProblem());
    // The stream buffer and the directory table are all a refused file may cost.
    EXPECT_LE(largest, 64u * 1024u + 16u * bytes.size());
}

// The name generator puts the fault in the test's name, where gtest would otherwise show an index.
INSTANTIATE_TEST_SUITE_P(Faults, TiffBadInput, ::testing::ValuesIn(badFiles()),
                         [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace quillon
