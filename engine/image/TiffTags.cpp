/*
 * Reads the header and the chain of directories of a classic TIFF file into one map from tag to
 * entry, and gives typed access to the values. The byte order is settled first, because every
 * later number is read through it. Entries keep their four value bytes undecoded; the accessors
 * interpret them on demand, and readArray follows them to a table elsewhere in the file when the
 * values do not fit. Entries of all directories share the map, so a tag that occurs again replaces
 * the earlier one.
 */
#include "image/TiffTags.h"

#include <set>

namespace quillon {

namespace {

constexpr std::uint16_t kClassicMagic = 42;
constexpr std::uint16_t kBigTiffMagic = 43;
constexpr std::uint32_t kHeaderBytes = 8;
constexpr std::uint32_t kEntryBytes = 12;

std::string byteCountText(std::uint64_t n) { return std::to_string(n) + " bytes"; }

}  // namespace

std::uint16_t TiffTags::read16(const std::uint8_t* b) const {
    return littleEndian ? static_cast<std::uint16_t>(b[0] | b[1] << 8) : static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t TiffTags::read32(const std::uint8_t* b) const {
    const std::uint32_t b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
    return littleEndian ? (b0 | b1 << 8 | b2 << 16 | b3 << 24) : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
}

// A SHORT fills the first two bytes of the value field in either byte order and is sign-extended
// here, so 65535 comes back as -1. Other types are taken as a 32-bit word without a check of type
// or count.
std::optional<std::int32_t> TiffTags::scalar(std::uint16_t tag) const {
    const auto it = entries.find(tag);
    if (it == entries.end()) return std::nullopt;
    if (it->second.type == tiff_type::kShort) return static_cast<std::int16_t>(read16(it->second.valueField));
    return static_cast<std::int32_t>(read32(it->second.valueField));
}

// The same lookup without the sign: a SHORT of 65535 stays 65535.
std::optional<std::uint32_t> TiffTags::unsignedScalar(std::uint16_t tag) const {
    const auto it = entries.find(tag);
    if (it == entries.end()) return std::nullopt;
    if (it->second.type == tiff_type::kShort) return read16(it->second.valueField);
    return read32(it->second.valueField);
}

// This ignores the entry's type. A big-endian SHORT of 8 followed by two zero bytes therefore
// gives 8 << 16 = 524288, not 8.
std::int32_t TiffTags::valueWord(std::uint16_t tag) const {
    const auto it = entries.find(tag);
    return it == entries.end() ? 0 : static_cast<std::int32_t>(read32(it->second.valueField));
}

bool TiffTags::readArray(ByteSource& source, std::uint16_t tag, std::uint32_t needed, std::vector<std::uint32_t>& values,
                         std::string& problem) const {
    // The tag must be present, since at() throws otherwise; callers ask has() first.
    const TiffEntry& entry = entries.at(tag);
    const std::string name = tag == tiff_tag::kStripOffsets ? "StripOffsets" : "StripByteCounts";
    if (entry.type != tiff_type::kShort && entry.type != tiff_type::kLong) {
        problem = name + " has value type " + std::to_string(entry.type) + "; only SHORT and LONG are allowed";
        return false;
    }
    // More values than needed are accepted, and only the first `needed` are returned.
    if (entry.count < needed) {
        problem = name + " lists " + std::to_string(entry.count) + " strips, but the image needs " + std::to_string(needed);
        return false;
    }
    const std::uint32_t width = entry.type == tiff_type::kShort ? 2 : 4;
    const std::uint64_t storedBytes = std::uint64_t{entry.count} * width;
    const std::uint64_t neededBytes = std::uint64_t{needed} * width;
    std::vector<std::uint8_t> raw(neededBytes);
    // The stored count, not the needed one, decides where the values are. Two SHORTs take 4 bytes
    // and sit in the field itself; three take 6, so the field is an offset even if only two are
    // needed.
    if (storedBytes <= 4) {
        std::copy(entry.valueField, entry.valueField + neededBytes, raw.begin());
    } else {
        const std::uint32_t tableOffset = read32(entry.valueField);
        // The whole stored table must lie in the file, although only the needed part is read.
        if (!source.contains(tableOffset, storedBytes) || !source.readAt(tableOffset, raw.data(), raw.size())) {
            problem = "the " + name + " table at offset " + std::to_string(tableOffset) + " lies outside the file (" +
                      byteCountText(source.size()) + ")";
            return false;
        }
    }
    values.resize(needed);
    for (std::uint32_t i = 0; i < needed; ++i) values[i] = width == 2 ? read16(&raw[i * 2]) : read32(&raw[i * 4]);
    return true;
}

bool parseTiffTags(ByteSource& source, TiffTags& tags, std::string& problem) {
    std::uint8_t header[kHeaderBytes];
    if (!source.readAt(0, header, kHeaderBytes)) {
        problem = "the file is too short to be a TIFF file (" + byteCountText(source.size()) + ")";
        return false;
    }
    if (!(header[0] == 'I' && header[1] == 'I') && !(header[0] == 'M' && header[1] == 'M')) {
        problem = "it is not a TIFF file (it does not start with II or MM)";
        return false;
    }
    // This must be set before the first read16 or read32, which choose their byte order by it.
    tags.littleEndian = header[0] == 'I';
    const std::uint16_t magic = tags.read16(header + 2);
    if (magic == kBigTiffMagic) {
        problem = "it is a BigTIFF file, which is not supported; save the page as a classic TIFF";
        return false;
    }
    if (magic != kClassicMagic) {
        problem = "it is not a TIFF file (magic number " + std::to_string(magic) + ", not 42)";
        return false;
    }
    tags.structureBytes = kHeaderBytes;

    std::set<std::uint32_t> visited;
    std::uint64_t parsedBytes = kHeaderBytes;
    // An offset of 0 ends the chain. If the header itself holds 0, parsing succeeds with no
    // entries, and it is left to layOutTiff to refuse the page.
    for (std::uint32_t offset = tags.read32(header + 4); offset != 0;) {
        if (!visited.insert(offset).second) break;  // the chain loops back: every page is read
        std::uint8_t countBytes[2];
        if (!source.readAt(offset, countBytes, 2)) {
            problem = "its directory offset " + std::to_string(offset) + " lies outside the file (" + byteCountText(source.size()) + ")";
            return false;
        }
        const std::uint16_t count = tags.read16(countBytes);
        // Twelve bytes an entry and four for the next directory's offset: 18 entries make 220
        // bytes, after the two of the count.
        const std::uint64_t tableBytes = std::uint64_t{count} * kEntryBytes + 4;
        std::vector<std::uint8_t> table(tableBytes);
        // Widened to 64 bits so that an offset near the 32-bit limit cannot wrap round to the
        // start of the file.
        if (!source.readAt(std::uint64_t{offset} + 2, table.data(), table.size())) {
            problem = "the directory at offset " + std::to_string(offset) + " lists " + std::to_string(count) +
                      " entries, more than the file holds (" + byteCountText(source.size()) + ")";
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* raw = &table[i * kEntryBytes];
            TiffEntry entry;
            entry.type = tags.read16(raw + 2);
            entry.count = tags.read32(raw + 4);
            std::copy(raw + 8, raw + 12, entry.valueField);
            // The last entry of a tag wins, within a directory and along the chain.
            tags.entries[tags.read16(raw)] = entry;
        }
        // Directories of a sound file never overlap, so together they fit in it; a chain of
        // overlapping ones could otherwise make us parse the same bytes over and over.
        parsedBytes += 2 + tableBytes;
        if (parsedBytes > source.size()) {
            problem = "its directories overlap one another";
            return false;
        }
        tags.structureBytes += static_cast<std::uint32_t>(2 + tableBytes);
        ++tags.directories;
        // The next offset follows the last entry; with a count of 0 it is the whole table.
        offset = tags.read32(&table[count * kEntryBytes]);
    }
    return true;
}

}  // namespace quillon
