// A camera's EXIF orientation: read from its block, defensively, and applied to the page, so that
// a photo stored on its side is read upright.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "scan/ExifOrientation.h"
#include "scan/PageSource.h"

namespace quillon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "Exif\0\0" and a TIFF structure whose first directory holds `entries`, each (tag, type, count,
// value), in the byte order given.
Bytes exifBlock(bool bigEndian, const std::vector<std::array<std::uint32_t, 4>>& entries) {
    Bytes block{'E', 'x', 'i', 'f', 0, 0};
    const auto u16 = [&](std::uint32_t v) {
        block.push_back(static_cast<std::uint8_t>(bigEndian ? v >> 8 : v));
        block.push_back(static_cast<std::uint8_t>(bigEndian ? v : v >> 8));
    };
    const auto u32 = [&](std::uint32_t v) { bigEndian ? (u16(v >> 16), u16(v)) : (u16(v), u16(v >> 16)); };
    block.push_back(bigEndian ? 'M' : 'I');
    block.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [tag, type, count, value] : entries) {
        u16(tag), u16(type), u32(count);
        u16(value), u16(0);  // a short sits in the first half of the value field
    }
    u32(0);
    return block;
}

TEST(ExifOrientation, IsReadFromEitherByteOrderAndOtherwiseTakenAsUpright) {
    struct Case {
        const char* what;
        Bytes block;
        ExifOrientation expected;
    };
    Bytes truncated = exifBlock(false, {{274, 3, 1, 6}});
    truncated.resize(truncated.size() - 10);
    Bytes pastItsEnd = exifBlock(false, {{274, 3, 1, 6}});
    pastItsEnd[10] = 0xF0;  // the directory's offset points beyond the block
    const Case cases[] = {
        {"little-endian", exifBlock(false, {{256, 4, 1, 640}, {274, 3, 1, 6}}), 6},
        {"big-endian", exifBlock(true, {{274, 3, 1, 8}}), 8},
        {"no orientation", exifBlock(false, {{256, 4, 1, 640}}), kUpright},
        {"not a short", exifBlock(false, {{274, 4, 1, 6}}), kUpright},
        {"beyond the eight", exifBlock(false, {{274, 3, 1, 9}}), kUpright},
        {"an entry cut short", truncated, kUpright},
        {"a directory beyond the block", pastItsEnd, kUpright},
        {"not EXIF", Bytes{'J', 'F', 'I', 'F', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0}, kUpright},
        {"empty", Bytes{}, kUpright},
    };
    for (const Case& c : cases) EXPECT_EQ(exifOrientation(c.block.data(), c.block.size()), c.expected) << c.what;
}

// A 3 x 2 page, 1 2 3 over 4 5 6, made upright from each orientation.
TEST(ExifOrientation, EachOrientationStandsThePageUpright) {
    const std::vector<std::vector<Pixel>> expected[] = {
        {{1, 2, 3}, {4, 5, 6}},   {{3, 2, 1}, {6, 5, 4}},   {{6, 5, 4}, {3, 2, 1}},   {{4, 5, 6}, {1, 2, 3}},
        {{1, 4}, {2, 5}, {3, 6}}, {{4, 1}, {5, 2}, {6, 3}}, {{6, 3}, {5, 2}, {4, 1}}, {{3, 6}, {2, 5}, {1, 4}},
    };
    for (ExifOrientation orientation = 1; orientation <= 8; ++orientation) {
        ScannedPage page;
        page.rows = std::make_shared<RowArray>(2, 3);
        page.resolution = {300, 200};
        for (std::int32_t i = 0; i < 6; ++i) (*page.rows)[i / 3][i % 3] = static_cast<Pixel>(i + 1);
        standUpright(page, orientation);
        const auto& rows = expected[orientation - 1];
        ASSERT_EQ(page.rows->height(), static_cast<std::int32_t>(rows.size())) << orientation;
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                EXPECT_EQ((*page.rows)[static_cast<std::int32_t>(y)][x], rows[y][x]) << "orientation " << orientation;
        EXPECT_EQ(page.resolution.x, orientation >= 5 ? 200 : 300) << "a quarter turn swaps the axes";
    }
}

