#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace quillon {

// What a character's reading offers to tell how likely it is to be right.
struct ReadingEvidence {
    float confidence = 0.0f;          // the model's probability for the character chosen (under the field's context)
    float runnerUpConfidence = 0.0f;  // and for its next likeliest character
    // Another recogniser's reading of the same image: whether its first choice is the same
    // character, and how sure it is of its first choice.
    struct Opinion {
        bool agrees = false;
        float confidence = 0.0f;
    };
    std::optional<Opinion> wavelet;  // the field's wavelet network
    std::optional<Opinion> sibling;  // a model of another kind among the same characters: letters or digits for an
                                     // alphanumeric field, the alphanumeric model for the others
    bool bothOpinions() const { return wavelet && sibling; }
};

// The terms a calibration weighs: a constant, the log-odds of the confidence and of its lead over
// the runner-up; the wavelet network's agreement and its log-odds where it agrees; the sibling
// model's agreement, its log-odds where it agrees and where it does not. Opinions not asked give 0.
constexpr std::size_t kCalibrationTerms = 8;
std::array<double, kCalibrationTerms> calibrationTerms(const ReadingEvidence& evidence);

// The weights of the terms: the log-odds that the reading is right is their weighted sum.
struct Calibration {
    std::array<double, kCalibrationTerms> withOpinions{};  // both other recognisers asked
    std::array<double, kCalibrationTerms> alone{};         // the model by itself: the opinions' terms weigh nothing
};

// The calibration of the shipped models and networks, fitted where the writing is new to them
// (docs/accuracy.md, "Calibrated confidence and the default level").
const Calibration& shippedCalibration();

// The probability that the reading is right: weighed with both opinions where both were asked,
// else by the model alone.
float calibratedConfidence(const ReadingEvidence& evidence, const Calibration& calibration = shippedCalibration());

}  // namespace quillon
