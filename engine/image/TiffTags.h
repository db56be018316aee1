#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/ByteSource.h"

namespace quillon {

namespace tiff_tag {
constexpr std::uint16_t kSubfileType = 255;
constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kBitsPerSample = 258;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kPhotometric = 262;
constexpr std::uint16_t kMake = 271;
constexpr std::uint16_t kModel = 272;
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kOrientation = 274;
constexpr std::uint16_t kSamplesPerPixel = 277;
constexpr std::uint16_t kRowsPerStrip = 278;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kXResolution = 282;
constexpr std::uint16_t kYResolution = 283;
constexpr std::uint16_t kResolutionUnit = 296;
constexpr std::uint16_t kColorMap = 320;
constexpr std::uint16_t kTileWidth = 322;
constexpr std::uint16_t kTileLength = 323;
constexpr std::uint16_t kTileOffsets = 324;
constexpr std::uint16_t kTileByteCounts = 325;
}  // namespace tiff_tag

namespace tiff_type {
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;
}  // namespace tiff_type

// One directory entry as stored: the value field is kept raw, in the file's byte order.
struct TiffEntry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint8_t valueField[4] = {};
};

// The header and the whole directory chain of a file, merged: a tag met in a later directory
// replaces the earlier one, so a multi-page file yields its last page.
class TiffTags {
public:
    bool littleEndian = true;
    std::map<std::uint16_t, TiffEntry> entries;
    // Bytes that the header, the entry counts, the entries and the next-directory offsets take.
    std::uint32_t structureBytes = 0;
    std::uint32_t directories = 0;  // in the chain, a page each

    bool has(std::uint16_t tag) const { return entries.count(tag) != 0; }

    // The value as the form reader has always taken it: a SHORT is a signed 16-bit number from
    // the first two bytes of the value field, any other type the whole 32-bit field.
    std::optional<std::int32_t> scalar(std::uint16_t tag) const;
    // The value as TIFF defines it: SHORT and LONG unsigned.
    std::optional<std::uint32_t> unsignedScalar(std::uint16_t tag) const;
    // The 32-bit value field, whatever the type.
    std::int32_t valueWord(std::uint16_t tag) const;

    std::uint16_t read16(const std::uint8_t* bytes) const;
    std::uint32_t read32(const std::uint8_t* bytes) const;

    // Reads the first `needed` values of a SHORT or LONG array entry, inline or at its offset.
    bool readArray(ByteSource& source, std::uint16_t tag, std::uint32_t needed, std::vector<std::uint32_t>& values,
                   std::string& problem) const;
};

// Parses the header and follows the directory chain, stopping where it loops back. On failure
// `problem` tells the operator what is wrong with the file.
bool parseTiffTags(ByteSource& source, TiffTags& tags, std::string& problem);

}  // namespace quillon
