// Extract Data on an A4 page of 66 boxes, classic and adaptive, beside reading that page, in the
// same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "FormFixture.h"
#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon::bench {
namespace {

// A4 at 300 dpi: Name (20 boxes), Address (two rows of 20), Pin (6); every fifth box empty.
test::FormFixture& a4Form() {
    static const std::unique_ptr<test::FormFixture> form = [] {
        auto fixture = std::make_unique<test::FormFixture>(3508, 2480);
        std::vector<test::FormFixture::Group> groups = {{"Name", {}}, {"Address", {}}, {"Pin", {}}};
        int n = 0;
        const auto row = [&](test::FormFixture::Group& group, int y, int boxes) {
            for (int i = 0; i < boxes; ++i, ++n) group.boxes.push_back({150 + 60 * i, y, n % 5 != 4});
        };
        row(groups[0], 400, 20);
        row(groups[1], 520, 20);
        row(groups[1], 640, 20);
        row(groups[2], 760, 6);
        fixture->defineBoxGroups(groups);
        fixture->savePage();
        return fixture;
    }();
    return *form;
}

void BM_ReadA4Page(benchmark::State& state) {
    Tiff reader;
    reader.SetInputName(a4Form().file("page.tif"));
    for (auto _ : state) {
        if (!reader.Read()) state.SkipWithError("cannot read the page");
        benchmark::DoNotOptimize(reader.GetRows()->data());
    }
}

// Argument 0: classic extraction; 1: adaptive.
void BM_ExtractDataA4(benchmark::State& state) {
    HeadlessPlatform platform;
    FieldImageCounts counts;
    CQuillonView view(platform, counts, a4Form().dir().path());
    view.useExtraction(state.range(0) == 1 ? ExtractionMode::Adaptive : ExtractionMode::Classic);
    state.SetLabel(state.range(0) == 1 ? "adaptive" : "classic");
    if (!view.loadPage(a4Form().file("page.tif"))) state.SkipWithError("cannot read the page");
    for (auto _ : state) {
        platform.clear();
        view.OnExtractData();
    }
    state.counters["fieldImages"] = static_cast<double>(view.savedFieldImages().size());
}

BENCHMARK(BM_ReadA4Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractDataA4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon::bench
