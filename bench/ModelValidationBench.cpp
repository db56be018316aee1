// What checking a model file costs at load, beside what loading it costs, in the same run: the
// validator (the ONNX library's parser and checker, and our checks) on each shipped model; OpenCV's
// reader parsing the same bytes; the whole load (validation, the trial child, OpenCV's reader and
// the trial batches). The checker sets up its operator schemas on its first call in a process:
// BM_ModelValidation_FirstInAProcess times that call in a forked child, beside a child that does
// nothing, so run this file's benchmarks alone and first (--benchmark_filter=ModelValidation).
#include <benchmark/benchmark.h>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "common/WholeFile.h"
#include "recognition/ConvolutionalModel.h"
#include "recognition/ModelValidation.h"

namespace quillon::bench {
namespace {

const std::filesystem::path kModels = std::filesystem::path(QUILLON_SHIPPED_DATA_DIR) / "models";

std::vector<unsigned char> modelBytes(const char* name) {
    const std::string text = readWholeFile((kModels / (std::string(name) + ".onnx")).string()).value_or("");
    return {text.begin(), text.end()};
}

// Each iteration a child process, timed from the fork to its end; with `validate`, the child
// checks English_Abh once.
void forkedChildren(benchmark::State& state, bool validate) {
    const std::vector<unsigned char> bytes = modelBytes("English_Abh");
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(validate && !modelValidationProblem(bytes, 26).empty() ? 1 : 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the child did not validate the model");
    }
}

void BM_ModelValidation_FirstInAProcess(benchmark::State& state) { forkedChildren(state, true); }
void BM_ModelValidation_ChildDoingNothing(benchmark::State& state) { forkedChildren(state, false); }
BENCHMARK(BM_ModelValidation_FirstInAProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelValidation_ChildDoingNothing)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Shipped {
    const char* name;
    int classes;
};
constexpr Shipped kShipped[] = {{"English_Num", 10}, {"English_Abh", 26}, {"English_Aln", 36}};

void BM_ModelValidation_Validate(benchmark::State& state) {
    const Shipped& model = kShipped[state.range(0)];
    const std::vector<unsigned char> bytes = modelBytes(model.name);
    for (auto _ : state) benchmark::DoNotOptimize(modelValidationProblem(bytes, model.classes));
    state.SetLabel(model.name);
}
BENCHMARK(BM_ModelValidation_Validate)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ModelValidation_OpenCvReads(benchmark::State& state) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    const Shipped& model = kShipped[state.range(0)];
    const std::vector<unsigned char> bytes = modelBytes(model.name);
    for (auto _ : state) benchmark::DoNotOptimize(cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    state.SetLabel(model.name);
}
BENCHMARK(BM_ModelValidation_OpenCvReads)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ModelValidation_WholeLoad(benchmark::State& state) {
    const Shipped& model = kShipped[state.range(0)];
    for (auto _ : state) {
        std::string problem;
        benchmark::DoNotOptimize(ConvolutionalModel::load(kModels / (std::string(model.name) + ".onnx"), model.classes, problem));
    }
    state.SetLabel(model.name);
}
BENCHMARK(BM_ModelValidation_WholeLoad)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillon::bench
