#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/ScannedPage.h"

namespace quillon {

// How a camera says its picture must be turned to stand upright (EXIF tag 274): 1 as stored,
// 2 mirrored, 3 turned half round, 4 upside down mirrored, 5 mirrored across the diagonal, 6 a
// quarter turn clockwise, 7 mirrored across the other diagonal, 8 a quarter turn anticlockwise.
using ExifOrientation = int;
constexpr ExifOrientation kUpright = 1;

// What an EXIF block (a JPEG's APP1 payload, "Exif\0\0" and a TIFF structure) says of the picture:
// how to turn it (kUpright when it states none or cannot be read, since a wrong turn would lose the
// page), and whether it names the camera that took it (its Make or Model).
struct ExifFacts {
    ExifOrientation orientation = kUpright;
    bool namesCamera = false;
};
ExifFacts exifFacts(const std::uint8_t* block, std::size_t size);
// The same of the TIFF structure alone, as a PNG's eXIf chunk and a HEIF EXIF item hold it.
ExifFacts exifFactsOfStructure(const std::uint8_t* structure, std::size_t size);
inline ExifOrientation exifOrientation(const std::uint8_t* block, std::size_t size) { return exifFacts(block, size).orientation; }

// The page turned and mirrored to stand upright; a quarter turn swaps its resolution's axes.
void standUpright(ScannedPage& page, ExifOrientation orientation);

}  // namespace quillon
