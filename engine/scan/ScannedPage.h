#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/RowArray.h"
#include "image/TiffDecoder.h"
#include "image/TiffInfo.h"
#include "scan/PhotoSheet.h"

namespace quillon {

// Files state their resolution per inch or per centimetre.
constexpr double kCentimetresPerInch = 2.54;

// One page of a scanned file, decoded to 8-bit gray (0 black, 255 white).
struct ScannedPage {
    SharedRows rows;
    Resolution resolution;                  // as the file states it; 0 where it states none
    std::vector<std::string> warnings;      // what the decoder said while reading it, in its words
    std::optional<TiffInfo> ownReaderInfo;  // the form reader's own record, for a page its own reader read
    bool fromCamera = false;                // its EXIF block names the camera that took it
    std::optional<PhotoSheet> sheet;        // for a photo put square: where its sheet was found
};

}  // namespace quillon
