// The marks of a page weighed against its characters, in the same run: the second sample form's
// yes/no tick and choice of five read on a filled page, beside its 102 character boxes found,
// cleaned and recognised; and one tick box beside one character box.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "extraction/AdaptiveCleanup.h"
#include "extraction/TickMarks.h"
#include "reading/PageReader.h"
#include "reading/TickFieldStage.h"

namespace quillon::bench {
namespace {

namespace fs = std::filesystem;
const fs::path kForm = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0733";

const FormDefinition& membershipForm() {
    static const FormDefinition form =
        FormDefinition::load(kForm, {RecognizerChoice::Convolutional, fs::path(QUILLON_SHIPPED_DATA_DIR) / "models", false});
    return form;
}

// The page prepared and registered once, as every round starts from it.
struct Registered {
    PreparedPage page;
    PageReading reading;
};

std::optional<Registered> registeredPage(benchmark::State& state) {
    std::string problem;
    const auto source = openPageSource((kForm / "pages" / "filled-01.tif").string(), problem);
    Registered registered;
    std::optional<PreparedPage> page = source ? preparePage(*source, 0, membershipForm(), true, registered.reading) : std::nullopt;
    if (!page || !registerPage(*page, membershipForm(), registered.reading)) {
        state.SkipWithError("the sample page cannot be registered");
        return std::nullopt;
    }
    registered.page = std::move(*page);
    registered.page.levels = measurePageLevels(*registered.page.rows);
    return registered;
}

void BM_ReadPageCharacters(benchmark::State& state) {
    std::optional<Registered> registered = registeredPage(state);
    if (!registered) return;
    std::size_t boxes = 0;
    for (auto _ : state) {
        PageReading reading = registered->reading;
        extractFields(registered->page, membershipForm(), ExtractionMode::Adaptive, nullptr, reading);
        recognizeBoxes(reading, membershipForm().networks());
        boxes = reading.boxes.size();
    }
    state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_ReadPageCharacters)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadPageMarks(benchmark::State& state) {
    std::optional<Registered> registered = registeredPage(state);
    if (!registered) return;
    std::size_t boxes = 0;
    for (auto _ : state) {
        PageReading reading = registered->reading;
        readTickFields(registered->page, membershipForm(), reading);
        boxes = 0;
        for (const TickFieldReading& field : reading.tickFields) boxes += field.boxes.size();
        benchmark::DoNotOptimize(reading.tickFields.data());
    }
    state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_ReadPageMarks)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One box where the mark put it: argument 0, the first Surname box cleaned and cut out; 1, the
// first option of Visits weighed.
void BM_OneBox(benchmark::State& state) {
    std::optional<Registered> registered = registeredPage(state);
    if (!registered) return;
    const FormDefinition& form = membershipForm();
    const bool tick = state.range(0) == 1;
    state.SetLabel(tick ? "tick box" : "character box");
    PageReading extracted = registered->reading;
    extractFields(registered->page, form, ExtractionMode::Adaptive, nullptr, extracted);
    const Rect reference =
        tick ? form.tickFields()[1].boxes[0].place : Rect{extracted.boxes.front().reference, extracted.boxes.front().referenceSize};
    const BoxPlace place = placeBox(*registered->reading.mark, reference, form.geometry());
    const float line = frameLineShare(form.geometry().frameLine, reference.size);
    for (auto _ : state) {
        if (tick)
            benchmark::DoNotOptimize(readTickBox(*registered->page.rows, place.corner, place.size, *registered->page.levels, line));
        else
            benchmark::DoNotOptimize(cleanBoxAdaptive(*registered->page.rows, place.corner, place.size, *registered->page.levels, line));
    }
}
BENCHMARK(BM_OneBox)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace quillon::bench
