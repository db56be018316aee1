/*
 * Reads the pages of a TIFF file through libtiff and turns them into 8-bit gray rows. Opening ties
 * a message collector to the handle, and the source then owns both. Each page request makes that
 * page's directory the current one, checks its size, describes its samples, and takes one of two
 * paths: strips decoded and turned gray here, or libtiff's RGBA interface in bands. The handle's
 * current directory and the collected messages are shared by the methods, so the helpers work only
 * after decodePage has chosen the directory, and two pages must not be decoded at once from one
 * source.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "image/PageLimits.h"
#include "scan/FormatSources.h"
#include "scan/GrayPixels.h"

namespace quillon {

namespace {

// No strip or tile of a page within the size limits needs more in one piece.
constexpr tmsize_t kLargestAllocation = tmsize_t{1} << 30;
// Rows of a page read through libtiff's RGBA interface at a time.
constexpr std::uint32_t kRgbaBand = 256;

// libtiff's messages are collected, never printed: the last error says why a page failed, the
// warnings go on the page's record.
struct LibTiffMessages {
    std::vector<std::string> warnings;
    std::string lastError;
};

// Text beyond 511 characters is cut off, since vsnprintf keeps within the buffer and ends it with
// a zero.
std::string formatted(const char* module, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    return module && *module ? std::string(module) + ": " + text : std::string(text);
}

// A later error replaces an earlier one. Returning 1 tells libtiff the message is dealt with, so
// its global handler, which would print it, is not called.
int collectError(TIFF*, void* sink, const char* module, const char* format, va_list arguments) {
    static_cast<LibTiffMessages*>(sink)->lastError = formatted(module, format, arguments);
    return 1;
}

int collectWarning(TIFF*, void* sink, const char* module, const char* format, va_list arguments) {
    auto& warnings = static_cast<LibTiffMessages*>(sink)->warnings;
    constexpr std::size_t kWarningsKept = 20;  // a damaged file can warn on every strip
    if (warnings.size() < kWarningsKept) warnings.push_back(formatted(module, format, arguments));
    return 1;
}

// One page's pixels as libtiff describes them.
struct SampleLayout {
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    bool alpha = false;                  // the last sample is alpha
    bool associated = false;             // ... already multiplied into the colours
    // These point into libtiff's own memory for the current directory: they are not freed here and
    // must not be used once another directory is set.
    const std::uint16_t* red = nullptr;  // palette, 16 bits an entry
    const std::uint16_t* green = nullptr;
    const std::uint16_t* blue = nullptr;
};

// The sample at `index` of a row of samples `bits` wide, as stored (a palette index).
std::uint32_t rawSampleAt(const std::uint8_t* row, std::uint32_t index, std::uint16_t bits) {
    if (bits == 8) return row[index];
    // libtiff has already put 16-bit samples into the machine's byte order.
    if (bits == 16) return reinterpret_cast<const std::uint16_t*>(row)[index];
    // Narrow samples are packed from the high bit down. For 2-bit samples, index 5 starts at bit
    // 10: byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3. Widths of 1, 2 and 4 never
    // straddle two bytes.
    const std::uint32_t bit = index * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// The same scaled to 0..255; 16-bit samples by their high byte.
std::uint32_t sampleAt(const std::uint8_t* row, std::uint32_t index, std::uint16_t bits) {
    const std::uint32_t raw = rawSampleAt(row, index, bits);
    // Dividing by the largest value makes full scale 255 at each depth: a 4-bit 7 gives 7 * 255 /
    // 15 = 119, and 15 gives 255.
    return bits == 16 ? raw >> 8 : bits == 8 ? raw : raw * 255 / ((1u << bits) - 1);
}

std::uint8_t composed(std::uint32_t gray, std::uint32_t alpha, const SampleLayout& layout) {
    return layout.associated ? premultipliedOnWhite(gray, alpha) : onWhite(gray, alpha);
}

// Relies on readsByRows having accepted the layout: it checks neither the depth, the sample count
// nor the palette pointers itself.
void grayRow(const std::uint8_t* in, Pixel* out, std::uint32_t width, const SampleLayout& layout) {
    const std::uint16_t n = layout.samples;
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint32_t gray = 0;
        switch (layout.photometric) {
            case PHOTOMETRIC_MINISWHITE:
                gray = 255 - sampleAt(in, x * n, layout.bits);
                break;
            case PHOTOMETRIC_MINISBLACK:
                gray = sampleAt(in, x * n, layout.bits);
                break;
            case PHOTOMETRIC_PALETTE: {
                // The index must stay unscaled to find its palette entry, and x needs no factor n
                // because palette pages are accepted with one sample a pixel only.
                const std::uint32_t i = rawSampleAt(in, x, layout.bits);
                gray = luminance(layout.red[i] >> 8, layout.green[i] >> 8, layout.blue[i] >> 8);
                break;
            }
            default:  // RGB
                gray =
                    luminance(sampleAt(in, x * n, layout.bits), sampleAt(in, x * n + 1, layout.bits), sampleAt(in, x * n + 2, layout.bits));
        }
        // Alpha is the pixel's last sample: with n = 4, pixel 2 has its colours at 8, 9 and 10 and
        // its alpha at 11.
        out[x] = layout.alpha ? composed(gray, sampleAt(in, x * n + n - 1, layout.bits), layout) : static_cast<Pixel>(gray);
    }
}

class LibTiffSource : public PageSource {
public:
    // Takes over the open handle. The collector's address was given to libtiff at opening, and
    // moving the unique_ptr leaves that address unchanged.
    LibTiffSource(TIFF* tiff, std::unique_ptr<LibTiffMessages> messages)
        : tiff_(tiff), messages_(std::move(messages)), pages_(TIFFNumberOfDirectories(tiff)) {}
    // The handle is closed before the members are destroyed, so the collector still exists if
    // libtiff reports something while closing.
    ~LibTiffSource() override { TIFFClose(tiff_); }
    LibTiffSource(const LibTiffSource&) = delete;
    LibTiffSource& operator=(const LibTiffSource&) = delete;

    PageFormat format() const override { return PageFormat::Tiff; }
    int pageCount() const override { return static_cast<int>(pages_); }

protected:
    std::optional<ScannedPage> decodePage(int index, std::string& problem) override {
        // Messages from opening or from an earlier page must not appear on this one; the clear
        // also makes the vector usable again after it was moved from below.
        messages_->warnings.clear();
        messages_->lastError.clear();
        if (!TIFFSetDirectory(tiff_, static_cast<tdir_t>(index))) {
            problem = failure("its page " + std::to_string(index + 1) + " cannot be found");
            return std::nullopt;
        }
        // TIFFGetField leaves its output alone when the tag is absent, so a missing size stays 0
        // and is refused.
        std::uint32_t width = 0, height = 0;
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
        if (width == 0 || height == 0) {
            problem = failure("its page has no size");
            return std::nullopt;
        }
        // Checked before the rows are allocated, as the size is so far only what the file's header
        // claims.
        if (const auto tooLarge = pageSizeProblem(width, height)) {
            problem = *tooLarge;
            return std::nullopt;
        }
        ScannedPage page;
        page.rows = std::make_shared<RowArray>(static_cast<std::int32_t>(height), static_cast<std::int32_t>(width));
        page.resolution = resolution();
        const SampleLayout layout = sampleLayout();
        const bool read = readsByRows(layout) ? readRows(*page.rows, layout) : readRgba(*page.rows);
        if (!read) {
            problem = failure("its pixels cannot be read");
            return std::nullopt;
        }
        page.warnings = std::move(messages_->warnings);
        return page;
    }

private:
    std::string failure(const std::string& what) const {
        return messages_->lastError.empty() ? what : what + " (" + messages_->lastError + ")";
    }

    Resolution resolution() const {
        float x = 0, y = 0;
        std::uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_RESOLUTIONUNIT, &unit);
        // A file that gives no absolute unit gets factor 0, so its resolution comes out as 0 by 0;
        // 118.11 dots per centimetre come to about 300 per inch.
        const double factor = unit == RESUNIT_INCH ? 1.0 : unit == RESUNIT_CENTIMETER ? kCentimetresPerInch : 0.0;
        if (!TIFFGetField(tiff_, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff_, TIFFTAG_YRESOLUTION, &y)) return {};
        // Written as a negation so that a NaN is refused along with zero and negative values.
        if (!(x > 0) || !(y > 0)) return {};
        return {x * factor, y * factor};
    }

    SampleLayout sampleLayout() const {
        SampleLayout layout;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &layout.bits);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &layout.planar);
        // Without a photometric tag, three samples or more are taken for RGB, fewer for gray with
        // black as zero.
        if (!TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &layout.photometric))
            layout.photometric = layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        std::uint16_t extraCount = 0;
        std::uint16_t* extra = nullptr;
        if (TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0) {
            // Extra samples follow the colours, so the last of them is the pixel's last sample,
            // the one grayRow reads as alpha.
            layout.alpha = extra[extraCount - 1] == EXTRASAMPLE_ASSOCALPHA || extra[extraCount - 1] == EXTRASAMPLE_UNASSALPHA;
            layout.associated = extra[extraCount - 1] == EXTRASAMPLE_ASSOCALPHA;
        }
        if (layout.photometric == PHOTOMETRIC_PALETTE) TIFFGetField(tiff_, TIFFTAG_COLORMAP, &layout.red, &layout.green, &layout.blue);
        return layout;
    }

    // The common pages are read a row at a time and turned gray here; tiles, separate planes,
    // YCbCr, CMYK and other depths go through libtiff's RGBA interface.
    bool readsByRows(const SampleLayout& layout) const {
        // With a single sample a pixel, separate planes are laid out just as contiguous ones, so
        // the planar setting then does not matter.
        if (TIFFIsTiled(tiff_) || (layout.planar != PLANARCONFIG_CONTIG && layout.samples > 1)) return false;
        // An extra sample that is not alpha counts as a colour here: RGB with one such sample
        // gives 4, not 3, and goes to the RGBA interface.
        const std::uint16_t colours = layout.samples - (layout.alpha ? 1 : 0);
        switch (layout.photometric) {
            case PHOTOMETRIC_MINISWHITE:
            case PHOTOMETRIC_MINISBLACK:
                return colours == 1 && (layout.bits == 1 || layout.bits == 2 || layout.bits == 4 || layout.bits == 8 || layout.bits == 16);
            case PHOTOMETRIC_PALETTE:
                // A colour map has two to the power of `bits` entries, so no index of that width
                // can run past it.
                return layout.samples == 1 && layout.red && (layout.bits == 1 || layout.bits == 2 || layout.bits == 4 || layout.bits == 8);
            case PHOTOMETRIC_RGB:
                return colours == 3 && (layout.bits == 8 || layout.bits == 16);
            default:
                return false;
        }
    }

    // A strip at a time; 8-bit gray strips are decoded straight into the page, whose rows follow
    // one another, the others into a buffer and turned gray a row at a time.
    bool readRows(RowArray& image, const SampleLayout& layout) {
        const auto rowBytes = static_cast<std::size_t>(TIFFScanlineSize(tiff_));
        const auto width = static_cast<std::uint32_t>(image.width());
        const auto height = static_cast<std::uint32_t>(image.height());
        if (rowBytes == 0) return false;
        std::uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // libtiff's default for a missing tag is a huge number, meaning one strip for the whole
        // page; the lower bound keeps the loop below advancing.
        rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
        // A row of exactly `width` bytes at 8 bits rules out a second sample: gray with alpha
        // would take twice that.
        const bool asStored = layout.photometric == PHOTOMETRIC_MINISBLACK && layout.bits == 8 && rowBytes == width;
        std::vector<std::uint8_t> strip(asStored ? 0 : rowBytes * rowsPerStrip);
        for (std::uint32_t top = 0; top < height; top += rowsPerStrip) {
            // The last strip may be shorter: 1000 rows in strips of 300 are read as 300, 300, 300
            // and 100.
            const std::uint32_t rows = std::min(rowsPerStrip, height - top);
            std::uint8_t* into = asStored ? image[static_cast<std::int32_t>(top)] : strip.data();
            const auto bytes = static_cast<tmsize_t>(rowBytes * rows);
            // An error or a strip that decodes short fails the whole page, so no partly filled
            // page is returned.
            if (TIFFReadEncodedStrip(tiff_, TIFFComputeStrip(tiff_, top, 0), into, bytes) != bytes) return false;
            if (asStored) continue;
            for (std::uint32_t r = 0; r < rows; ++r)
                grayRow(&strip[rowBytes * r], image[static_cast<std::int32_t>(top + r)], width, layout);
        }
        return true;
    }

    bool readRgba(RowArray& image) {
        // libtiff requires at least 1024 characters for this message.
        char why[1024] = "";
        if (!TIFFRGBAImageOK(tiff_, why)) {
            messages_->lastError = why;
            return false;
        }
        TIFFRGBAImage rgba;
        if (!TIFFRGBAImageBegin(&rgba, tiff_, 1, why)) {
            messages_->lastError = why;
            return false;
        }
        // libtiff would otherwise deliver the rows bottom up, and each band would be copied upside
        // down.
        rgba.req_orientation = ORIENTATION_TOPLEFT;
        const auto width = static_cast<std::uint32_t>(image.width());
        std::vector<std::uint32_t> band(std::size_t{width} * kRgbaBand);
        bool read = true;
        for (std::uint32_t top = 0; read && top < static_cast<std::uint32_t>(image.height()); top += kRgbaBand) {
            const std::uint32_t rows = std::min(kRgbaBand, static_cast<std::uint32_t>(image.height()) - top);
            // A page of 600 rows is fetched at offsets 0, 256 and 512, the last time with 88 rows.
            rgba.row_offset = static_cast<int>(top);
            rgba.col_offset = 0;
            read = TIFFRGBAImageGet(&rgba, band.data(), width, rows) != 0;
            for (std::uint32_t r = 0; read && r < rows; ++r) {
                Pixel* out = image[static_cast<std::int32_t>(top + r)];
                const std::uint32_t* in = &band[std::size_t{r} * width];
                // The RGBA interface premultiplies by alpha.
                for (std::uint32_t x = 0; x < width; ++x)
                    out[x] = premultipliedOnWhite(luminance(TIFFGetR(in[x]), TIFFGetG(in[x]), TIFFGetB(in[x])), TIFFGetA(in[x]));
            }
        }
        // Reached after a failed band too, since `read` only ends the loops; it frees what
        // TIFFRGBAImageBegin set up.
        TIFFRGBAImageEnd(&rgba);
        return read;
    }

    TIFF* tiff_;
    std::unique_ptr<LibTiffMessages> messages_;
    tdir_t pages_;
};

}  // namespace

std::unique_ptr<PageSource> openLibTiff(const std::string& file, std::string& problem) {
    if (!isRegularFile(file, problem)) return nullptr;
    // Made before the file is opened, because libtiff can already report while opening, and on the
    // heap, so that its address outlasts this function.
    auto messages = std::make_unique<LibTiffMessages>();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kLargestAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, messages.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, collectWarning, messages.get());
    TIFF* tiff = TIFFOpenExt(file.c_str(), "r", options);
    // The handle has taken over the settings by now, so the options can go whether or not the file
    // opened.
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        problem = "it is a TIFF file libtiff cannot open" + (messages->lastError.empty() ? "" : " (" + messages->lastError + ")");
        return nullptr;
    }
    // From here the source owns the handle, and the early return below closes it by destroying the
    // source.
    auto source = std::make_unique<LibTiffSource>(tiff, std::move(messages));
    if (source->pageCount() == 0) {
        problem = "it has no pages";
        return nullptr;
    }
    return source;
}

}  // namespace quillon
