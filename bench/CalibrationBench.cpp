// What calibrating the confidences costs beside recognising the characters, in the same run: the
// written boxes of a kit page recognised by their fields' models, then the same reading
// calibrated (each written box read again by its field's wavelet network as a second opinion).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "reading/ConfidenceStage.h"
#include "reading/PageReader.h"

namespace quillon::bench {
namespace {

namespace fs = std::filesystem;
const fs::path kKit = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";

const FormDefinition& kitForm() {
    static const FormDefinition form = FormDefinition::load(kKit, {RecognizerChoice::Convolutional, {}, false});
    return form;
}

// Kit page 1 extracted once, its images in memory.
const PageReading& extractedPage() {
    static const PageReading reading = [] {
        ReadOptions options;
        options.form = &kitForm();
        options.extraction = ExtractionMode::Adaptive;
        return readPage((kKit / "pages" / "filled-01.tif").string(), options);
    }();
    return reading;
}

int writtenBoxes(const PageReading& reading) {
    int written = 0;
    for (const BoxReading& box : reading.boxes) written += box.status == BoxStatus::Written;
    return written;
}

void BM_RecognizeKitPage(benchmark::State& state) {
    for (auto _ : state) {
        PageReading reading = extractedPage();
        recognizeBoxes(reading, kitForm().networks());
        benchmark::DoNotOptimize(reading.boxes.data());
    }
    state.counters["written"] = writtenBoxes(extractedPage());
}
BENCHMARK(BM_RecognizeKitPage)->Unit(benchmark::kMillisecond);

void BM_CalibrateKitPage(benchmark::State& state) {
    PageReading recognised = extractedPage();
    recognizeBoxes(recognised, kitForm().networks());
    for (auto _ : state) {
        PageReading reading = recognised;
        calibrateConfidence(reading, kitForm().networks());
        benchmark::DoNotOptimize(reading.boxes.data());
    }
    state.counters["written"] = writtenBoxes(recognised);
}
BENCHMARK(BM_CalibrateKitPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon::bench
