#pragma once

#include <cstdint>

namespace quillon {

// What the last file read or written holds, in the order callers index it.
struct TiffInfo {
    std::int32_t byteOrder = 0;  // 1 little-endian, 0 big-endian
    std::int32_t bitsPerSample = 0;
    std::int32_t imageLength = 0;  // rows
    std::int32_t imageWidth = 0;   // columns
    std::int32_t rowsPerStrip = 0;
    std::int32_t stripOffsets = 0;     // value word: the first strip, or the table of offsets
    std::int32_t stripByteCounts = 0;  // value word: the first count, or the table of counts
    std::int32_t xResolution = 0;      // file offset of the rational, not the resolution
    std::int32_t yResolution = 0;
};

}  // namespace quillon
