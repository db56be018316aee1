/*
 * Builds an uncompressed gray TIFF in memory, then writes it to disk in one go. The header, pixel
 * strips, strip tables, resolution and directory are appended in that order through a ByteWriter,
 * which sets the byte order of the numbers. Positions are noted on the way so that the directory
 * can point back to them; its own position, known last, is patched into the header.
 */
#include "ScanTiff.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::formkit {

namespace {

class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian) : bigEndian_(bigEndian) {}
    void u16(std::uint32_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void bytes(const Pixel* data, std::size_t count) { out_.append(reinterpret_cast<const char*>(data), count); }
    std::size_t size() const { return out_.size(); }
    const std::string& text() const { return out_; }

private:
    void put(std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i) {
            // 300 (0x012C) in two bytes: big-endian shifts by 8, then 0, giving 01 2C;
            // little-endian by 0, then 8, giving 2C 01.
            const int shift = bigEndian_ ? 8 * (count - 1 - i) : 8 * i;
            out_.push_back(static_cast<char>(v >> shift));
        }
    }
    bool bigEndian_;
    std::string out_;
};

}  // namespace

void writeScanTiff(const std::filesystem::path& file, const RowArray& image, const TiffLayoutChoice& layout) {
    const auto width = static_cast<std::uint32_t>(image.width()), height = static_cast<std::uint32_t>(image.height());
    const std::uint32_t rowsPerStrip = layout.rowsPerStrip > 0 ? static_cast<std::uint32_t>(layout.rowsPerStrip) : height;
    // Rounded up so that a short last strip counts: 2500 rows at 1000 a strip make 3 strips, the
    // last of 500 rows.
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;

    ByteWriter out(layout.bigEndian);
    out.bytes(reinterpret_cast<const Pixel*>(layout.bigEndian ? "MM" : "II"), 2);
    out.u16(42);
    out.u32(0);  // the directory offset, filled in below
    std::vector<std::uint32_t> offsets, counts;
    for (std::uint32_t s = 0; s < strips; ++s) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        const std::uint32_t rows = std::min(rowsPerStrip, height - s * rowsPerStrip);
        for (std::uint32_t r = 0; r < rows; ++r) out.bytes(image[static_cast<std::int32_t>(s * rowsPerStrip + r)], width);
        counts.push_back(rows * width);
    }
    const auto tablesAt = static_cast<std::uint32_t>(out.size());
    for (std::uint32_t v : offsets) out.u32(v);
    for (std::uint32_t v : counts) out.u32(v);
    const auto resolutionAt = static_cast<std::uint32_t>(out.size());
    out.u32(300), out.u32(1);
    const auto directoryAt = static_cast<std::uint32_t>(out.size());

    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
    const bool oneStrip = strips == 1;
    // TIFF wants the entries in ascending order of tag. A single strip's offset and count fit in
    // the entry itself; with more strips the entry holds the position of a table, the counts
    // starting 4 bytes a strip after the offsets.
    const std::vector<Entry> entries = {
        {256, kLong, 1, width},
        {257, kLong, 1, height},
        {258, kShort, 1, 8},
        {259, kShort, 1, 1},  // no compression
        {262, kShort, 1, 1},  // black is zero
        {273, kLong, strips, oneStrip ? offsets[0] : tablesAt},
        {277, kShort, 1, 1},
        {278, kLong, 1, rowsPerStrip},
        {279, kLong, strips, oneStrip ? counts[0] : tablesAt + 4 * strips},
        {282, kRational, 1, resolutionAt},
        {283, kRational, 1, resolutionAt},
        {296, kShort, 1, 2},  // inches
    };
    out.u16(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        out.u16(e.tag), out.u16(e.type), out.u32(e.count);
        // As a big-endian 32-bit number the value would land in the last two of the four bytes.
        if (e.type == kShort && e.count == 1)
            out.u16(e.value), out.u16(0);  // a SHORT sits first in its field
        else
            out.u32(e.value);
    }
    out.u32(0);

    std::string bytes = out.text();
    ByteWriter offset(layout.bigEndian);
    offset.u32(directoryAt);
    // The four bytes after the order mark and the 42. Replacing four by four moves nothing, so the
    // noted offsets stay valid.
    bytes.replace(4, 4, offset.text());
    std::ofstream file_(file, std::ios::binary | std::ios::trunc);
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that did not open ends here too, since writing to it fails.
    if (!file_) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace quillon::formkit
