#include <cstring>
#include <limits>
#include <ostream>

#include "image/TiffEncoder.h"

#include "image/Tiff.h"
#include "image/TiffTags.h"

namespace quillon {

namespace {

constexpr std::uint16_t kEntryCount = 18;
constexpr std::uint32_t kMakerFieldBytes = 58;  // the text and six zero bytes
constexpr std::uint32_t kLargestShortSize = 32767;

class LittleEndianBuffer {
public:
    void put16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void put32(std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v));
        put16(static_cast<std::uint16_t>(v >> 16));
    }
    void entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);  // a SHORT sits in the low half, which little-endian stores first
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Header, directory, resolutions and maker field as they stand before the pixels overwrite the
// field from offset 298 on.
std::vector<std::uint8_t> buildHeader(std::uint32_t width, std::uint32_t height, std::uint16_t maxSampleValue) {
    using namespace tiff_tag;
    using namespace tiff_type;
    // A size over 32767 would be misread from a SHORT, so such a size is written as a LONG.
    const auto sizeType = [](std::uint32_t v) { return v > kLargestShortSize ? kLong : kShort; };
    const std::uint32_t makerTextLength = std::strlen(Tiff::kMakerText);

    LittleEndianBuffer out;
    out.put16(0x4949);
    out.put16(42);
    out.put32(8);
    out.put16(kEntryCount);
    out.entry(254, kShort, 1, 0);  // NewSubfileType
    out.entry(kSubfileType, kShort, 1, 1);
    out.entry(kImageWidth, sizeType(width), 1, width);
    out.entry(kImageLength, sizeType(height), 1, height);
    out.entry(kBitsPerSample, kShort, 1, 8);
    out.entry(kCompression, kShort, 1, 1);
    out.entry(kPhotometric, kShort, 1, 1);  // black is zero
    out.entry(kStripOffsets, kLong, 1, Tiff::kPixelOffset);
    out.entry(kSamplesPerPixel, kShort, 1, 1);
    out.entry(kRowsPerStrip, kLong, 1, height);
    out.entry(kStripByteCounts, kLong, 1, width * height);
    out.entry(280, kShort, 1, 0);  // MinSampleValue
    out.entry(281, kShort, 1, maxSampleValue);
    out.entry(kXResolution, kRational, 1, kWrittenXResolutionOffset);
    out.entry(kYResolution, kRational, 1, kWrittenYResolutionOffset);
    out.entry(284, kShort, 1, 1);  // PlanarConfiguration: contiguous
    out.entry(296, kShort, 1, 2);  // ResolutionUnit: inch
    // The pixels follow the text directly, so the Software string has no room for its zero.
    out.entry(305, kAscii, makerTextLength, kWrittenMakerTextOffset);
    out.put32(0);  // no further directory
    for (int resolution = 0; resolution < 2; ++resolution) {
        out.put32(300);
        out.put32(1);
    }
    std::vector<std::uint8_t> bytes = out.bytes();
    bytes.insert(bytes.end(), Tiff::kMakerText, Tiff::kMakerText + makerTextLength);
    bytes.resize(kWrittenMakerTextOffset + kMakerFieldBytes, 0);
    return bytes;
}

}  // namespace

bool writeTiffImage(std::ostream& out, const Pixel* const* rows, std::int32_t width, std::int32_t height, std::uint16_t maxSampleValue) {
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    const std::vector<std::uint8_t> header = buildHeader(w, h, maxSampleValue);
    out.write(reinterpret_cast<const char*>(header.data()), Tiff::kPixelOffset);
    for (std::uint32_t y = 0; y < h && out; ++y) out.write(reinterpret_cast<const char*>(rows[y]), width);
    // An image of fewer than six pixels leaves the tail of the maker field after its pixels.
    const std::uint64_t pixelBytes = std::uint64_t{w} * h;
    if (pixelBytes < header.size() - Tiff::kPixelOffset)
        out.write(reinterpret_cast<const char*>(header.data()) + Tiff::kPixelOffset + pixelBytes,
                  static_cast<std::streamsize>(header.size() - Tiff::kPixelOffset - pixelBytes));
    return static_cast<bool>(out);
}

}  // namespace quillon
