// Whole forms read per second (quillon read: open, Extract Data, every field recognised) on the
// sample kit's filled pages, with one job and with two, recognised by the wavelet networks and by
// the convolutional models, each field's text chosen as a whole or box by box.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "ReadCommand.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon::bench {
namespace {

namespace fs = std::filesystem;
const fs::path kKit = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";
constexpr int kRounds = 8;

// The straight kit pages (the fifth is tilted, for the deskew command), eight times over.
std::vector<std::string> kitPages() {
    std::vector<std::string> pages;
    for (int round = 0; round < kRounds; ++round)
        for (int number = 1; number <= 4; ++number)
            pages.push_back((kKit / "pages" / ("filled-0" + std::to_string(number) + ".tif")).string());
    return pages;
}

// The kit pages read as `quillon read` reads them, each iteration; forms/s counted.
void readKitPages(benchmark::State& state, cli::ReadCommandOptions options) {
    const std::vector<std::string> pages = kitPages();
    options.dataDir = kKit;
    options.quiet = true;
    for (auto _ : state) {
        std::ostringstream out, errors;
        if (cli::runRead(pages, options, out, errors) != 0) state.SkipWithError(errors.str().c_str());
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["forms/s"] =
        benchmark::Counter(static_cast<double>(pages.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadForms(benchmark::State& state) {
    cli::ReadCommandOptions options;
    options.jobs = static_cast<unsigned>(state.range(0));
    options.recognizer = state.range(1) ? RecognizerChoice::Convolutional : RecognizerChoice::Wavelet;
    options.context = state.range(2) != 0;
    readKitPages(state, options);
}

BENCHMARK(BM_ReadForms)
    ->ArgNames({"jobs", "cnn", "context"})
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

// The defaults beside the other runtime, the wavelet networks and classic extraction, in one run.
// Arguments: jobs; the recogniser (0 the wavelet networks, 1 the models on XNNPACK, 2 the models
// on OpenCV's DNN module); classic extraction (1) or adaptive (0).
void BM_ReadFormsSideBySide(benchmark::State& state) {
    cli::ReadCommandOptions options;
    options.jobs = static_cast<unsigned>(state.range(0));
    options.recognizer = state.range(1) == 0 ? RecognizerChoice::Wavelet : RecognizerChoice::Convolutional;
    options.extraction = state.range(2) ? ExtractionMode::Classic : ExtractionMode::Adaptive;
    const ModelRuntime chosen = chosenModelRuntime();
    chooseModelRuntime(state.range(1) == 2 ? ModelRuntime::OpenCv : ModelRuntime::Xnnpack);
    readKitPages(state, options);
    chooseModelRuntime(chosen);
}

// The defaults with and without the calibration of the models' confidences, one job.
void BM_ReadFormsCalibrated(benchmark::State& state) {
    cli::ReadCommandOptions options;
    options.calibrate = state.range(0) != 0;
    readKitPages(state, options);
}

BENCHMARK(BM_ReadFormsCalibrated)->ArgNames({"calibrated"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK(BM_ReadFormsSideBySide)
    ->ArgNames({"jobs", "recognizer", "classic"})
    ->ArgsProduct({{1, 2}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
}  // namespace quillon::bench
