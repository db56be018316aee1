/*
 * Assembles TIFF files in memory in either byte order, and reads and writes whole files as byte
 * vectors. The builder starts from the 8-byte header and grows at its end; each append returns the
 * offset where its data starts, for later tables and entries to point to. Hence the order in
 * makeGrayPage: strips, then their tables, then the directory, and last the header's pointer to
 * it.
 */
#include "TiffFileBuilder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quillon::test {

TiffFileBuilder::TiffFileBuilder(bool littleEndian) : littleEndian_(littleEndian) {
    // Byte-order mark, the number 42 in that order, and four zero bytes at offset 4 that
    // setFirstDirectory overwrites.
    bytes_ = littleEndian ? std::vector<std::uint8_t>{'I', 'I', 42, 0, 0, 0, 0, 0} : std::vector<std::uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 0};
}

void TiffFileBuilder::put16At(std::uint32_t at, std::uint16_t v) {
    // Writing past the end grows the file with zeros, so the same call patches old bytes or
    // appends new ones; appendLongs and appendDirectory rely on that.
    if (bytes_.size() < at + 2) bytes_.resize(at + 2);
    bytes_[at] = static_cast<std::uint8_t>(littleEndian_ ? v : v >> 8);
    bytes_[at + 1] = static_cast<std::uint8_t>(littleEndian_ ? v >> 8 : v);
}

void TiffFileBuilder::put32At(std::uint32_t at, std::uint32_t v) {
    const auto high = static_cast<std::uint16_t>(v >> 16);
    const auto low = static_cast<std::uint16_t>(v);
    // The halves swap along with the bytes inside them: 0x00010002 becomes 02 00 01 00 in
    // little-endian order and 00 01 00 02 in big-endian order.
    put16At(at, littleEndian_ ? low : high);
    put16At(at + 2, littleEndian_ ? high : low);
}

std::uint32_t TiffFileBuilder::append(const std::vector<std::uint8_t>& bytes) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return at;
}

std::uint32_t TiffFileBuilder::appendLongs(const std::vector<std::uint32_t>& values) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    for (std::size_t i = 0; i < values.size(); ++i) put32At(at + static_cast<std::uint32_t>(i * 4), values[i]);
    return at;
}

// The directory is a 2-byte entry count, 12 bytes an entry and the 4-byte offset of the next
// directory, 0 for none; nine entries take 114 bytes. The map hands the tags over in ascending
// order, as TIFF requires.
std::uint32_t TiffFileBuilder::appendDirectory(const std::map<std::uint16_t, Entry>& entries, std::uint32_t nextDirectory) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    put16At(at, static_cast<std::uint16_t>(entries.size()));
    std::uint32_t p = at + 2;
    for (const auto& [tag, entry] : entries) {
        put16At(p, tag);
        put16At(p + 2, entry.type);
        put32At(p + 4, entry.count);
        // A single SHORT sits at the start of the 4-byte field. Written as 32 bits, a big-endian 5
        // would be 00 00 00 05, and its first two bytes would read as 0. Other entries store
        // `value` as given, be it the value itself or the offset of a table.
        if (entry.type == 3 && entry.count == 1) {
            put16At(p + 8, static_cast<std::uint16_t>(entry.value));
            put16At(p + 10, 0);
        } else {
            put32At(p + 8, entry.value);
        }
        p += 12;
    }
    put32At(p, nextDirectory);
    return at;
}

// Each row starts 7 further on than the one above, so neighbouring rows differ. At 4 bits, x 3 and
// y 2 give 17 mod 16 = 1.
std::vector<std::uint8_t> patternPixels(std::int32_t width, std::int32_t height, int bits) {
    std::vector<std::uint8_t> pixels;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint8_t>((x + 7 * y) % (1 << bits)));
    return pixels;
}

std::vector<std::uint8_t> makeGrayPage(const GrayPageSpec& spec) {
    const std::vector<std::uint8_t> pixels = spec.pixels.empty() ? patternPixels(spec.width, spec.height, spec.bits) : spec.pixels;
    const std::uint32_t rowsPerStrip = spec.rowsPerStrip == 0 ? static_cast<std::uint32_t>(spec.height) : spec.rowsPerStrip;
    // Four-bit pixels go two to a byte and each row starts on a new byte: width 5 takes 3 bytes,
    // the last half byte staying 0.
    const std::uint32_t bytesPerRow =
        spec.bits == 8 ? static_cast<std::uint32_t>(spec.width) : (static_cast<std::uint32_t>(spec.width) + 1) / 2;

    TiffFileBuilder file(spec.littleEndian);
    std::vector<std::uint32_t> offsets, counts;
    for (std::int32_t firstRow = 0; firstRow < spec.height; firstRow += static_cast<std::int32_t>(rowsPerStrip)) {
        std::vector<std::uint8_t> strip;
        // The last strip may be shorter: height 4 with 3 rows a strip gives rows 0 to 2, then row
        // 3 alone.
        const std::int32_t lastRow = std::min(spec.height, firstRow + static_cast<std::int32_t>(rowsPerStrip));
        for (std::int32_t y = firstRow; y < lastRow; ++y) {
            std::vector<std::uint8_t> row(bytesPerRow, 0);
            for (std::int32_t x = 0; x < spec.width; ++x) {
                // Pixels given by the caller must number at least width times height.
                const std::uint8_t v = pixels[static_cast<std::size_t>(y * spec.width + x)];
                // At 4 bits the left pixel of a pair takes the high half, so 1 and 2 pack to 0x12;
                // values must not exceed 15, or an odd pixel would spill into its neighbour.
                if (spec.bits == 8)
                    row[x] = v;
                else
                    row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? v << 4 : v);
            }
            strip.insert(strip.end(), row.begin(), row.end());
        }
        offsets.push_back(file.append(strip));
        counts.push_back(static_cast<std::uint32_t>(strip.size()));
    }
    const auto strips = static_cast<std::uint32_t>(offsets.size());
    // One LONG fits in the entry itself, so a single strip's offset and size are stored directly;
    // with more strips the entry holds the offset of a table, which has to be appended before the
    // directory is.
    const std::uint32_t offsetsValue = strips == 1 ? offsets[0] : file.appendLongs(offsets);
    const std::uint32_t countsValue = strips == 1 ? counts[0] : file.appendLongs(counts);

    std::map<std::uint16_t, TiffFileBuilder::Entry> entries = {
        {256, {3, 1, static_cast<std::uint32_t>(spec.width)}},
        {257, {3, 1, static_cast<std::uint32_t>(spec.height)}},
        {258, {3, 1, static_cast<std::uint32_t>(spec.bits)}},
        {259, {3, 1, 1}},
        {262, {3, 1, 1}},
        {273, {4, strips, offsetsValue}},
        {277, {3, 1, 1}},
        {278, {4, 1, rowsPerStrip}},
        {279, {4, strips, countsValue}},
    };
    // Changes come after the pixels are laid out, so a changed width alters only what the
    // directory claims, not the strips. Removing a tag that is not there does nothing.
    for (const auto& [tag, entry] : spec.changes) {
        if (entry.type == 0)
            entries.erase(tag);
        else
            entries[tag] = entry;
    }
    file.setFirstDirectory(file.appendDirectory(entries));
    return file.bytes();
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace quillon::test
