#pragma once

#include <vector>

#include "form/FormNetworks.h"
#include "reading/PageReading.h"
#include "recognition/ConfidenceCalibration.h"

namespace quillon {

// What each box's reading by its field's model offers its calibration, in box order: the model's
// confidence and runner-up, the field's wavelet network and a sibling model (see
// FormNetworks::Field) asked for their own reading of the same image, each sibling's boxes in one
// batch. Nothing for a box not written or not read with a model.
std::vector<std::optional<ReadingEvidence>> readingEvidence(const PageReading& reading, const FormNetworks& networks);

// Each character read with a model takes, as its confidence, the probability that it is right
// (`calibration` of its evidence). Characters read with a wavelet network keep the network's own.
void calibrateConfidence(PageReading& reading, const FormNetworks& networks, const Calibration& calibration = shippedCalibration());

}  // namespace quillon
