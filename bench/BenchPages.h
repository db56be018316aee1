#pragma once

#include <cstdint>
#include <string>

#include "image/RowArray.h"

namespace quillon::bench {

// A scanned page as the benchmarks see it: light paper with noise, dark strokes and box lines.
RowArray makeScannedPage(std::int32_t height, std::int32_t width);

// A field image of a digit: a bar and a stroke across its top, on white.
const RowArray& benchCharacterImage();

// The page written by libtiff as other programs write pages (uncompressed, strips of about 8 KB),
// once per run, in the temporary folder; returns the path.
std::string libtiffPageFile(std::int32_t height, std::int32_t width);

}  // namespace quillon::bench
