#include "recognition/ConfidenceCalibration.h"

#include <algorithm>
#include <cmath>

namespace quillon {

namespace {

// A network's output is not worth more than four decimals, nor its log-odds more than these.
double logOdds(double p) {
    p = std::clamp(p, 1e-4, 1.0 - 1e-4);
    return std::log(p / (1.0 - p));
}

}  // namespace

std::array<double, kCalibrationTerms> calibrationTerms(const ReadingEvidence& evidence) {
    const double lead = static_cast<double>(evidence.confidence) - evidence.runnerUpConfidence;
    const bool waveletAgrees = evidence.wavelet && evidence.wavelet->agrees;
    const bool siblingAgrees = evidence.sibling && evidence.sibling->agrees;
    const double sibling = evidence.sibling ? logOdds(evidence.sibling->confidence) : 0.0;
    return {1.0,
            logOdds(evidence.confidence),
            logOdds(lead),
            waveletAgrees ? 1.0 : 0.0,
            waveletAgrees ? logOdds(evidence.wavelet->confidence) : 0.0,
            siblingAgrees ? 1.0 : 0.0,
            siblingAgrees ? sibling : 0.0,
            evidence.sibling && !siblingAgrees ? sibling : 0.0};
}

const Calibration& shippedCalibration() {
    // Fitted by scripts/fit-calibration.sh (logistic regression of right or wrong on the terms) on
    // 80 kit pages of names and addresses in every pen, 3014 characters, read by models and wavelet
    // networks that never saw the kit's handwriting fonts: fitted where the writing is new to the
    // recognisers, as a person's is.
    static const Calibration calibration{{-0.7575, 0.751, 0.01126, 0.3427, 0.1174, 0.7158, 0.5649, 0.02133},
                                         {0.109, 1.495, -0.1298, 0, 0, 0, 0, 0}};
    return calibration;
}

float calibratedConfidence(const ReadingEvidence& evidence, const Calibration& calibration) {
    const std::array<double, kCalibrationTerms> terms = calibrationTerms(evidence);
    const std::array<double, kCalibrationTerms>& weights = evidence.bothOpinions() ? calibration.withOpinions : calibration.alone;
    double sum = 0;
    for (std::size_t i = 0; i < terms.size(); ++i) sum += weights[i] * terms[i];
    return static_cast<float>(1.0 / (1.0 + std::exp(-std::clamp(sum, -30.0, 30.0))));
}

}  // namespace quillon
