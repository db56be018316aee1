#pragma once

#include <string>

#include "scan/ScannedPage.h"

namespace quillon {

// Pages stated to be scanned between these resolutions are brought to the form's own; a page
// outside them is more likely mislabelled than scanned so, and is read as it is.
constexpr double kLowestResampledDotsPerInch = 150.0;
constexpr double kHighestResampledDotsPerInch = 600.0;

// Resamples the page to `referenceDotsPerInch` when its stated resolution lies in that range and
// differs from it; a page that states none is taken to be at the reference resolution. `said` is
// what was done, in the operator's words, empty when nothing was. False, and `said` why, when the
// page would come out larger than any page may be: a small page stating a low resolution grows.
bool bringToResolution(ScannedPage& page, double referenceDotsPerInch, std::string& said);

}  // namespace quillon
