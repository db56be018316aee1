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
        {{1, 2, 3}, {4, 5, 6}}, {{3, 2, 1}, {6, 5, 4}}, {{6, 5, 4}, {3, 2, 1}}, {{4, 5, 6}, {1, 2, 3}},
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

// A JPEG with the block a phone writes for a picture stored on its side reads as the same JPEG
// without it, turned a quarter clockwise.
TEST(ExifOrientation, AJpegStoredOnItsSideIsReadUpright) {
    const test::TempDir dir;
    {
        std::ofstream pgm(dir.file("page.pgm"), std::ios::binary);
        pgm << "P5 40 24 255\n";
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) pgm.put(static_cast<char>(x < 16 && y < 8 ? 0 : 255));  // dark top left
    }
    const std::string plain = dir.file("plain.jpg"), turned = dir.file("turned.jpg");
    ASSERT_EQ(std::system(("convert '" + dir.file("page.pgm") + "' -quality 100 '" + plain + "'").c_str()), 0);
    std::ifstream in(plain, std::ios::binary);
    Bytes jpeg{std::istreambuf_iterator<char>(in), {}};
    const Bytes exif = exifBlock(false, {{274, 3, 1, 6}});
    const std::uint16_t length = static_cast<std::uint16_t>(exif.size() + 2);
    Bytes segment{0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());  // right after the start of image
    std::ofstream(turned, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));

    const auto read = [](const std::string& file) {
        std::string problem;
        std::unique_ptr<PageSource> source = openPageSource(file, problem);
        EXPECT_TRUE(source) << problem;
        std::optional<ScannedPage> page = source ? source->readPage(0, problem) : std::nullopt;
        EXPECT_TRUE(page) << problem;
        return page ? page->rows : nullptr;
    };
    const SharedRows stored = read(plain), upright = read(turned);
    ASSERT_TRUE(stored && upright);
    ASSERT_EQ(upright->width(), 24);
    ASSERT_EQ(upright->height(), 40);
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 24; ++x) ASSERT_EQ((*upright)[y][x], (*stored)[23 - x][y]) << x << ", " << y;
    EXPECT_LT((*upright)[2][21], 64) << "the dark corner is now top right";
}

}  // namespace
}  // namespace quillon
