// A field of characters through the shipped convolutional numeral model as one batch (the time a
// character is the batch's time divided by its size), beside the wavelet network read once, a
// character at a time, in the same run. CPU times count the calling thread only: OpenCV may spread
// a batch over more. BM_ModelCharacter times every model of a folder (QUILLON_BENCH_MODELS, else
// the shipped ones) on the same character, to weigh network architectures against each other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchPages.h"
#include "recognition/ConvolutionalModel.h"
#include "recognition/Recognition.h"

namespace quillon::bench {
namespace {

const std::filesystem::path kData = QUILLON_SHIPPED_DATA_DIR;

// Argument: characters in the field.
void BM_ConvolutionalFieldBatch(benchmark::State& state) {
    std::string problem;
    const auto model = ConvolutionalModel::load(kData / "models" / "English_Num.onnx", 10, problem);
    if (!model) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const RowArray& image = benchCharacterImage();
    for (auto _ : state) {
        std::vector<ConvolutionInput> inputs;
        Notices notices;
        for (std::int64_t i = 0; i < state.range(0); ++i)
            inputs.push_back(*convolutionInput(image.rows(), image.width(), image.height(), notices));
        benchmark::DoNotOptimize(model->classify(inputs));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WaveletCharacters(benchmark::State& state) {
    std::string problem;
    auto network = loadNetwork(kData / "networks", Script::English, FieldKind::Numerals, problem);
    if (!network) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const CharacterRecognizer recognizer(std::move(*network));
    const RowArray& image = benchCharacterImage();
    Notices notices;
    for (auto _ : state)
        for (std::int64_t i = 0; i < state.range(0); ++i)
            benchmark::DoNotOptimize(recognizer.recognize(image.rows(), image.width(), image.height(), notices));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Argument: characters in the batch.
void BM_ModelCharacter(benchmark::State& state, const std::filesystem::path& file, int classes) {
    std::string problem;
    const auto model = ConvolutionalModel::load(file, classes, problem);
    if (!model) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const RowArray& image = benchCharacterImage();
    Notices notices;
    const std::vector<ConvolutionInput> inputs(static_cast<std::size_t>(state.range(0)),
                                               *convolutionInput(image.rows(), image.width(), image.height(), notices));
    for (auto _ : state) benchmark::DoNotOptimize(model->classify(inputs));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The class count from the model's name, as the shipped models are named: *_Aln*, *_Abh*, else numerals.
int classesNamedIn(const std::string& stem) {
    return stem.find("Aln") != std::string::npos ? 36 : stem.find("Abh") != std::string::npos ? 26 : 10;
}

const bool kModelsRegistered = [] {
    const char* folder = std::getenv("QUILLON_BENCH_MODELS");
    const std::filesystem::path models = folder ? std::filesystem::path(folder) : kData / "models";
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(models, error))
        if (entry.path().extension() == ".onnx") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files)
        benchmark::RegisterBenchmark(("BM_ModelCharacter/" + file.stem().string()).c_str(), BM_ModelCharacter, file,
                                     classesNamedIn(file.stem().string()))
            ->Arg(22)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

BENCHMARK(BM_ConvolutionalFieldBatch)->Arg(1)->Arg(6)->Arg(22)->Unit(benchmark::kMicrosecond);
// Two fields at once, as two jobs of quillon read run them, each with a model of its own.
BENCHMARK(BM_ConvolutionalFieldBatch)->Arg(22)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaveletCharacters)->Arg(22)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon::bench
