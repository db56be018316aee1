#pragma once

#include <cstdint>

#include "image/RowArray.h"

namespace quillon {

// The page as it would have been scanned with `across` x `down` pixels: shrunk by averaging the
// area under each new pixel, enlarged by linear interpolation, so that strokes keep their gray
// levels and no thin line breaks up.
RowArray resampled(const RowArray& page, std::int32_t across, std::int32_t down);

}  // namespace quillon
