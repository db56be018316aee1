// The page source over the TIFF samples of two public TIFF libraries: the "seq" images (16 x 16,
// pixel (x, y) stored as (16y + x) mod 2^bits) come out as 8-bit gray whatever their depth,
// compression, tiling, byte order or photometric interpretation.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "scan/PageSource.h"

namespace quillon {
namespace {

struct Sample {
    const char* file;
    int pages;
    // The gray level expected for the stored seq value v.
    Pixel (*gray)(std::uint32_t v);
    bool ownReader;  // the form reader's own kind of page
};

const Sample kSamples[] = {
    {"image-tiff_seq-1c-8b-bigendian-20f3db0c.tiff", 1, [](std::uint32_t v) { return Pixel(v % 256); }, true},
    {"image-tiff_seq-1c-8b-multistrip-20f3db0c.tiff", 1, [](std::uint32_t v) { return Pixel(v % 256); }, true},
    {"image-tiff_seq-1c-4b-fb92dcae.tiff", 1, [](std::uint32_t v) { return Pixel(v % 16); }, true},  // as stored
    {"image-tiff_seq-1c-8b-lzw-20f3db0c.tiff", 1, [](std::uint32_t v) { return Pixel(v % 256); }, false},
    {"image-tiff_seq-1c-8b-packbits-20f3db0c.tiff", 1, [](std::uint32_t v) { return Pixel(v % 256); }, false},
    {"image-tiff_seq-1c-8b-tiled-20f3db0c.tiff", 1, [](std::uint32_t v) { return Pixel(v % 256); }, false},
    {"image-tiff_seq-1c-8b-bigtiff-20f3db0c.tiff", 1, [](std::uint32_t v) { return Pixel(v % 256); }, false},
    {"image-tiff_seq-1c-8b-multipage-adeefdcc.tiff", 3, [](std::uint32_t v) { return Pixel(v % 256); }, false},
    {"image-tiff_seq-1c-1b-71f6a21a.tiff", 1, [](std::uint32_t v) { return Pixel(v % 2 * 255); }, false},
    {"image-tiff_seq-1c-4b-miniswhite-fb92dcae.tiff", 1, [](std::uint32_t v) { return Pixel(v % 16 * 17); }, false},
    {"image-tiff_seq-1c-16b-bigendian-68f373a0.tiff", 1, [](std::uint32_t v) { return Pixel(v % 65536 >> 8); }, false},
};

TEST(PageSource, ReadsEverySeqSampleToItsGrayLevels) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        std::string problem;
        const auto source = openPageSource((test::testDataDir() / "tiff-samples" / sample.file).string(), problem);
        ASSERT_TRUE(source) << problem;
        EXPECT_EQ(source->readsAsTheFormReaderAlwaysHas(), sample.ownReader);
        ASSERT_EQ(source->pageCount(), sample.pages);
        const auto page = source->readPage(0, problem);
        ASSERT_TRUE(page) << problem;
        ASSERT_EQ(page->rows->width(), 16);
        ASSERT_EQ(page->rows->height(), 16);
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 16; ++x)
                ASSERT_EQ((*page->rows)[static_cast<std::int32_t>(y)][x], sample.gray(16 * y + x)) << x << "," << y;
        EXPECT_FALSE(source->readPage(sample.pages, problem));
        EXPECT_NE(problem.find("no page " + std::to_string(sample.pages + 1)), std::string::npos) << problem;
    }
}

// A chain of directories is a page each, ended where it loops back; a chain of one is the own
// reader's page.
TEST(PageSource, CountsEveryDirectoryOfAChainOnceEvenWhenItLoops) {
    const std::pair<const char*, int> files[] = {
        {"libtiff_test_ifd_loop_to_self.tif", 1}, {"libtiff_test_ifd_loop_to_first.tif", 2}, {"libtiff_test_two_ifds.tif", 2}};
    for (const auto& [file, pages] : files) {
        std::string problem;
        const auto source = openPageSource((test::testDataDir() / "tiff-samples" / file).string(), problem);
        ASSERT_TRUE(source) << file << ": " << problem;
        EXPECT_EQ(source->pageCount(), pages) << file;
        for (int index = 0; index < pages; ++index) EXPECT_TRUE(source->readPage(index, problem)) << file << ": " << problem;
    }
}

}  // namespace
}  // namespace quillon
