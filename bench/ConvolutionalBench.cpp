// A field of characters through the shipped convolutional numeral model as one batch (the time a
// character is the batch's time divided by its size), beside the wavelet network read once, a
// character at a time, in the same run. CPU times count the calling thread only: OpenCV may spread
// a batch over more.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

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

BENCHMARK(BM_ConvolutionalFieldBatch)->Arg(1)->Arg(6)->Arg(22)->Unit(benchmark::kMicrosecond);
// Two fields at once, as two jobs of quillon read run them, each with a model of its own.
BENCHMARK(BM_ConvolutionalFieldBatch)->Arg(22)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaveletCharacters)->Arg(22)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon::bench
