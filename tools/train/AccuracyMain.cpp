// Reports how well the recognisers of a data directory read writing they never trained on, side by
// side on the same drawn characters: the wavelet networks and the convolutional models. The sets
// are the held-out handwritten digits kept beside the networks, and characters of the fonts drawn
// with distortions beyond training's; optionally letters of a font family a model was trained
// without. Prints the worst confusions of each. Or, given written sets, how models read those,
// class by class.
#include <CLI/CLI.hpp>

#include <iostream>

#include "Accuracy.h"
#include "ConvolutionSets.h"

using namespace quillon;
using namespace quillon::train;

namespace {

// Both recognisers on the same characters; a recogniser whose file cannot be read is reported.
bool reportSideBySide(const std::filesystem::path& networks, const std::filesystem::path& model, Script script, FieldKind kind,
                      const std::vector<DrawnCharacter>& drawn) {
    // A failure does not end the comparison: the other recogniser is still measured, and the false
    // result only reaches main's exit status.
    bool allRead = true;
    std::string problem;
    std::cout << "-- wavelet network: ";
    if (const auto network = loadNetwork(networks, script, kind, problem)) {
        // The drawn characters are turned into the network's feature samples here, while the
        // convolutional model below takes them as drawn. Both scores therefore rest on the same
        // writing.
        printAccuracy(std::cout, measureAccuracy(*network, featureSamples(drawn)), kind);
    } else {
        std::cout << "cannot be read:" << problem << "\n";
        allRead = false;
    }
    std::cout << "-- convolutional model: ";
    if (const auto loaded = ConvolutionalModel::load(model, classCount(kind), problem)) {
        printAccuracy(std::cout, measureAccuracy(*loaded, drawn), kind);
    } else {
        std::cout << "cannot be read: " << problem << "\n";
        allRead = false;
    }
    return allRead;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Accuracy of the form reader's recognisers on unseen writing"};
    std::string dataDir = "data", leftOutFamily, leftOutModel;
    unsigned seed = 20261215;
    // The check applies to a folder given on the command line; the default is not tested at this
    // point.
    app.add_option("--data", dataDir, "Data folder: networks/, models/ and handwriting/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--seed", seed, "Seed of the unseen drawings (the wavelet trainer's)");
    app.add_option("--left-out", leftOutFamily, "A font family (part of its fonts' paths) a letter model was trained without");
    app.add_option("--left-out-model", leftOutModel, "That letter model")->check(CLI::ExistingFile);
    std::vector<std::string> testSets, models;
    std::string kindName = "letter";
    // Both options collect into vectors, so two models and three sets give six reports.
    app.add_option("--test-set", testSets, "Instead: a set quillon_convolution_sets wrote (its path up to _x.npy), read by each --model");
    app.add_option("--model", models, "A model to read the test sets with")->check(CLI::ExistingFile);
    app.add_option("--kind", kindName, "The test sets' classes: numeral, letter or alphanumeric (English)")
        ->check(CLI::IsMember({"numeral", "letter", "alphanumeric"}));
    // Returns from main by itself after a parse error or a request for help.
    CLI11_PARSE(app, argc, argv);
    // This mode stands alone: once a test set is given, the data folder, the seed and the left-out
    // options are not looked at.
    if (!testSets.empty()) {
        const FieldKind kind = fieldKindNamed(kindName);
        for (const std::string& model : models) {
            std::string problem;
            const auto loaded = ConvolutionalModel::load(model, classCount(kind), problem);
            if (!loaded) {
                // Unlike the side by side report, the first model that cannot be loaded ends the
                // run. Reports of the models before it have already been printed.
                std::cerr << model << " cannot be read: " << problem << "\n";
                return 1;
            }
            for (const std::string& set : testSets) {
                std::cout << "== " << model << " on " << set << ": ";
                // Asks for twelve confusions instead of the default eight, and for the share read
                // right of each class.
                printAccuracy(std::cout, measureAccuracy(*loaded, readConvolutionSamples(set)), kind, 12, true);
            }
        }
        return 0;
    }
    // True when exactly one of the two is given. Wrong usage exits with 2, an unreadable
    // recogniser with 1.
    if (leftOutFamily.empty() != leftOutModel.empty()) {
        std::cerr << "--left-out and --left-out-model go together\n";
        return 2;
    }

    const std::filesystem::path data(dataDir);
    // Read once and handed to every round of the loop below.
    const std::vector<MnistDigit> heldOutDigits = readIdxDigits(heldOutDigitFiles(data));
    // Only English is measured on letters and on the mixed classes; the other two scripts are
    // measured on numerals alone.
    const std::pair<Script, FieldKind> recognisers[] = {{Script::English, FieldKind::Numerals},
                                                        {Script::English, FieldKind::Letters},
                                                        {Script::English, FieldKind::Alphanumeric},
                                                        {Script::Bangla, FieldKind::Numerals},
                                                        {Script::Devanagari, FieldKind::Numerals}};
    // Once set to 1 it stays so, while the remaining recognisers are still reported.
    int status = 0;
    for (const auto& [script, kind] : recognisers) {
        std::cout << "== " << networkName(script, kind) << "\n";
        const auto drawn = unseenCharacters(kind, script, heldOutDigits, defaultFonts(script), seed);
        // The networks are passed as a folder, from which loadNetwork picks by script and kind;
        // the convolutional model is passed as the path of one file.
        if (!reportSideBySide(data / "networks", data / "models" / ConvolutionalModel::fileName(script, kind), script, kind, drawn))
            status = 1;
    }
    if (!leftOutFamily.empty()) {
        // A font belongs to the family when its path contains the given text, with case mattering:
        // "Sans" picks both fonts/Sans.ttf and fonts/SansMono.ttf, "sans" neither. The heading
        // prints how many matched, which shows whether the text was well chosen.
        std::vector<std::string> family;
        for (const std::string& font : convolutionFonts(Script::English))
            if (font.find(leftOutFamily) != std::string::npos) family.push_back(font);
        std::cout << "== English_Abh on " << family.size() << " font(s) of " << leftOutFamily << ", left out of training\n";
        // A generator of its own, so these drawings do not depend on the rounds above. The XOR
        // with a nonzero constant makes its seed differ from `seed` while still following --seed.
        std::mt19937 random(seed ^ 0x9E3779B9u);
        const auto drawn =
            drawCharacters(prototypesOf(family, classCharacters(FieldKind::Letters, Script::English)), 10, random, randomHandwriting);
        // The left-out model takes the place of the data folder's letter model; the wavelet
        // network beside it is still the one from the data folder.
        if (!reportSideBySide(data / "networks", leftOutModel, Script::English, FieldKind::Letters, drawn)) status = 1;
    }
    return status;
}
