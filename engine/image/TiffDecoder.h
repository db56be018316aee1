#pragma once

#include <string>

#include "image/ByteSource.h"
#include "image/RowArray.h"
#include "image/TiffInfo.h"

namespace quillon {

// Dots per inch across and down, as the file states them; 0 where it states none (or no unit).
struct Resolution {
    double x = 0.0;
    double y = 0.0;
};

struct DecodedTiff {
    bool ok = false;
    std::string problem;  // why the page cannot be read, when !ok
    TiffInfo info;
    SharedRows rows;
    std::uint32_t structureBytes = 0;  // header and directories
    std::uint64_t pixelBytes = 0;      // bytes taken from the strips
    Resolution resolution;
};

// Reads a 4- or 8-bit gray, uncompressed TIFF page. 4-bit samples become bytes 0..15, as stored.
DecodedTiff decodeTiff(ByteSource& source);

}  // namespace quillon
