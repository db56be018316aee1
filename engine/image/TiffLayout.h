#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/ByteSource.h"
#include "image/TiffInfo.h"
#include "image/TiffTags.h"

namespace quillon {

// Where the pixels of a supported page lie: one gray sample of 4 or 8 bits, uncompressed strips.
struct TiffLayout {
    TiffInfo info;
    std::uint32_t bytesPerRow = 0;  // 4-bit rows are padded to a whole byte
    std::uint32_t rowsPerStrip = 0;
    std::vector<std::uint32_t> stripOffsets;
};

// The record the directories describe, with the values taken as the form reader always took
// them; valid for any file whose directories parse.
TiffInfo describeTiff(const TiffTags& tags);

// Checks that the file is a page we can read and that every strip lies inside it, and returns
// where the strips are. On failure `problem` says why the page cannot be read.
bool layOutTiff(const TiffTags& tags, ByteSource& source, TiffLayout& layout, std::string& problem);

}  // namespace quillon
