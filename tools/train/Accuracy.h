#pragma once

#include <ostream>
#include <vector>

#include "ConvolutionSets.h"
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
    std::vector<Confusion> confusions;         // most frequent first
    std::vector<std::pair<int, int>> byClass;  // right and in all, by the truth's class
    double percent() const { return total == 0 ? 0.0 : 100.0 * correct / total; }
};

// Classifies every sample as the recogniser does.
Accuracy measureAccuracy(const Network& network, const std::vector<Sample>& samples);

// Reads every drawn character with a convolutional model, a batch at a time as a field is read;
// a character the model cannot read counts as wrong.
Accuracy measureAccuracy(const ConvolutionalModel& model, const std::vector<DrawnCharacter>& drawn);

// Reads samples as recognition would have read them into the model, a batch at a time.
Accuracy measureAccuracy(const ConvolutionalModel& model, const std::vector<ConvolutionSample>& samples);

// The accuracy and the `worst` most frequent confusions, in the classes' own characters; with
// `classes`, each class's share read right too.
void printAccuracy(std::ostream& out, const Accuracy& accuracy, FieldKind kind, std::size_t worst = 8, bool classes = false);

}  // namespace quillon::train
