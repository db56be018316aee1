// Otsu's threshold of a whole page: ours against OpenCV's THRESH_OTSU on the same pixels.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "BenchPages.h"
#include "extraction/Threshold.h"

namespace quillon::bench {
namespace {

// Made on the first call and then shared by both benchmarks, so they weigh the same pixels;
// neither may write to it.
const RowArray& a4Page() {
    static const RowArray page = makeScannedPage(3508, 2480);
    return page;
}

void BM_SelectThreshold(benchmark::State& state) {
    const RowArray& page = a4Page();
    for (auto _ : state) benchmark::DoNotOptimize(selectThreshold(page.rows(), page.width(), page.height()));
    state.SetBytesProcessed(state.iterations() * std::int64_t{page.height()} * page.width());
}

void BM_OpenCvOtsu(benchmark::State& state) {
    // cv::Mat takes a non-const pointer to pixels it only borrows, hence the cast. The threshold
    // writes to binary alone, so the shared page stays as it was.
    RowArray& page = const_cast<RowArray&>(a4Page());
    const cv::Mat source(page.height(), page.width(), CV_8UC1, page.data());
    cv::Mat binary(page.height(), page.width(), CV_8UC1);
    // With THRESH_OTSU the 0 is ignored and the threshold found is returned; the time also covers
    // filling binary.
    for (auto _ : state) benchmark::DoNotOptimize(cv::threshold(source, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
    state.SetBytesProcessed(state.iterations() * std::int64_t{page.height()} * page.width());
}

BENCHMARK(BM_SelectThreshold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvOtsu)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon::bench
