#pragma once

#include <vector>

#include "TempDir.h"
#include "recognition/NetworkFiles.h"

namespace quillon::test {

// Writes the files of a network of 1024 inputs straight to `outputs` units in `dir`: output j has
// the bias weight bias[j] and every other weight is 0, so it answers the first greatest bias
// whatever the image. Without `bothBlocks` the weight file holds the first block only.
void writeBiasNetwork(const TempDir& dir, Script script, FieldKind kind, int outputs, const std::vector<float>& bias,
                      bool bothBlocks = true);

}  // namespace quillon::test
