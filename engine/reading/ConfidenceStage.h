#pragma once

#include "form/FormNetworks.h"
#include "reading/PageReading.h"
#include "recognition/ConfidenceCalibration.h"

namespace quillon {

// What a written box's reading by its field's model offers its calibration, the field's second
// recogniser (its wavelet network) asked for its own reading of the same image; nothing for a box
// not read with a model.
std::optional<ReadingEvidence> readingEvidence(const BoxReading& box, const FormNetworks::Field& field);

// Each character read with a model takes, as its confidence, the probability that it is right
// (`calibration` of the model's confidence, its lead over the runner-up and the second
// recogniser's agreement). Characters read with a wavelet network keep the network's own.
void calibrateConfidence(PageReading& reading, const FormNetworks& networks, const Calibration& calibration = shippedCalibration());

}  // namespace quillon
