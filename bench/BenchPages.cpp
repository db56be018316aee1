/*
 * Makes the benchmarks' inputs from fixed recipes, so that runs can be compared. The character is
 * drawn once and shared by reference, while the page is drawn anew on each call from the same
 * seed. The TIFF is that page written through libtiff, its path remembered by size so that a
 * repeated request skips drawing and writing.
 */
#include "BenchPages.h"

#include <tiffio.h>

#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>

#include "PageDrawing.h"

namespace quillon::bench {

const RowArray& benchCharacterImage() {
    static const RowArray image = [] {
        RowArray character = test::blankPage(40, 30);
        test::fillRect(character, 8, 5, 4, 30, 0);
        test::fillRect(character, 8, 5, 15, 4, 0);
        return character;
    }();
    return image;
}

RowArray makeScannedPage(std::int32_t height, std::int32_t width) {
    RowArray page(height, width);
    std::mt19937 random(42);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const bool line = (y % 60 < 3) || (x % 50 < 3);
            const bool stroke = ((x / 7 + y / 11) % 23) == 0;
            const int base = line ? 40 : stroke ? 70 : 228;
            // Noise adds 0 to 16, so lines span 40 to 56, strokes 70 to 86 and paper 228 to 244:
            // the three never overlap and no sum passes 255.
            page[y][x] = static_cast<Pixel>(base + static_cast<int>(random() % 17));
        }
    }
    return page;
}

std::string libtiffPageFile(std::int32_t height, std::int32_t width) {
    static std::map<std::pair<int, int>, std::string> written;
    const auto key = std::make_pair(height, width);
    if (auto it = written.find(key); it != written.end()) return it->second;

    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillon-bench-" + std::to_string(width) + "x" + std::to_string(height) + ".tif"))
            .string();
    const RowArray page = makeScannedPage(height, width);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot write " + path);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The default strip is worked out from the row's bytes, so width, bits and samples must be set
    // first: 2480 bytes a row gives 8192 / 2480 = 3 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    for (std::int32_t y = 0; y < height; ++y) TIFFWriteScanline(tif, const_cast<Pixel*>(page[y]), static_cast<std::uint32_t>(y), 0);
    TIFFClose(tif);
    // Recorded only after the close, so a failed open leaves no entry.
    written[key] = path;
    return path;
}

}  // namespace quillon::bench
