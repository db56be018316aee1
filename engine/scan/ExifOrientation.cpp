#include "scan/ExifOrientation.h"

#include <cstring>

namespace quillon {

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kEntrySize = 12;

// Reads the TIFF structure's numbers in its own byte order, never beyond its end.
class TiffBytes {
public:
    TiffBytes(const std::uint8_t* data, std::size_t size, bool bigEndian) : data_(data), size_(size), bigEndian_(bigEndian) {}
    bool has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }
    std::uint16_t u16(std::size_t at) const {
        return bigEndian_ ? static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1])
                          : static_cast<std::uint16_t>(data_[at + 1] << 8 | data_[at]);
    }
    std::uint32_t u32(std::size_t at) const {
        return bigEndian_ ? std::uint32_t{u16(at)} << 16 | u16(at + 2) : std::uint32_t{u16(at + 2)} << 16 | u16(at);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool bigEndian_;
};

}  // namespace

ExifOrientation exifOrientation(const std::uint8_t* block, std::size_t size) {
    static constexpr char kExifHeader[] = "Exif\0";  // with its terminator: "Exif" and two zeros
    constexpr std::size_t kHeaderSize = sizeof kExifHeader;
    if (!block || size < kHeaderSize + 8 || std::memcmp(block, kExifHeader, kHeaderSize) != 0) return kUpright;
    const std::uint8_t* tiff = block + kHeaderSize;
    const std::size_t tiffSize = size - kHeaderSize;
    const bool bigEndian = tiff[0] == 'M' && tiff[1] == 'M';
    if (!bigEndian && !(tiff[0] == 'I' && tiff[1] == 'I')) return kUpright;
    const TiffBytes bytes(tiff, tiffSize, bigEndian);
    if (bytes.u16(2) != 42) return kUpright;
    const std::size_t directory = bytes.u32(4);
    if (!bytes.has(directory, 2)) return kUpright;
    const std::size_t entries = bytes.u16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * kEntrySize;
        if (!bytes.has(entry, kEntrySize)) return kUpright;
        if (bytes.u16(entry) != kOrientationTag) continue;
        if (bytes.u16(entry + 2) != kShortType || bytes.u32(entry + 4) != 1) return kUpright;
        const int value = bytes.u16(entry + 8);
        return value >= 1 && value <= 8 ? value : kUpright;
    }
    return kUpright;
}

void standUpright(ScannedPage& page, ExifOrientation orientation) {
    if (orientation <= kUpright || orientation > 8 || !page.rows) return;
    const RowArray& stored = *page.rows;
    const std::int32_t w = stored.width(), h = stored.height();
    const bool quarterTurn = orientation >= 5;
    auto upright = std::make_shared<RowArray>(quarterTurn ? w : h, quarterTurn ? h : w);
    for (std::int32_t y = 0; y < upright->height(); ++y) {
        Pixel* out = (*upright)[y];
        for (std::int32_t x = 0; x < upright->width(); ++x) {
            // Where the upright page's pixel lies in the stored one.
            std::int32_t sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x, sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y, sy = x; break;
            case 6: sx = y, sy = h - 1 - x; break;
            case 7: sx = w - 1 - y, sy = h - 1 - x; break;
            case 8: sx = w - 1 - y, sy = x; break;
            default: break;
            }
            out[x] = stored[sy][sx];
        }
    }
    page.rows = std::move(upright);
    if (quarterTurn) std::swap(page.resolution.x, page.resolution.y);
}

}  // namespace quillon
