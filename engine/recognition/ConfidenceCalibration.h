#pragma once

#include <array>
#include <optional>

namespace quillon {

// What a character's reading offers to tell how likely it is to be right.
struct ReadingEvidence {
    float confidence = 0.0f;          // the model's probability for the character chosen (under the field's context)
    float runnerUpConfidence = 0.0f;  // and for its next likeliest character
    // The second recogniser's reading of the same image, when there is one: whether its first
    // choice is the same character, and how sure it is of that choice.
    struct SecondOpinion {
        bool agrees = false;
        float confidence = 0.0f;
    };
    std::optional<SecondOpinion> second;
};

// The terms a calibration weighs: a constant, the log-odds of the confidence and of its lead over
// the runner-up, and the second recogniser's agreement and its log-odds where it agrees (both 0
// without one).
constexpr std::size_t kCalibrationTerms = 5;
std::array<double, kCalibrationTerms> calibrationTerms(const ReadingEvidence& evidence);

// The weights of the terms: the log-odds that the reading is right is their weighted sum.
struct Calibration {
    std::array<double, kCalibrationTerms> withSecondOpinion{};
    std::array<double, kCalibrationTerms> alone{};  // the second recogniser's terms weigh nothing
};

// The calibration of the shipped models and networks, fitted where the writing is new to them
// (docs/accuracy.md, "Calibrated confidence and the default level").
const Calibration& shippedCalibration();

// The probability that the reading is right.
float calibratedConfidence(const ReadingEvidence& evidence, const Calibration& calibration = shippedCalibration());

}  // namespace quillon
