#pragma once

#include <filesystem>

#include "image/RowArray.h"

namespace quillon::formkit {

// How a scanner stores its page: uncompressed 8-bit gray, in either byte order, in strips of
// `rowsPerStrip` rows (0: one strip).
struct TiffLayoutChoice {
    bool bigEndian = false;
    std::int32_t rowsPerStrip = 0;
};

// Throws with the path when the file cannot be written.
void writeScanTiff(const std::filesystem::path& file, const RowArray& image, const TiffLayoutChoice& layout);

}  // namespace quillon::formkit
