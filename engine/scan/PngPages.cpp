#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include "image/ByteSource.h"
#include "image/PageLimits.h"
#include "scan/ExifOrientation.h"
#include "scan/FormatSources.h"

namespace quillon {

namespace {

constexpr double kMetresPerInch = 0.0254;
// libpng allocates whatever length a chunk claims before it reads a byte of it (a 237-byte file
// claimed 1.3 GB of text). Its own allocations are rows and small chunks; the page is ours.
constexpr png_alloc_size_t kLargestLibpngAllocation = 64u << 20;

png_voidp boundedMalloc(png_structp, png_alloc_size_t size) {
    return size <= kLargestLibpngAllocation ? std::malloc(size) : nullptr;  // libpng reports it as out of memory
}

void boundedFree(png_structp, png_voidp memory) { std::free(memory); }

// libpng asks for some chunks a byte at a time (an eXIf chunk's every byte): the file is read a
// block at a time, and libpng served from it.
constexpr std::size_t kReadBlock = 64 << 10;
// A real EXIF block fits a JPEG's APP1 segment; a larger eXIf chunk is no camera's, and ignored.
constexpr png_uint_32 kLargestExif = 64 << 10;

struct PngReading {
    ByteSource* bytes = nullptr;  // read in order, as libpng asks
    std::uint64_t offset = 0;
    std::vector<png_byte> block;  // the file's bytes from blockStart on
    std::uint64_t blockStart = 0;
    std::vector<std::string> warnings;
    std::string error;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    ByteSource& bytes = *reading->bytes;
    while (count > 0) {
        const std::uint64_t inBlock = reading->offset - reading->blockStart;
        if (reading->offset < reading->blockStart || inBlock >= reading->block.size()) {
            if (reading->offset >= bytes.size()) png_error(png, "the file ends too soon (truncated)");
            reading->block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, bytes.size() - reading->offset)));
            if (!bytes.readAt(reading->offset, reading->block.data(), reading->block.size())) png_error(png, "the file cannot be read");
            reading->blockStart = reading->offset;
            continue;
        }
        const std::size_t part = std::min<std::size_t>(count, reading->block.size() - static_cast<std::size_t>(inBlock));
        std::copy_n(reading->block.data() + inBlock, part, out);
        out += part, count -= part, reading->offset += part;
    }
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    static_cast<PngReading*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message) {
    static_cast<PngReading*>(png_get_error_ptr(png))->warnings.emplace_back(message);
}

class PngSource : public SinglePageSource {
public:
    explicit PngSource(std::string file) : file_(std::move(file)) {}
    PageFormat format() const override { return PageFormat::Png; }

protected:
    std::optional<ScannedPage> decode(std::string& problem) override {
        FileByteSource bytes(file_);
        if (!bytes.isOpen()) {
            problem = "the file cannot be opened";
            return std::nullopt;
        }
        PngReading reading{&bytes, 0, {}, 0, {}, {}};
        png_structp png =
            png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning, nullptr, boundedMalloc, boundedFree);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            problem = "there is not enough memory to read it";
            return std::nullopt;
        }
        std::optional<ScannedPage> page = readPage(png, info, reading, problem);
        if (page) {  // outside the setjmp frames: nothing here calls libpng back
            const ExifFacts exif = exifFactsOf(png, info);
            standUpright(*page, exif.orientation);
            page->fromCamera = exif.namesCamera;
        }
        png_destroy_read_struct(&png, &info, nullptr);
        if (page) page->warnings = std::move(reading.warnings);
        return page;
    }

private:
    // libpng reports errors by a long jump back to setjmp, which must not skip a destructor: the
    // steps inside the two setjmp frames handle plain values only, and the page is made between.
    static std::optional<ScannedPage> readPage(png_structp png, png_infop info, PngReading& reading, std::string& problem) {
        if (setjmp(png_jmpbuf(png)) != 0) {
            problem = "it is not a PNG page that can be read: " + reading.error;
            return std::nullopt;
        }
        png_set_read_fn(png, &reading, readBytes);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        if (const auto tooLarge = pageSizeProblem(width, height)) {
            problem = *tooLarge;
            return std::nullopt;
        }
        const int passes = askForGray(png, info);
        if (png_get_channels(png, info) != 1 || png_get_bit_depth(png, info) != 8) {
            problem = "its pixels cannot be turned into gray levels";
            return std::nullopt;
        }
        ScannedPage page;
        page.rows = std::make_shared<RowArray>(static_cast<std::int32_t>(height), static_cast<std::int32_t>(width));
        Pixel* const* rows = page.rows->rows();
        if (setjmp(png_jmpbuf(png)) != 0) {
            problem = "it is not a PNG page that can be read: " + reading.error;
            return std::nullopt;
        }
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows[y], nullptr);
        png_read_end(png, info);  // an eXIf chunk may follow the pixels
        png_uint_32 xPerUnit = 0, yPerUnit = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &xPerUnit, &yPerUnit, &unit) && unit == PNG_RESOLUTION_METER)
            page.resolution = {xPerUnit * kMetresPerInch, yPerUnit * kMetresPerInch};
        return page;
    }

    // A PNG's eXIf chunk is the TIFF structure of an EXIF block without its "Exif\0\0".
    static ExifFacts exifFactsOf(png_structp png, png_infop info) {
        png_bytep exif = nullptr;
        png_uint_32 size = 0;
        if (!png_get_eXIf_1(png, info, &size, &exif) || !exif || size == 0 || size > kLargestExif) return {};
        return exifFactsOfStructure(exif, size);
    }

    // 16-bit samples by their high byte, fewer bits stretched to 0..255, palettes expanded,
    // colour to gray by luminance, alpha over white paper: each asked for only where the page needs
    // it, since a transformation asked for costs time on every row. The passes an interlaced page
    // needs.
    static int askForGray(png_structp png, png_infop info) {
        const int colourType = png_get_color_type(png, info);
        const bool transparent = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
        if (colourType == PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) < 8 || transparent) png_set_expand(png);
        if ((colourType & PNG_COLOR_MASK_COLOR) != 0) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
        if (transparent) {
            png_color_16 white{0, 255, 255, 255, 255};
            png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        return passes;
    }

    std::string file_;  // read as it is decoded, never held whole
};

}  // namespace

std::unique_ptr<PageSource> openPng(const std::string& file, std::string&) { return std::make_unique<PngSource>(file); }

}  // namespace quillon
