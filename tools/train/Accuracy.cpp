/*
 * Scores a recogniser against labelled samples and prints the result. Each measureAccuracy
 * overload feeds pairs of true and answered class into one Tally, then moves the finished Accuracy
 * out of it. The convolutional overloads share tallyClassified, which works in batches, while the
 * Network one classifies sample by sample. printAccuracy only formats, and relies on the
 * confusions having been sorted by Tally::result.
 */
#include "Accuracy.h"

#include <algorithm>
#include <iomanip>
#include <map>

#include "recognition/Recognition.h"

namespace quillon::train {

namespace {

// Marks a sample without an answer. It equals no class index, so such a sample counts as wrong and
// is listed among the confusions.
constexpr int kNoAnswer = -1;

// Counts right answers and gathers the wrong ones, most frequent first.
class Tally {
public:
    void add(int truth, int answer) {
        ++accuracy_.total;
        // Grown on demand, so byClass ends at the highest truth seen, and classes in between that
        // never came up stay at 0 of 0. A truth must be zero or more, as it serves as an index.
        if (static_cast<std::size_t>(truth) >= accuracy_.byClass.size()) accuracy_.byClass.resize(static_cast<std::size_t>(truth) + 1);
        ++accuracy_.byClass[static_cast<std::size_t>(truth)].second;
        if (answer == truth)
            ++accuracy_.correct, ++accuracy_.byClass[static_cast<std::size_t>(truth)].first;
        else
            ++counts_[{truth, answer}];
    }
    // Callable only on an rvalue because it empties the tally, so it must come last.
    Accuracy result() && {
        for (const auto& [pair, count] : counts_) accuracy_.confusions.push_back({pair.first, pair.second, count});
        // The map yields pairs by truth, then answer; the stable sort keeps that order among equal
        // counts.
        std::stable_sort(accuracy_.confusions.begin(), accuracy_.confusions.end(),
                         [](const Confusion& a, const Confusion& b) { return a.count > b.count; });
        return std::move(accuracy_);
    }

private:
    Accuracy accuracy_;
    std::map<std::pair<int, int>, int> counts_;
};

// Classifies the samples a batch at a time, as a field is read, into `tally`.
void tallyClassified(const ConvolutionalModel& model, const std::vector<ConvolutionSample>& samples, Tally& tally) {
    constexpr std::size_t kBatch = 64;
    // 150 samples make batches starting at 0, 64 and 128, the last holding 22.
    for (std::size_t start = 0; start < samples.size(); start += kBatch) {
        std::vector<ConvolutionInput> inputs;
        for (std::size_t i = start; i < std::min(samples.size(), start + kBatch); ++i) inputs.push_back(samples[i].input);
        const auto answers = model.classify(inputs);
        // A missing entry and an empty one both become kNoAnswer, so every sample still reaches
        // the total.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            tally.add(samples[start + i].label, i < answers.size() && answers[i] ? answers[i]->index : kNoAnswer);
    }
}

}  // namespace

Accuracy measureAccuracy(const Network& network, const std::vector<Sample>& samples) {
    Tally tally;
    for (const Sample& sample : samples) tally.add(sample.label, classify(network, sample.features).index);
    return std::move(tally).result();
}

Accuracy measureAccuracy(const ConvolutionalModel& model, const std::vector<DrawnCharacter>& drawn) {
    Notices quiet;
    Tally tally;
    std::vector<ConvolutionSample> samples;
    for (const DrawnCharacter& character : drawn) {
        const RowArray& image = *character.image;
        if (const auto input = convolutionInput(image.rows(), image.width(), image.height(), quiet))
            samples.push_back({*input, character.label});
        else
            tally.add(character.label, kNoAnswer);
    }
    // Characters that gave no input are already tallied, so the total covers all of `drawn`.
    tallyClassified(model, samples, tally);
    return std::move(tally).result();
}

Accuracy measureAccuracy(const ConvolutionalModel& model, const std::vector<ConvolutionSample>& samples) {
    Tally tally;
    tallyClassified(model, samples, tally);
    return std::move(tally).result();
}

void printAccuracy(std::ostream& out, const Accuracy& accuracy, FieldKind kind, std::size_t worst, bool classes) {
    out << "accuracy on unseen writing: " << std::fixed << std::setprecision(2) << accuracy.percent() << " % of " << accuracy.total << "\n";
    if (classes) {
        out << " ";
        // Classes without samples are skipped, which also avoids dividing by zero.
        for (std::size_t c = 0; c < accuracy.byClass.size(); ++c)
            if (accuracy.byClass[c].second > 0)
                out << " " << classLabel(kind, static_cast<int>(c)) << " " << std::setprecision(1)
                    << 100.0 * accuracy.byClass[c].first / accuracy.byClass[c].second;
        out << std::setprecision(2) << "\n";
    }
    for (std::size_t i = 0; i < std::min(worst, accuracy.confusions.size()); ++i) {
        const Confusion& c = accuracy.confusions[i];
        out << "  " << classLabel(kind, c.truth) << " read as "
            << (c.answer == kNoAnswer ? std::string("nothing") : classLabel(kind, c.answer)) << ": " << c.count << "\n";
    }
}

}  // namespace quillon::train
