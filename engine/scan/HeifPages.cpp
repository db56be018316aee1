#include <libheif/heif.h>

#include <cstring>
#include <memory>

#include "image/PageLimits.h"
#include "scan/ExifOrientation.h"
#include "scan/FormatSources.h"

namespace quillon {

namespace {

// The metadata a photo's camera writes is a few kilobytes; anything larger is not read.
constexpr std::size_t kLargestExifBlock = 1u << 20;

// One of libheif's objects, let go by libheif's own function for it.
template <typename T, typename Release>
std::unique_ptr<T, Release> owned(T* object, Release release) {
    return {object, release};
}

// A HEIF EXIF item: four bytes giving where its TIFF structure starts, then the structure.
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
        // Some writers leave "Exif\0\0" before the structure and count the offset from before it.
        const std::uint8_t* at = item.data() + 4 + offset;
        const std::size_t left = size - 4 - offset;
        const bool headed = left >= 6 && std::memcmp(at, "Exif\0\0", 6) == 0;
        if ((headed ? exifFacts(at, left) : exifFactsOfStructure(at, left)).namesCamera) return true;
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
        const auto context = owned(heif_context_alloc(), &heif_context_free);
        if (!context) {
            problem = "there is not enough memory to read it";
            return std::nullopt;
        }
        heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(kLargestSide));
        if (const heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes_.data(), bytes_.size(), nullptr);
            error.code != heif_error_Ok)
            return failed(error);
        heif_image_handle* primary = nullptr;
        const heif_error found = heif_context_get_primary_image_handle(context.get(), &primary);
        const auto handle = owned(primary, &heif_image_handle_release);
        if (found.code != heif_error_Ok) return failed(found);
        const int width = heif_image_handle_get_width(handle.get()), height = heif_image_handle_get_height(handle.get());
        if (width <= 0 || height <= 0) {
            problem = "it is not a HEIF page that can be read: it has no pixels";
            return std::nullopt;
        }
        if (const auto tooLarge = pageSizeProblem(std::uint64_t(width), std::uint64_t(height))) {
            problem = *tooLarge;
            return std::nullopt;
        }
        const auto options = owned(heif_decoding_options_alloc(), &heif_decoding_options_free);
        // The luma plane is the gray the page is read in: a gray picture's own, a phone's YCbCr
        // picture's Y (libheif turns no colour picture to gray itself).
        heif_image* decoded = nullptr;
        heif_error error = heif_decode_image(handle.get(), &decoded, heif_colorspace_monochrome, heif_chroma_monochrome, options.get());
        if (error.code != heif_error_Ok)
            error = heif_decode_image(handle.get(), &decoded, heif_colorspace_YCbCr, heif_chroma_420, options.get());
        const auto image = owned(decoded, &heif_image_release);
        if (error.code != heif_error_Ok) return failed(error);
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_Y, &stride);
        const int across = heif_image_get_width(image.get(), heif_channel_Y), down = heif_image_get_height(image.get(), heif_channel_Y);
        const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_Y);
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
        page.fromCamera = namesCamera(handle.get());
        return page;
    }

private:
    std::vector<std::uint8_t> bytes_;  // libheif reads them in place, for as long as the context lives
};

}  // namespace

bool isHeif(const std::uint8_t* head, std::size_t size) {
    return size >= 12 && heif_check_filetype(head, static_cast<int>(size)) != heif_filetype_no && std::memcmp(head + 4, "ftyp", 4) == 0;
}

std::unique_ptr<PageSource> openHeif(std::vector<std::uint8_t> bytes, std::string&) {
    return std::make_unique<HeifSource>(std::move(bytes));
}

}  // namespace quillon
