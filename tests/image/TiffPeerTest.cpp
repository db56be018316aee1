// Cross-checks with libtiff and ImageMagick: pages they write read to the pixels libtiff decodes,
// and every file our writer makes is accepted by libtiff's tools and decodes to our pixels.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "QuietCommand.h"
#include "TempDir.h"
#include "image/Tiff.h"

namespace quillon {
namespace {

// A width of 0 means that decoding failed. The pixels run row by row without padding, so x, y is
// at y * width + x, and 4-bit samples keep their values 0 to 15.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // one sample a pixel, as stored
};

// libtiff's reading of a gray file, 4-bit samples unpacked to one byte each.
Decoded decodeWithLibtiff(const std::string& path) {
    Decoded result;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return result;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (std::uint32_t y = 0; y < height; ++y) {
        // One unreadable row discards the rows already decoded, so a caller never compares against
        // part of an image.
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) {
            TIFFClose(tif);
            return {};
        }
        // The left pixel of a pair is in the high half of the byte: 0xA3 gives 10, then 3. With an
        // odd width the loop stops before the padding half of the last byte.
        for (std::uint32_t x = 0; x < width; ++x)
            result.pixels.push_back(bits == 8 ? line[x] : (x % 2 == 0 ? line[x / 2] >> 4 : line[x / 2] & 0x0F));
    }
    result.width = static_cast<int>(width);
    result.height = static_cast<int>(height);
    TIFFClose(tif);
    return result;
}

using test::runQuietly;

class TiffPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TIFFSetWarningHandler(nullptr);
        // A fatal failure in SetUp keeps gtest from running the test body, so missing tools show
        // as this one message and not as a string of failed commands.
        if (runQuietly("command -v convert") != 0 || runQuietly("command -v tiffinfo") != 0)
            GTEST_FAIL() << "the cross-checks need ImageMagick and libtiff-tools (scripts/setup.sh installs them)";
    }

    // Binary PGM with one byte a sample. mt19937 gives the same sequence for a seed on every
    // platform, so a failing page can be made again.
    void writePgm(const std::string& path, int width, int height, unsigned seed) {
        std::ofstream out(path, std::ios::binary);
        out << "P5\n" << width << " " << height << "\n255\n";
        std::mt19937 random(seed);
        for (int i = 0; i < width * height; ++i) out.put(static_cast<char>(random()));
    }

    // An ASSERT here leaves only this function; the caller's loop goes on with its next file. The
    // sizes are compared first, since the pixel index relies on both images having the same width.
    void expectSameAsLibtiff(const std::string& path) {
        const Decoded peer = decodeWithLibtiff(path);
        ASSERT_GT(peer.width, 0) << "libtiff could not decode " << path;
        Tiff reader;
        reader.SetInputName(path);
        ASSERT_TRUE(reader.Read()) << path << ": " << reader.lastProblem();
        const RowArray& ours = *reader.GetRows();
        ASSERT_EQ(ours.width(), peer.width) << path;
        ASSERT_EQ(ours.height(), peer.height) << path;
        for (int y = 0; y < peer.height; ++y)
            for (int x = 0; x < peer.width; ++x)
                ASSERT_EQ(ours[y][x], peer.pixels[static_cast<std::size_t>(y * peer.width + x)]) << path << " at " << x << "," << y;
    }

    test::TempDir dir;
};

TEST_F(TiffPeerTest, PagesWrittenByImageMagickAndTiffcpReadAsLibtiffDecodesThem) {
    struct Fixture {
        const char* name;
        int width, height, depth;
        const char* endian;
        int rowsPerStrip;
    };
    // The sizes are chosen for their remainders: 43 rows in strips of 4 make ten full strips and
    // one of 3 rows, and 37 pixels of 4 bits need 19 bytes with half a byte of padding.
    const std::vector<Fixture> fixtures = {
        {"8bit-lsb-one-strip", 40, 30, 8, "lsb", 30},  {"8bit-msb-one-strip", 41, 29, 8, "msb", 29},
        {"8bit-lsb-many-strips", 57, 43, 8, "lsb", 4}, {"8bit-msb-many-strips", 57, 43, 8, "msb", 5},
        {"4bit-lsb-odd-width", 37, 21, 4, "lsb", 21},  {"4bit-msb-odd-width-strips", 35, 22, 4, "msb", 3},
        {"8bit-one-column", 1, 17, 8, "lsb", 2},       {"4bit-one-pixel", 1, 1, 4, "lsb", 1},
    };
    for (const Fixture& f : fixtures) {
        const std::string pgm = dir.file(std::string(f.name) + ".pgm");
        const std::string tif = dir.file(std::string(f.name) + ".tif");
        writePgm(pgm, f.width, f.height, static_cast<unsigned>(f.width * 7 + f.height));
        // At depth 4 convert reduces the samples, so the result is compared with libtiff's
        // decoding of the TIFF and not with the PGM.
        ASSERT_EQ(runQuietly("convert " + pgm + " -depth " + std::to_string(f.depth) + " -define tiff:endian=" + f.endian +
                             " -define tiff:rows-per-strip=" + std::to_string(f.rowsPerStrip) + " -compress none " + tif),
                  0)
            << f.name;
        // Makes sure that convert obeyed the byte order asked for; otherwise the msb cases could
        // pass without testing it. The std::string is needed because two char pointers would
        // compare addresses.
        ASSERT_EQ(runQuietly("tiffdump " + tif + " | grep -q " + (f.endian == std::string("msb") ? "big-endian" : "little-endian")), 0)
            << f.name;
        expectSameAsLibtiff(tif);
        // libtiff's own copy: its directory first or last, its strips where libtiff puts them.
        for (const char* order : {"-B", "-L"}) {
            const std::string copy = dir.file(std::string(f.name) + order + ".tif");
            // The copies have 3 rows a strip, uncompressed, with -B for big-endian and -L for
            // little-endian, so each fixture is read in three layouts.
            ASSERT_EQ(runQuietly(std::string("tiffcp -c none -r 3 ") + order + " " + tif + " " + copy), 0) << f.name;
            expectSameAsLibtiff(copy);
        }
    }
}

TEST_F(TiffPeerTest, OurFilesPassLibtiffsToolsAndDecodeToOurPixels) {
    // Pairs are height first, as RowArray takes them, while WriteImage takes width first: {7,
    // 1001} is 7 rows of 1001 pixels.
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {2, 3}, {1, 5}, {3, 1}, {49, 53}, {200, 300}, {7, 1001}};
    for (const auto& [height, width] : sizes) {
        RowArray image(height, width);
        std::mt19937 random(static_cast<unsigned>(height * 1000 + width));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image[y][x] = static_cast<Pixel>(random());
        const std::string path = dir.file("ours-" + std::to_string(width) + "x" + std::to_string(height) + ".tif");
        Tiff writer;
        ASSERT_TRUE(writer.WriteImage(path, image.rows(), width, height)) << writer.lastProblem();

        EXPECT_EQ(runQuietly("tiffinfo " + path), 0) << path;
        EXPECT_EQ(runQuietly("tiffdump " + path), 0) << path;
        const Decoded peer = decodeWithLibtiff(path);
        ASSERT_EQ(peer.width, width) << path;
        ASSERT_EQ(peer.height, height) << path;
        // Whole rows are compared. The size checks above must come first, as they keep this index
        // within the decoded pixels.
        for (int y = 0; y < height; ++y) ASSERT_TRUE(std::equal(image[y], image[y] + width, peer.pixels.begin() + y * width)) << path;
    }
}

}  // namespace
}  // namespace quillon
