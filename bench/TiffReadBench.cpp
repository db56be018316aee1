// Reading a whole page into memory: our reader against libtiff on the same file.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <memory>

#include "BenchPages.h"
#include "image/Tiff.h"

namespace quillon::bench {
namespace {

void BM_OurReader(benchmark::State& state) {
    const auto height = static_cast<std::int32_t>(state.range(0));
    const auto width = static_cast<std::int32_t>(state.range(1));
    const std::string path = libtiffPageFile(height, width);
    Tiff reader;
    reader.SetInputName(path);
    for (auto _ : state) {
        if (!reader.Read()) state.SkipWithError(reader.lastProblem().c_str());
        benchmark::DoNotOptimize(reader.GetRows()->data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{height} * width);
}

// libtiff's fastest plain path: every strip decoded straight into one buffer.
void BM_Libtiff(benchmark::State& state) {
    const auto height = static_cast<std::int32_t>(state.range(0));
    const auto width = static_cast<std::int32_t>(state.range(1));
    const std::string path = libtiffPageFile(height, width);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        const std::size_t size = std::size_t(height) * std::size_t(width);
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
        const tstrip_t strips = TIFFNumberOfStrips(tif);
        std::size_t at = 0;
        for (tstrip_t strip = 0; strip < strips; ++strip) {
            const tmsize_t got = TIFFReadEncodedStrip(tif, strip, pixels.get() + at, -1);
            if (got < 0) state.SkipWithError("libtiff failed");
            at += static_cast<std::size_t>(got);
        }
        TIFFClose(tif);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{height} * width);
}

// An A4 page at 300 dpi, and a very large page.
#define PAGE_SIZES Args({3508, 2480})->Args({16000, 12000})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OurReader)->PAGE_SIZES;
BENCHMARK(BM_Libtiff)->PAGE_SIZES;

}  // namespace
}  // namespace quillon::bench
