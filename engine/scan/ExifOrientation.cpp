/*
 * Reads from an EXIF block how its picture must be turned and whether it names a camera, and turns
 * a decoded page to match. A block with the Exif header loses it and goes on to the reader of the
 * bare TIFF structure, so both forms share one path. A block that cannot be read yields the
 * defaults, not an error.
 */
#include "scan/ExifOrientation.h"

#include <cstring>
#include <span>
#include <string>

#include "image/ByteSource.h"
#include "image/TiffTags.h"

namespace quillon {

ExifFacts exifFacts(const std::uint8_t* block, std::size_t size) {
    // "Exif" and two zeros, then a TIFF structure whose directories hold the orientation.
    static constexpr char kExifHeader[] = "Exif\0";
    // Six bytes: the zero written in the literal and the string's own terminator are the header's
    // two zeros.
    constexpr std::size_t kHeaderSize = sizeof kExifHeader;
    if (!block || size < kHeaderSize || std::memcmp(block, kExifHeader, kHeaderSize) != 0) return {};
    return exifFactsOfStructure(block + kHeaderSize, size - kHeaderSize);
}

ExifFacts exifFactsOfStructure(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes) return {};
    MemoryByteSource structure(std::span(bytes, size));
    TiffTags tags;
    std::string problem;  // a block that cannot be read only leaves the page as stored
    if (!parseTiffTags(structure, tags, problem)) return {};
    ExifFacts facts;
    facts.namesCamera = tags.has(tiff_tag::kMake) || tags.has(tiff_tag::kModel);
    const auto entry = tags.entries.find(tiff_tag::kOrientation);
    // A single short lies in the entry's value field itself, so it is read from there; any other
    // shape leaves the page as stored but keeps what was learned of the camera.
    if (entry == tags.entries.end() || entry->second.type != tiff_type::kShort || entry->second.count != 1) return facts;
    const int value = tags.read16(entry->second.valueField);
    if (value >= 1 && value <= 8) facts.orientation = value;
    return facts;
}

void standUpright(ScannedPage& page, ExifOrientation orientation) {
    if (orientation <= kUpright || orientation > 8 || !page.rows) return;
    const RowArray& stored = *page.rows;
    const std::int32_t w = stored.width(), h = stored.height();
    const bool quarterTurn = orientation >= 5;
    // RowArray takes height before width: a page stored 300 wide and 200 high becomes 300 high and
    // 200 wide under a quarter turn.
    auto upright = std::make_shared<RowArray>(quarterTurn ? w : h, quarterTurn ? h : w);
    for (std::int32_t y = 0; y < upright->height(); ++y) {
        Pixel* out = (*upright)[y];
        for (std::int32_t x = 0; x < upright->width(); ++x) {
            // Where the upright page's pixel lies in the stored one.
            std::int32_t sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                // With w = 3 and h = 2, upright (0, 0) reads stored (0, 1): the bottom left corner
                // comes to the top left.
                case 6:
                    sx = y, sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y, sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y, sy = x;
                    break;
                default:
                    break;
            }
            out[x] = stored[sy][sx];
        }
    }
    // Not before the loop ends, since `stored` refers to the old rows.
    page.rows = std::move(upright);
    if (quarterTurn) std::swap(page.resolution.x, page.resolution.y);
}

}  // namespace quillon
