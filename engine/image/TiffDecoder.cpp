/*
 * Decodes one gray TIFF page from a byte source into an image of one byte per pixel. The
 * directories are parsed first, then turned into checked strip positions, and only then is the
 * image allocated and filled by the strip reader for its bit depth. The strip readers do no range
 * checks of their own on the layout: they rely on layOutTiff having matched strips, rows and sizes
 * to the image and the source.
 */
#include "image/TiffDecoder.h"

#include <vector>

#include "image/TiffLayout.h"
#include "image/TiffTags.h"

namespace quillon {

namespace {

// The high nibble is the left pixel of a pair. An odd width ends on a half-used byte: 5 pixels
// take 3 bytes, and the low nibble of the third is ignored.
void unpackFourBitRow(const std::uint8_t* packed, Pixel* row, std::uint32_t width) {
    std::uint32_t x = 0;
    for (; x + 1 < width; x += 2) {
        row[x] = packed[x / 2] >> 4;
        row[x + 1] = packed[x / 2] & 0x0F;
    }
    if (x < width) row[x] = packed[x / 2] >> 4;
}

// 8-bit strips land straight in the image, whose rows follow one another; strips that also follow
// one another in the file (as most writers store them) are taken in a single read.
bool readEightBitStrips(ByteSource& source, const TiffLayout& layout, RowArray& image) {
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::uint64_t stripBytes = std::uint64_t{layout.rowsPerStrip} * layout.bytesPerRow;
    const auto strips = static_cast<std::uint32_t>(layout.stripOffsets.size());
    for (std::uint32_t first = 0; first < strips;) {
        // The run grows while the next offset lies exactly one full strip further on. With strips
        // of 4 rows of 100 bytes, offsets 298, 698 and 1200 give one read for strips 0 and 1 and
        // another for strip 2.
        std::uint32_t last = first;
        while (last + 1 < strips && layout.stripOffsets[last + 1] == layout.stripOffsets[last] + stripBytes) ++last;
        const std::uint32_t firstRow = first * layout.rowsPerStrip;
        // The last strip may be short: 10 rows at 4 a strip make 3 strips, and min(10, 12) ends
        // the read with the image.
        const std::uint32_t endRow = std::min(height, (last + 1) * layout.rowsPerStrip);
        const std::size_t bytes = std::size_t{endRow - firstRow} * layout.bytesPerRow;
        if (!source.readAt(layout.stripOffsets[first], image[static_cast<std::int32_t>(firstRow)], bytes)) return false;
        first = last + 1;
    }
    return true;
}

bool readFourBitStrips(ByteSource& source, const TiffLayout& layout, RowArray& image) {
    const auto height = static_cast<std::uint32_t>(image.height());
    const auto width = static_cast<std::uint32_t>(image.width());
    std::vector<std::uint8_t> packed;
    for (std::uint32_t strip = 0; strip < layout.stripOffsets.size(); ++strip) {
        const std::uint32_t firstRow = strip * layout.rowsPerStrip;
        const std::uint32_t rows = std::min(layout.rowsPerStrip, height - firstRow);
        packed.resize(std::size_t{rows} * layout.bytesPerRow);
        if (!source.readAt(layout.stripOffsets[strip], packed.data(), packed.size())) return false;
        for (std::uint32_t r = 0; r < rows; ++r)
            unpackFourBitRow(&packed[std::size_t{r} * layout.bytesPerRow], image[static_cast<std::int32_t>(firstRow + r)], width);
    }
    return true;
}

// A RATIONAL resolution tag in dots per inch; 0 when it is missing, unreadable or without a unit.
double dotsPerInch(const TiffTags& tags, ByteSource& source, std::uint16_t tag) {
    constexpr std::uint32_t kUnitInch = 2, kUnitCentimetre = 3;
    constexpr double kCentimetresPerInch = 2.54;
    const auto entry = tags.entries.find(tag);
    if (entry == tags.entries.end() || entry->second.type != tiff_type::kRational) return 0.0;
    std::uint8_t bytes[8];
    // A rational takes eight bytes, too many for the value field, which therefore holds its file
    // offset.
    if (!source.readAt(tags.read32(entry->second.valueField), bytes, sizeof bytes)) return 0.0;
    const std::uint32_t numerator = tags.read32(bytes), denominator = tags.read32(bytes + 4);
    if (denominator == 0) return 0.0;
    const double value = static_cast<double>(numerator) / denominator;
    // A missing unit counts as inches; 118 dots per centimetre become 299.72, and an unknown unit
    // gives 0.
    const std::uint32_t unit = tags.unsignedScalar(tiff_tag::kResolutionUnit).value_or(kUnitInch);
    return unit == kUnitInch ? value : unit == kUnitCentimetre ? value * kCentimetresPerInch : 0.0;
}

}  // namespace

DecodedTiff decodeTiff(ByteSource& source) {
    DecodedTiff result;
    TiffTags tags;
    if (!parseTiffTags(source, tags, result.problem)) return result;
    result.structureBytes = tags.structureBytes;
    TiffLayout layout;
    if (!layOutTiff(tags, source, layout, result.problem)) return result;

    auto image = std::make_shared<RowArray>(layout.info.imageLength, layout.info.imageWidth);
    const bool read =
        layout.info.bitsPerSample == 8 ? readEightBitStrips(source, layout, *image) : readFourBitStrips(source, layout, *image);
    if (!read) {
        result.problem = "its pixels could not be read";
        return result;
    }
    // Set only once all pixels are in place. A resolution that cannot be read does not fail the
    // page.
    result.ok = true;
    result.info = layout.info;
    result.rows = std::move(image);
    result.resolution = {dotsPerInch(tags, source, tiff_tag::kXResolution), dotsPerInch(tags, source, tiff_tag::kYResolution)};
    result.pixelBytes = std::uint64_t{layout.bytesPerRow} * static_cast<std::uint32_t>(layout.info.imageLength);
    return result;
}

}  // namespace quillon
