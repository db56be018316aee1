#include <libheif/heif.h>

#include <cstring>

#include "image/PageLimits.h"
#include "scan/ExifOrientation.h"
#include "scan/PageSources.h"

namespace quillon {

namespace {

// The metadata a photo's camera writes is a few kilobytes; anything larger is not read.
constexpr std::size_t kLargestExifBlock = 1u << 20;

template <typename T, void (*release)(T*)>
struct Released {
    T* held = nullptr;
    ~Released() {
        if (held) release(held);
    }
};

void releaseContext(heif_context* context) { heif_context_free(context); }
void releaseHandle(heif_image_handle* handle) { heif_image_handle_release(handle); }
void releaseImage(heif_image* image) { heif_image_release(image); }
void releaseOptions(heif_decoding_options* options) { heif_decoding_options_free(options); }

// A HEIF EXIF item: four bytes giving where its TIFF structure starts, then (usually) "Exif\0\0".
// It names the camera; its orientation is not applied, since the container's own transformations,
// which libheif applies, already turn the picture and say the same.
bool namesCamera(const heif_image_handle* handle) {
    heif_item_id ids[4];
    const int count = heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", ids, 4);
    for (int i = 0; i < count; ++i) {
        const std::size_t size = heif_image_handle_get_metadata_size(handle, ids[i]);
        if (size < 4 || size > kLargestExifBlock) continue;
        std::vector<std::uint8_t> item(size);
        if (heif_image_handle_get_metadata(handle, ids[i], item.data()).code != heif_error_Ok) continue;
        const std::uint32_t offset = std::uint32_t(item[0]) << 24 | std::uint32_t(item[1]) << 16 | std::uint32_t(item[2]) << 8 | item[3];
        if (offset > size - 4) continue;
        std::vector<std::uint8_t> block{'E', 'x', 'i', 'f', 0, 0};
        const std::uint8_t* tiff = item.data() + 4 + offset;
        std::size_t left = size - 4 - offset;
        if (left >= 6 && std::memcmp(tiff, block.data(), 6) == 0) tiff += 6, left -= 6;
        block.insert(block.end(), tiff, tiff + left);
        if (exifFacts(block.data(), block.size()).namesCamera) return true;
    }
    return false;
}

class HeifSource : public SinglePageSource {
public:
    explicit HeifSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    PageFormat format() const override { return PageFormat::Heif; }

protected:
    std::optional<ScannedPage> decode(std::string& problem) override {
        const auto failed = [&](const heif_error& error) {
            problem = std::string("it is not a HEIF page that can be read: ") + (error.message ? error.message : "unknown error");
            return std::nullopt;
        };
        Released<heif_context, releaseContext> context{heif_context_alloc()};
        if (!context.held) {
            problem = "there is not enough memory to read it";
            return std::nullopt;
        }
        heif_context_set_maximum_image_size_limit(context.held, static_cast<int>(kLargestSide));
        if (const heif_error error = heif_context_read_from_memory_without_copy(context.held, bytes_.data(), bytes_.size(), nullptr);
            error.code != heif_error_Ok)
            return failed(error);
        Released<heif_image_handle, releaseHandle> handle;
        if (const heif_error error = heif_context_get_primary_image_handle(context.held, &handle.held); error.code != heif_error_Ok)
            return failed(error);
        const int width = heif_image_handle_get_width(handle.held), height = heif_image_handle_get_height(handle.held);
        if (width <= 0 || height <= 0) {
            problem = "it is not a HEIF page that can be read: it has no pixels";
            return std::nullopt;
        }
        if (const auto tooLarge = pageSizeProblem(std::uint64_t(width), std::uint64_t(height))) {
            problem = *tooLarge;
            return std::nullopt;
        }
        Released<heif_decoding_options, releaseOptions> options{heif_decoding_options_alloc()};
        Released<heif_image, releaseImage> image;
        // The luma plane is the gray the page is read in: a gray picture's own, a phone's YCbCr
        // picture's Y (libheif turns no colour picture to gray itself).
        heif_error error = heif_decode_image(handle.held, &image.held, heif_colorspace_monochrome, heif_chroma_monochrome, options.held);
        if (error.code != heif_error_Ok)
            error = heif_decode_image(handle.held, &image.held, heif_colorspace_YCbCr, heif_chroma_420, options.held);
        if (error.code != heif_error_Ok) return failed(error);
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image.held, heif_channel_Y, &stride);
        const int across = heif_image_get_width(image.held, heif_channel_Y), down = heif_image_get_height(image.held, heif_channel_Y);
        const int bits = heif_image_get_bits_per_pixel_range(image.held, heif_channel_Y);
        if (!plane || across <= 0 || down <= 0 || across > width || down > height || bits < 1 || bits > 16) {
            problem = "it is not a HEIF page that can be read: its gray plane cannot be had";
            return std::nullopt;
        }
        ScannedPage page;
        page.rows = std::make_shared<RowArray>(down, across);
        for (int y = 0; y < down; ++y) {
            const std::uint8_t* row = plane + std::size_t(y) * std::size_t(stride);
            Pixel* out = (*page.rows)[y];
            if (bits <= 8) {
                std::memcpy(out, row, std::size_t(across));
                continue;
            }
            // Deeper samples are stored two bytes each, in the machine's order, by their high bits.
            for (int x = 0; x < across; ++x) {
                std::uint16_t sample;
                std::memcpy(&sample, row + 2 * x, 2);
                out[x] = static_cast<Pixel>(sample >> (bits - 8));
            }
        }
        page.fromCamera = namesCamera(handle.held);
        return page;
    }

private:
    std::vector<std::uint8_t> bytes_;  // libheif reads them in place, for as long as the context lives
};

}  // namespace

bool isHeif(const std::uint8_t* head, std::size_t size) {
    return size >= 12 && heif_check_filetype(head, static_cast<int>(size)) != heif_filetype_no &&
           std::memcmp(head + 4, "ftyp", 4) == 0;
}

std::unique_ptr<PageSource> openHeif(std::vector<std::uint8_t> bytes, std::string&) {
    return std::make_unique<HeifSource>(std::move(bytes));
}

}  // namespace quillon
