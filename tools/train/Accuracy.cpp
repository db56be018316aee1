#include "Accuracy.h"

#include <algorithm>
#include <iomanip>
#include <map>

#include "recognition/Recognition.h"

namespace quillon::train {

Accuracy measureAccuracy(const Network& network, const std::vector<Sample>& samples) {
    Accuracy accuracy;
    std::map<std::pair<int, int>, int> counts;
    for (const Sample& sample : samples) {
        const int answer = classify(network, sample.features).index;
        ++accuracy.total;
        if (answer == sample.label) ++accuracy.correct;
        else ++counts[{sample.label, answer}];
    }
    for (const auto& [pair, count] : counts) accuracy.confusions.push_back({pair.first, pair.second, count});
    std::stable_sort(accuracy.confusions.begin(), accuracy.confusions.end(),
                     [](const Confusion& a, const Confusion& b) { return a.count > b.count; });
    return accuracy;
}

void printAccuracy(std::ostream& out, const Accuracy& accuracy, FieldKind kind, std::size_t worst) {
    out << "accuracy on unseen writing: " << std::fixed << std::setprecision(2) << accuracy.percent() << " % of "
        << accuracy.total << "\n";
    for (std::size_t i = 0; i < std::min(worst, accuracy.confusions.size()); ++i) {
        const Confusion& c = accuracy.confusions[i];
        out << "  " << classLabel(kind, c.truth) << " read as " << classLabel(kind, c.answer) << ": " << c.count << "\n";
    }
}

}  // namespace quillon::train
