/*
 * Parses arbitrary bytes as a network description or as weights and checks that what comes out can
 * be used. Descriptions are held to the size limits, while weights go into a network of fixed
 * layout that must then classify a pattern. Both checks also require a refusal to come with a
 * reason.
 */
#include "FuzzChecks.h"
#include "recognition/NetworkFiles.h"

namespace quillon {

std::string checkNetworkDescription(std::string_view bytes) {
    NetworkDescription description;
    std::string problem;
    if (!parseNetworkDescription(bytes, description, problem)) return problem.empty() ? "refused without saying why" : "";
    const auto& sizes = description.layerSizes;
    if (sizes.size() < 2 || sizes.size() > 4 || sizes.front() != kNetworkInputs) return "a layout beyond the limits";
    for (std::int32_t size : sizes)
        if (size < 1 || size > kMaxLayerSize) return "a layer beyond the limits";
    // The outputs may be fewer than the last layer's units, but not more.
    if (description.outputCount < 1 || description.outputCount > sizes.back() || description.outputCount > kMaxOutputs)
        return "an output count beyond the limits";
    return {};
}

std::string checkNetworkWeights(std::string_view bytes) {
    // Parsed once and shared by all runs; each run builds its own network from it, so no weights
    // carry over.
    static const NetworkDescription description = [] {
        NetworkDescription d;
        std::string problem;
        parseNetworkDescription("1 10 1024 0.1 0.9 1 0 1.0 1024 8 10", d, problem);
        return d;
    }();
    Network network = buildNetwork(description);
    std::string problem;
    const bool complete = parseNetworkWeights(bytes, network, problem);
    // Catches both mismatches: success with a problem text, and failure without one.
    if (complete != problem.empty()) return "a refusal without a reason, or a reason without a refusal";
    FeatureGrid features{};
    for (std::size_t i = 0; i < features.size(); i += 3) features[i] = 1;
    // Runs even when the weights were refused, so a partly filled network must also decide within
    // the outputs. The input has every third feature set: 0, 3, 6 and so on.
    const Classification result = classify(network, features);
    if (result.index < 0 || result.index >= description.outputCount) return "a decision outside the outputs";
    return {};
}

}  // namespace quillon
