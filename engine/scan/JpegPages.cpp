#include <cstdio>  // jpeglib.h needs FILE and size_t first: a block of its own, kept above

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "image/PageLimits.h"
#include "scan/ExifOrientation.h"
#include "scan/FormatSources.h"

namespace quillon {

namespace {

constexpr int kDensityDotsPerInch = 1;
constexpr int kDensityDotsPerCentimetre = 2;
// libjpeg's own working memory: a progressive page keeps all its coefficients, two bytes a pixel,
// which for the largest page we take would be more than a gigabyte.
constexpr long kLargestDecoderMemory = 512l << 20;
constexpr unsigned kLargestMarker = 0xFFFF;

// A camera's EXIF block says how the picture must be turned to stand upright, and names the camera.
ExifFacts exifFactsOf(const jpeg_decompress_struct& jpeg) {
    ExifFacts facts;
    for (jpeg_saved_marker_ptr marker = jpeg.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1) {
            const ExifFacts block = exifFacts(marker->data, marker->data_length);
            if (block.orientation != kUpright) facts.orientation = block.orientation;
            facts.namesCamera = facts.namesCamera || block.namesCamera;
        }
    return facts;
}

// libjpeg reports errors through its error manager: ours keeps the text and jumps back, and
// keeps warnings instead of printing them.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char lastError[JMSG_LENGTH_MAX] = "";
    std::vector<std::string>* warnings = nullptr;
};

[[noreturn]] void onError(j_common_ptr jpeg) {
    auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    errors->manager.format_message(jpeg, errors->lastError);
    std::longjmp(errors->jump, 1);
}

// libjpeg only warns of a page whose data ends early, and draws the rest gray: that page has lost
// its lower part, so it fails rather than read as a form with empty fields.
bool isMissingData(int messageCode) { return messageCode == JWRN_JPEG_EOF || messageCode == JWRN_HIT_MARKER; }

void onMessage(j_common_ptr jpeg, int level) {
    constexpr std::size_t kWarningsKept = 20;  // corrupt data can warn on every block
    auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    if (level == -1 && isMissingData(errors->manager.msg_code)) onError(jpeg);
    if (level >= 0 || errors->warnings->size() >= kWarningsKept) return;  // traces, or enough said
    char text[JMSG_LENGTH_MAX];
    errors->manager.format_message(jpeg, text);
    errors->warnings->emplace_back(text);
}

// Called between the scans of a progressive page, each of which may cost a pass over the page.
void onProgress(j_common_ptr jpeg) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(jpeg);
    if (decompress->input_scan_number <= kMostJpegScans) return;
    auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    std::snprintf(errors->lastError, sizeof errors->lastError, "it has more than %d scans, which no page needs", kMostJpegScans);
    std::longjmp(errors->jump, 1);
}

class JpegSource : public SinglePageSource {
public:
    explicit JpegSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    PageFormat format() const override { return PageFormat::Jpeg; }

protected:
    std::optional<ScannedPage> decode(std::string& problem) override {
        std::vector<std::string> warnings;
        JpegErrors errors;
        errors.warnings = &warnings;
        jpeg_decompress_struct jpeg{};
        jpeg.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = onError;
        errors.manager.emit_message = onMessage;
        jpeg_create_decompress(&jpeg);
        jpeg.mem->max_memory_to_use = kLargestDecoderMemory;
        jpeg_progress_mgr progress{};
        progress.progress_monitor = onProgress;
        jpeg.progress = &progress;
        ExifFacts exif;
        std::optional<ScannedPage> page = readPage(jpeg, errors, exif, problem);
        jpeg_destroy_decompress(&jpeg);
        if (page) standUpright(*page, exif.orientation);
        if (page) page->fromCamera = exif.namesCamera;
        if (page) page->warnings = std::move(warnings);
        return page;
    }

private:
    // As with libpng, a long jump back to setjmp must skip no destructor: only plain values live
    // inside the setjmp frames, and the page is made between them.
    // The saved markers live only until the page is decoded: the orientation is read before.
    std::optional<ScannedPage> readPage(jpeg_decompress_struct& jpeg, JpegErrors& errors, ExifFacts& exif, std::string& problem) {
        if (setjmp(errors.jump) != 0) {
            problem = std::string("it is not a JPEG page that can be read: ") + errors.lastError;
            return std::nullopt;
        }
        jpeg_mem_src(&jpeg, bytes_.data(), static_cast<unsigned long>(bytes_.size()));
        jpeg_save_markers(&jpeg, JPEG_APP0 + 1, kLargestMarker);
        jpeg_read_header(&jpeg, TRUE);
        exif = exifFactsOf(jpeg);
        if (const auto tooLarge = pageSizeProblem(jpeg.image_width, jpeg.image_height)) {
            problem = *tooLarge;
            return std::nullopt;
        }
        // libjpeg gives gray for gray and YCbCr pages (luminance is their Y); CMYK it cannot.
        jpeg.out_color_space = JCS_GRAYSCALE;
        jpeg_start_decompress(&jpeg);
        ScannedPage page;
        page.rows = std::make_shared<RowArray>(static_cast<std::int32_t>(jpeg.output_height), static_cast<std::int32_t>(jpeg.output_width));
        page.resolution = resolutionOf(jpeg);
        Pixel* const* rows = page.rows->rows();
        if (setjmp(errors.jump) != 0) {
            problem = std::string("it is not a JPEG page that can be read: ") + errors.lastError;
            return std::nullopt;
        }
        while (jpeg.output_scanline < jpeg.output_height) {
            JSAMPROW row = rows[jpeg.output_scanline];
            jpeg_read_scanlines(&jpeg, &row, 1);
        }
        jpeg_finish_decompress(&jpeg);
        return page;
    }

    // JFIF density: dots per inch or per centimetre; an aspect ratio alone states no resolution.
    static Resolution resolutionOf(const jpeg_decompress_struct& jpeg) {
        if (jpeg.X_density == 0 || jpeg.Y_density == 0) return {};
        if (jpeg.density_unit == kDensityDotsPerInch) return {double(jpeg.X_density), double(jpeg.Y_density)};
        if (jpeg.density_unit == kDensityDotsPerCentimetre)
            return {jpeg.X_density * kCentimetresPerInch, jpeg.Y_density * kCentimetresPerInch};
        return {};
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<PageSource> openJpeg(std::vector<std::uint8_t> bytes, std::string&) {
    return std::make_unique<JpegSource>(std::move(bytes));
}

}  // namespace quillon
