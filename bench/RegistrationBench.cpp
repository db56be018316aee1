// Registering a page, side by side in one run on the sample form's committed A4 page at 300 dpi:
// by the registration mark (its search, as every classic reading does) and on the form's print
// (features matched on the reduced page, a transform fitted, refined at every box corner), one
// core each.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "extraction/Threshold.h"
#include "form/FormDefinition.h"
#include "reading/PageReader.h"
#include "registration/PrintRegistration.h"

namespace quillon::bench {
namespace {

namespace fs = std::filesystem;
const fs::path kForm = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";

const FormDefinition& sampleForm() {
    static const FormDefinition form = FormDefinition::load(kForm);
    return form;
}

SharedRows samplePage(benchmark::State& state) {
    std::string problem;
    const std::optional<ScannedPage> page = openScannedPage((kForm / "pages" / "filled-01.tif").string(), 0, problem, kForm0420);
    if (!page) state.SkipWithError(problem.c_str());
    return page ? page->rows : nullptr;
}

void BM_RegisterByMark(benchmark::State& state) {
    const SharedRows page = samplePage(state);
    if (!page) return;
    const std::int32_t threshold = readingPageThreshold(*page);
    for (auto _ : state) {
        const RegistrationMark mark = locateMark({page->rows(), page->height(), page->width(), threshold}, {});
        benchmark::DoNotOptimize(PageTransform::ofMark(mark, sampleForm().geometry()));
    }
}
BENCHMARK(BM_RegisterByMark)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegisterOnPrint(benchmark::State& state) {
    const SharedRows page = samplePage(state);
    const ReferencePrint* print = sampleForm().referencePrint();
    if (!page || !print) return state.SkipWithError("the sample form's reference page cannot be read");
    int found = 0;
    for (auto _ : state) found = registerOnPrint(*print, *page).anchorsFound;
    state.counters["anchors"] = found;
}
BENCHMARK(BM_RegisterOnPrint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The refinement alone, from the mark's transform.
void BM_RefineOnPrint(benchmark::State& state) {
    const SharedRows page = samplePage(state);
    const ReferencePrint* print = sampleForm().referencePrint();
    if (!page || !print) return state.SkipWithError("the sample form's reference page cannot be read");
    const RegistrationMark mark = locateMark({page->rows(), page->height(), page->width(), readingPageThreshold(*page)}, {});
    const PageTransform byMark = PageTransform::ofMark(mark, sampleForm().geometry());
    for (auto _ : state) benchmark::DoNotOptimize(refineOnPrint(*print, *page, byMark));
}
BENCHMARK(BM_RefineOnPrint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillon::bench
