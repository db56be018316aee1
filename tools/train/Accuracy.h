#pragma once

#include <ostream>
#include <vector>

#include "Samples.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon::train {

// How often a network reads one class as another.
struct Confusion {
    int truth = 0;
    int answer = 0;
    int count = 0;
};

struct Accuracy {
    int correct = 0;
    int total = 0;
    std::vector<Confusion> confusions;  // most frequent first
    double percent() const { return total == 0 ? 0.0 : 100.0 * correct / total; }
};

// Classifies every sample as the recogniser does.
Accuracy measureAccuracy(const Network& network, const std::vector<Sample>& samples);

// Reads every drawn character with a convolutional model, a batch at a time as a field is read;
// a character the model cannot read counts as wrong.
Accuracy measureAccuracy(const ConvolutionalModel& model, const std::vector<DrawnCharacter>& drawn);

// The accuracy and the `worst` most frequent confusions, in the classes' own characters.
void printAccuracy(std::ostream& out, const Accuracy& accuracy, FieldKind kind, std::size_t worst = 8);

}  // namespace quillon::train
