#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

// Lays out TIFF files byte by byte, so a test can make exactly the file that shows a fault.
class TiffFileBuilder {
public:
    explicit TiffFileBuilder(bool littleEndian = true);

    // Appends bytes at the end of the file and returns where they start.
    std::uint32_t append(const std::vector<std::uint8_t>& bytes);
    std::uint32_t appendLongs(const std::vector<std::uint32_t>& values);

    // Appends a directory of the given entries (tag -> type, count, value) and returns its
    // offset. A SHORT value is stored in the first two bytes of the value field.
    struct Entry {
        std::uint16_t type;
        std::uint32_t count;
        std::uint32_t value;
    };
    std::uint32_t appendDirectory(const std::map<std::uint16_t, Entry>& entries, std::uint32_t nextDirectory = 0);

    void setFirstDirectory(std::uint32_t offset) { put32At(4, offset); }
    void put16At(std::uint32_t at, std::uint16_t value);
    void put32At(std::uint32_t at, std::uint32_t value);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    bool littleEndian_;
    std::vector<std::uint8_t> bytes_;
};

// A sound gray page: pixels of `bits` (4 or 8) in strips of rowsPerStrip rows placed after the
// header, the offset and count tables after them, the directory last. `pixels` holds one value a
// pixel, row after row. `changes` replaces or adds entries (type 0 removes the tag).
struct GrayPageSpec {
    std::int32_t width = 5;
    std::int32_t height = 4;
    int bits = 8;
    bool littleEndian = true;
    std::uint32_t rowsPerStrip = 0;      // 0: one strip
    std::vector<std::uint8_t> pixels{};  // empty: value (x + 7y) mod 2^bits
    std::map<std::uint16_t, TiffFileBuilder::Entry> changes{};
};
std::vector<std::uint8_t> makeGrayPage(const GrayPageSpec& spec);

// The pixel values makeGrayPage uses when it is given none.
std::vector<std::uint8_t> patternPixels(std::int32_t width, std::int32_t height, int bits);

std::vector<std::uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace quillon::test
