// A field of characters through the shipped convolutional numeral model as one batch (the time a
// character is the batch's time divided by its size), beside the wavelet network read once, a
// character at a time, in the same run. CPU times count the calling thread only: OpenCV may spread
// a batch over more. BM_ModelCharacter times every model of a folder (QUILLON_BENCH_MODELS, else
// the shipped ones) on the same character, to weigh network architectures against each other.
#include <benchmark/benchmark.h>
#include <immintrin.h>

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

// The machine's peak multiply-add rate on one core, measured rather than assumed: a virtual
// machine's clock is neither its nominal nor its boost frequency and moves with its neighbours.
// Twelve independent chains of 8-wide fused multiply-adds (AVX2 and FMA, what this machine's AMD
// EPYC of the Zen 3 family has: two 256-bit FMA units a core, so 16 multiply-adds a cycle) keep both
// units busy through the instruction's latency. `multiplyAdds_per_second` is the peak.
__attribute__((target("avx2,fma"))) void BM_MachinePeak(benchmark::State& state) {
    constexpr int kChains = 12;
    constexpr std::int64_t kRounds = 1'000'000;
    __m256 sums[kChains];
    for (__m256& sum : sums) sum = _mm256_setzero_ps();
    const __m256 factor = _mm256_set1_ps(0.999999f), term = _mm256_set1_ps(1e-7f);
    for (auto _ : state) {
        for (std::int64_t round = 0; round < kRounds; ++round)
            for (__m256& sum : sums) sum = _mm256_fmadd_ps(sum, factor, term);
        for (__m256& sum : sums) benchmark::DoNotOptimize(sum);
    }
    state.counters["multiplyAdds_per_second"] =
        benchmark::Counter(static_cast<double>(kRounds * kChains * 8), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MachinePeak)->Unit(benchmark::kMillisecond);

// Arguments: characters in the batch; the runtime (0 XNNPACK, 1 OpenCV).
void BM_ModelCharacter(benchmark::State& state, const std::filesystem::path& file, int classes) {
    std::string problem;
    const ModelRuntime runtime = state.range(1) == 0 ? ModelRuntime::Xnnpack : ModelRuntime::OpenCv;
    const auto model = ConvolutionalModel::load(file, classes, problem, runtime);
    if (!model) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.SetLabel(runtimeName(model->runtime()));
    const RowArray& image = benchCharacterImage();
    Notices notices;
    const std::vector<ConvolutionInput> inputs(static_cast<std::size_t>(state.range(0)),
                                               *convolutionInput(image.rows(), image.width(), image.height(), notices));
    for (auto _ : state) benchmark::DoNotOptimize(model->classify(inputs));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The rate of multiply-adds, where the model's layers count them: against BM_MachinePeak's.
    if (const std::int64_t each = model->multiplyAdds(); each > 0) {
        state.counters["multiplyAdds"] = static_cast<double>(each);
        state.counters["multiplyAdds_per_second"] = benchmark::Counter(static_cast<double>(each) * static_cast<double>(state.range(0)),
                                                                       benchmark::Counter::kIsIterationInvariantRate);
    }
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
            ->ArgNames({"batch", "opencv"})
            ->Args({22, 0})
            ->Args({22, 1})
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

BENCHMARK(BM_ConvolutionalFieldBatch)->Arg(1)->Arg(6)->Arg(22)->Unit(benchmark::kMicrosecond);
// Two fields at once, as two jobs of quillon read run them, each with a model of its own.
BENCHMARK(BM_ConvolutionalFieldBatch)->Arg(22)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaveletCharacters)->Arg(22)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon::bench
