// Reports how well the networks of a data directory read writing they never trained on: the
// held-out handwritten digits kept beside them, and characters of the fonts drawn with distortions
// beyond the trainer's. Prints the worst confusions of each network.
#include <CLI/CLI.hpp>

#include <iostream>

#include "Accuracy.h"

using namespace quillon;
using namespace quillon::train;

int main(int argc, char** argv) {
    CLI::App app{"Accuracy of the form reader's networks on unseen writing"};
    std::string dataDir = "data";
    unsigned seed = 20261215;
    app.add_option("--data", dataDir, "Data folder: networks/ and handwriting/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--seed", seed, "Seed of the unseen drawings (the trainer's)");
    CLI11_PARSE(app, argc, argv);

    const std::vector<MnistDigit> heldOutDigits = readIdxDigits(heldOutDigitFiles(dataDir));
    const std::pair<Script, FieldKind> networks[] = {
        {Script::English, FieldKind::Numerals}, {Script::English, FieldKind::Letters},
        {Script::English, FieldKind::Alphanumeric}, {Script::Bangla, FieldKind::Numerals},
        {Script::Devanagari, FieldKind::Numerals}};
    int status = 0;
    for (const auto& [script, kind] : networks) {
        std::cout << "== " << networkName(script, kind) << "\n";
        std::string problem;
        const auto network = loadNetwork(std::filesystem::path(dataDir) / "networks", script, kind, problem);
        if (!network) {
            std::cout << "cannot be read:" << problem << "\n";
            status = 1;
            continue;
        }
        const auto unseen = unseenSamples(kind, script, heldOutDigits, defaultFonts(script), seed);
        printAccuracy(std::cout, measureAccuracy(*network, unseen), kind);
    }
    return status;
}
