// One character recognised with its network files read afresh, beside the floor of that work
// (reading both files, parsing every number with from_chars, the forward pass) and beside parsing
// the same files with fscanf.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "BenchPages.h"
#include "TempDir.h"
#include "common/WholeFile.h"
#include "recognition/Recognition.h"

namespace quillon::bench {
namespace {

// A numeral network of 1024 inputs, 50 hidden and 10 output units with random weights, both
// blocks of the weight file written as training writes them.
const test::TempDir& networkDir() {
    // The folder must exist before the files go into it, so it is declared first. Both statics are
    // initialised once, on the first call, and later calls only hand back the same folder.
    static const test::TempDir dir;
    static const bool written = [] {
        std::ofstream(networkDescriptionPath(dir.path(), Script::English, FieldKind::Numerals))
            << "1 10 1024 0.1 0.9 1 0 1.0\n1024 50 10\n";
        std::ofstream weights(networkWeightsPath(dir.path(), Script::English, FieldKind::Numerals));
        std::mt19937 random(5);
        std::uniform_real_distribution<float> weight(-0.5f, 0.5f);
        char number[32];
        for (int block = 0; block < 2; ++block) {
            // A block holds (1024 + 1) * 50 + (50 + 1) * 10 = 51760 numbers, so the file holds
            // 103520. As 51760 divides by 8, each block ends with a line break.
            for (int i = 0; i < 1025 * 50 + 51 * 10; ++i) {
                std::snprintf(number, sizeof number, "%.7g ", weight(random));
                weights << number;
                if (i % 8 == 7) weights << "\n";
            }
        }
        return true;
    }();
    (void)written;
    return dir;
}

void BM_RecognizeReadingNetworkAfresh(benchmark::State& state) {
    Notices notices;
    const RowArray& image = benchCharacterImage();
    for (auto _ : state) {
        const auto result = recognizeCharacter(image.rows(), image.width(), image.height(), networkDir().path(), Script::English,
                                               FieldKind::Numerals, notices);
        benchmark::DoNotOptimize(result);
    }
}

// Steps over blanks itself because from_chars does not skip them. Stops quietly at the first token
// that is not a number or does not fit a float, and returns the count so far: "0.5 x 2" gives 1.
// Clearing the vector keeps its capacity, so later rounds over the same text need no new memory.
std::size_t parseAllWithFromChars(const std::string& text, std::vector<float>& values) {
    values.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
        if (p == end) break;
        float value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc()) break;
        values.push_back(value);
        p = next;
    }
    return values.size();
}

// The least the per-call path must do: read both files, parse every number, run the network.
void BM_FloorReadParseForward(benchmark::State& state) {
    Notices notices;
    const RowArray& image = benchCharacterImage();
    // Taken once, before the timed loop, so the floor does not include extracting the features.
    const FeatureGrid features = *extractFeatures(image.rows(), image.width(), image.height(), notices);
    NetworkDescription description;
    std::string problem;
    std::vector<float> values;
    for (auto _ : state) {
        const auto descriptionText =
            readWholeFile(networkDescriptionPath(networkDir().path(), Script::English, FieldKind::Numerals).string());
        const auto weightText = readWholeFile(networkWeightsPath(networkDir().path(), Script::English, FieldKind::Numerals).string());
        parseNetworkDescription(*descriptionText, description, problem);
        Network network = buildNetwork(description);
        parseAllWithFromChars(*weightText, values);
        std::size_t at = 0;
        // The matrices fill in order from the front of the list, which must hold at least as many
        // numbers as they do, since the index is not checked. Numbers beyond that are parsed but
        // go unused.
        for (auto& matrix : network.weights)
            for (float& w : matrix) w = values[at++];
        benchmark::DoNotOptimize(classify(network, features));
    }
}

void BM_FscanfParseBothFiles(benchmark::State& state) {
    for (auto _ : state) {
        std::FILE* description = std::fopen(networkDescriptionPath(networkDir().path(), Script::English, FieldKind::Numerals).c_str(), "r");
        int ints[6];
        float reals[3];
        int layers[3];
        // One call covers both lines of the description, since these conversions skip line breaks
        // as they skip blanks: eight numbers from the first line, then 1024, 50 and 10 into
        // layers.
        std::fscanf(description, "%d %d %d %f %f %d %d %f %d %d %d", &ints[0], &ints[1], &ints[2], &reals[0], &reals[1], &ints[3], &ints[4],
                    &reals[2], &layers[0], &layers[1], &layers[2]);
        std::fclose(description);
        std::FILE* weights = std::fopen(networkWeightsPath(networkDir().path(), Script::English, FieldKind::Numerals).c_str(), "r");
        float value = 0;
        // Each number overwrites the last and is only counted, so this times reading and parsing
        // without storage or a forward pass.
        std::size_t count = 0;
        while (std::fscanf(weights, "%f", &value) == 1) ++count;
        std::fclose(weights);
        benchmark::DoNotOptimize(count);
    }
}

BENCHMARK(BM_RecognizeReadingNetworkAfresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadParseForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FscanfParseBothFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon::bench
