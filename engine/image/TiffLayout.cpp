/*
 * Decides from parsed tags whether a page can be read and works out where its pixels lie. The
 * checks run from cheap to costly: first the kind of page, then its size, then the strip tables,
 * which are read from the source, and last each strip's range. Later steps lean on earlier ones,
 * since the strip arithmetic needs a positive, bounded height. The first check that fails writes
 * the reason and ends the work, and the layout may then be partly filled.
 */
#include "image/TiffLayout.h"

#include <limits>

#include "image/PageLimits.h"

namespace quillon {

namespace {

constexpr std::uint32_t kNoCompression = 1;
constexpr std::uint32_t kPhotometricPalette = 3;
constexpr std::uint32_t kOneStripForAllRows = std::numeric_limits<std::uint32_t>::max();

bool checkSupportedSubset(const TiffTags& tags, std::string& problem) {
    using namespace tiff_tag;
    if (tags.has(kTileWidth) || tags.has(kTileLength) || tags.has(kTileOffsets) || tags.has(kTileByteCounts)) {
        problem = "it is stored in tiles; only pages stored in strips can be read";
        return false;
    }
    // A missing compression tag passes as uncompressed.
    const auto compression = tags.unsignedScalar(kCompression);
    if (compression && *compression != kNoCompression) {
        problem = "it is compressed (compression scheme " + std::to_string(*compression) + "); save the page uncompressed";
        return false;
    }
    if (tags.has(kColorMap) || tags.unsignedScalar(kPhotometric) == kPhotometricPalette) {
        problem = "it has a colour map; only gray-scale pages can be read";
        return false;
    }
    // Either tag can give colour away: a sample count other than 1, or a BitsPerSample entry with
    // several values, which catches a file that leaves out SamplesPerPixel.
    const auto samples = tags.unsignedScalar(kSamplesPerPixel);
    if ((samples && *samples != 1) || (tags.has(kBitsPerSample) && tags.entries.at(kBitsPerSample).count > 1)) {
        problem = "it has more than one sample per pixel (colour); only gray-scale pages can be read";
        return false;
    }
    const auto bits = tags.scalar(kBitsPerSample);
    if (!bits) {
        problem = "it does not say how many bits a pixel has; only 4- and 8-bit gray pages can be read";
        return false;
    }
    if (*bits != 4 && *bits != 8) {
        problem = "its pixels are " + std::to_string(*bits) + "-bit; only 4- and 8-bit gray pages can be read";
        return false;
    }
    return true;
}

// The size is read signed, so a SHORT above 32767 turns negative and is refused: 40000 stored as a
// SHORT reads as -25536, while the same size stored as a LONG passes here.
bool checkSize(const TiffTags& tags, std::uint16_t tag, const char* name, std::string& problem) {
    const auto value = tags.scalar(tag);
    if (!value) {
        problem = std::string("it has no image ") + name;
        return false;
    }
    if (*value <= 0) {
        problem = std::string("its image ") + name + " is " + std::to_string(*value) + " (a 16-bit size must lie between 1 and 32767)";
        return false;
    }
    return true;
}

}  // namespace

// Missing tags become 0 and nothing is validated. The strip and resolution fields are raw 32-bit
// words whatever the entry's type, so they are for reporting; layOutTiff reads the strip tables
// separately through readArray.
TiffInfo describeTiff(const TiffTags& tags) {
    using namespace tiff_tag;
    TiffInfo info;
    info.byteOrder = tags.littleEndian ? 1 : 0;
    info.bitsPerSample = tags.scalar(kBitsPerSample).value_or(0);
    info.imageLength = tags.scalar(kImageLength).value_or(0);
    info.imageWidth = tags.scalar(kImageWidth).value_or(0);
    info.rowsPerStrip = tags.scalar(kRowsPerStrip).value_or(0);
    info.stripOffsets = tags.valueWord(kStripOffsets);
    info.stripByteCounts = tags.valueWord(kStripByteCounts);
    info.xResolution = tags.valueWord(kXResolution);
    info.yResolution = tags.valueWord(kYResolution);
    return info;
}

bool layOutTiff(const TiffTags& tags, ByteSource& source, TiffLayout& layout, std::string& problem) {
    using namespace tiff_tag;
    if (!checkSupportedSubset(tags, problem) || !checkSize(tags, kImageWidth, "width", problem) ||
        !checkSize(tags, kImageLength, "height", problem))
        return false;
    layout.info = describeTiff(tags);
    const auto height = static_cast<std::uint32_t>(layout.info.imageLength);
    const auto width = static_cast<std::uint32_t>(layout.info.imageWidth);
    // Two 4-bit pixels share a byte and an odd one takes a whole byte: 5 pixels need (5 + 1) / 2 =
    // 3 bytes.
    layout.bytesPerRow = layout.info.bitsPerSample == 8 ? width : (width + 1) / 2;
    if (const auto tooLarge = pageSizeProblem(width, height)) {
        problem = *tooLarge;
        return false;
    }

    // Checked before anything is allocated: the pixels must fit in the file, so a tiny file
    // cannot make us reserve gigabytes.
    const std::uint64_t pixelBytes = std::uint64_t{layout.bytesPerRow} * height;
    if (pixelBytes > source.size()) {
        problem = "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels need " + std::to_string(pixelBytes) +
                  " bytes, but the file has only " + std::to_string(source.size()) + "; the file is truncated or damaged";
        return false;
    }

    // Read unsigned, unlike the info record, so that the all-ones value is recognised; a file
    // without the tag is treated as one strip.
    const std::uint32_t rowsPerStrip = tags.unsignedScalar(kRowsPerStrip).value_or(kOneStripForAllRows);
    if (rowsPerStrip == 0 ||
        (rowsPerStrip > std::uint32_t{std::numeric_limits<std::int32_t>::max()} && rowsPerStrip != kOneStripForAllRows)) {
        problem = "its RowsPerStrip value " + std::to_string(rowsPerStrip) + " is out of range";
        return false;
    }
    // Capping at the height turns the all-ones value into a single strip and keeps the rounding
    // sum below from wrapping. For 10 rows at 4 a strip, (10 + 4 - 1) / 4 gives 3 strips.
    layout.rowsPerStrip = std::min(rowsPerStrip, height);
    const std::uint32_t strips = (height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;

    // This must come before readArray, which throws when the tag has no entry.
    if (!tags.has(kStripOffsets)) {
        problem = "it does not say where its pixels are (no StripOffsets)";
        return false;
    }
    if (!tags.readArray(source, kStripOffsets, strips, layout.stripOffsets, problem)) return false;
    // The byte counts are optional; an empty list means the file gave none, and only the range
    // check below applies.
    std::vector<std::uint32_t> byteCounts;
    if (tags.has(kStripByteCounts) && !tags.readArray(source, kStripByteCounts, strips, byteCounts, problem)) return false;

    // The last strip is held only to the rows left: with 10 rows at 4 a strip, strip 2 needs 2
    // rows. A byte count larger than needed is accepted.
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        const std::uint32_t rows = std::min(layout.rowsPerStrip, height - strip * layout.rowsPerStrip);
        const std::uint64_t needed = std::uint64_t{rows} * layout.bytesPerRow;
        if (!byteCounts.empty() && byteCounts[strip] < needed) {
            problem = "strip " + std::to_string(strip) + " holds " + std::to_string(byteCounts[strip]) + " bytes, but its rows need " +
                      std::to_string(needed);
            return false;
        }
        // The total size check above does not cover this, as a strip in a large enough file can
        // still start too near its end.
        if (!source.contains(layout.stripOffsets[strip], needed)) {
            problem = "the file is truncated: strip " + std::to_string(strip) + " at offset " + std::to_string(layout.stripOffsets[strip]) +
                      " needs " + std::to_string(needed) + " bytes, but the file has only " + std::to_string(source.size());
            return false;
        }
    }
    return true;
}

}  // namespace quillon