// PNG chunks end in the CRC-32 of their type and data.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The JPEG with the APP1 segment a phone writes, right after its start of image.
Bytes withJpegExif(Bytes jpeg, const Bytes& exif) {
    const std::uint16_t length = static_cast<std::uint16_t>(exif.size() + 2);
    Bytes segment{0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// The PNG with an eXIf chunk (the block's TIFF structure, without "Exif\0\0") after its header.
Bytes withPngExif(Bytes png, const Bytes& exif) {
    const Bytes data(exif.begin() + 6, exif.end());
    Bytes chunk;
    const auto u32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    u32(static_cast<std::uint32_t>(data.size()));
    for (char c : std::string("eXIf")) chunk.push_back(static_cast<std::uint8_t>(c));
    chunk.insert(chunk.end(), data.begin(), data.end());
    u32(crc32(chunk.data() + 4, chunk.size() - 4));
    constexpr std::size_t kAfterHeader = 8 + 25;  // the signature and the IHDR chunk
    png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return png;
}

// A JPEG or PNG with the block a phone writes for a picture stored on its side reads as the same
// file without it, turned a quarter clockwise; the block naming a camera says the page is a photo.
TEST(ExifOrientation, APageStoredOnItsSideIsReadUpright) {
    const test::TempDir dir;
    {
        std::ofstream pgm(dir.file("page.pgm"), std::ios::binary);
        pgm << "P5 40 24 255\n";
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) pgm.put(static_cast<char>(x < 16 && y < 8 ? 0 : 255));  // dark top left
    }
    const auto read = [](const std::string& file) {
        std::string problem;
        std::unique_ptr<PageSource> source = openPageSource(file, problem);
        EXPECT_TRUE(source) << problem;
        std::optional<ScannedPage> page = source ? source->readPage(0, problem) : std::nullopt;
        EXPECT_TRUE(page) << problem;
        return page;
    };
    const Bytes exif = exifBlock(false, {{271, 2, 4, 'Q'}, {274, 3, 1, 6}});  // Make "Q", orientation 6
    for (const auto& [extension, addExif] : {std::pair{".jpg", &withJpegExif}, std::pair{".png", &withPngExif}}) {
        const std::string plain = dir.file(std::string("plain") + extension), turned = dir.file(std::string("turned") + extension);
        ASSERT_EQ(std::system(("convert '" + dir.file("page.pgm") + "' -quality 100 '" + plain + "'").c_str()), 0);
        std::ifstream in(plain, std::ios::binary);
        const Bytes file = addExif(Bytes{std::istreambuf_iterator<char>(in), {}}, exif);
        std::ofstream(turned, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

        const std::optional<ScannedPage> stored = read(plain), upright = read(turned);
        ASSERT_TRUE(stored && upright) << extension;
        EXPECT_FALSE(stored->fromCamera);
        EXPECT_TRUE(upright->fromCamera) << extension;
        ASSERT_EQ(upright->rows->width(), 24) << extension;
        ASSERT_EQ(upright->rows->height(), 40) << extension;
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 24; ++x)
                ASSERT_EQ((*upright->rows)[y][x], (*stored->rows)[23 - x][y]) << extension << x << ", " << y;
        EXPECT_LT((*upright->rows)[2][21], 64) << "the dark corner is now top right";
    }
}

// An eXIf chunk far larger than any camera writes (here the same block with 10 MB after it) is
// read in blocks, not a byte at a time, and its orientation is not taken: the page reads as stored.
TEST(ExifOrientation, APngsHugeExifChunkIsIgnored) {
    const test::TempDir dir;
    {
        std::ofstream pgm(dir.file("page.pgm"), std::ios::binary);
        pgm << "P5 40 24 255\n" << std::string(40 * 24, '\xFF');
    }
    ASSERT_EQ(std::system(("convert '" + dir.file("page.pgm") + "' '" + dir.file("plain.png") + "'").c_str()), 0);
    std::ifstream in(dir.file("plain.png"), std::ios::binary);
    Bytes exif = exifBlock(false, {{271, 2, 4, 'Q'}, {274, 3, 1, 6}});
    exif.resize(exif.size() + (10u << 20), 0);
    const Bytes file = withPngExif(Bytes{std::istreambuf_iterator<char>(in), {}}, exif);
    std::ofstream(dir.file("huge.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::string problem;
    const std::unique_ptr<PageSource> source = openPageSource(dir.file("huge.png"), problem);
    ASSERT_TRUE(source) << problem;
    const std::optional<ScannedPage> page = source->readPage(0, problem);
    ASSERT_TRUE(page) << problem;
    EXPECT_EQ(page->rows->width(), 40) << "not turned";
    EXPECT_FALSE(page->fromCamera);
}

}  // namespace
}  // namespace quillon
