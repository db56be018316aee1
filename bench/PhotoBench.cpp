// A phone's 12-megapixel photo of a kit page lying on a table: the JPEG decoded through our page
// source, beside the photo stage that finds the sheet, puts it square and flattens its light, and
// a scanned page that goes through the stage's check and is left as it is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/core/utility.hpp>

#include "extraction/ReferenceGeometry.h"
#include "scan/PageSource.h"
#include "scan/PhotoPage.h"

namespace quillon::bench {
namespace {

namespace fs = std::filesystem;
const fs::path kKit = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";

// The kit page laid on a dark table in perspective and turned, with the light falling off across
// it, saved as a phone saves it (JPEG quality 85, 72 dpi), by ImageMagick once a run.
std::string photoFile() {
    static std::string made;
    if (!made.empty()) return made;
    const fs::path folder = fs::temp_directory_path() / "quillon-bench-photo";
    fs::create_directories(folder);
    const std::string in = (kKit / "pages" / "filled-01.tif").string(), out = (folder / "photo.jpg").string();
    const std::string command = "convert '" + in +
                                "' -background 'gray(70)' -virtual-pixel background -define distort:viewport=3024x4032+0+0 "
                                "+distort Perspective '0,0 330,260 2480,0 2790,330 2480,3508 2640,3800 0,3508 250,3700' "
                                "\\( -size 3024x4032 gradient:'gray(100%)-gray(70%)' \\) -compose multiply -composite "
                                "-quality 85 -density 72 -units PixelsPerInch '" +
                                out + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return made = out;
}

std::optional<ScannedPage> decoded(const std::string& file, std::string& problem) {
    const auto source = openPageSource(file, problem);
    return source ? source->readPage(0, problem) : std::nullopt;
}

void BM_DecodePhotoJpeg(benchmark::State& state) {
    const std::string file = photoFile();
    for (auto _ : state) {
        std::string problem;
        const auto page = decoded(file, problem);
        if (!page)
            state.SkipWithError(problem.c_str());
        else
            benchmark::DoNotOptimize(page->rows->data());
    }
}
BENCHMARK(BM_DecodePhotoJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photo stage alone, on one core: each round starts from the photo as decoded.
void BM_PhotoStage(benchmark::State& state) {
    std::string problem;
    const std::optional<ScannedPage> photo = decoded(state.range(0) ? photoFile() : (kKit / "pages" / "filled-01.tif").string(), problem);
    if (!photo) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.SetLabel(state.range(0) ? "12-megapixel photo" : "scanned page, left as it is");
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    for (auto _ : state) {
        ScannedPage page = *photo;  // shares the decoded rows: the stage replaces them, never writes them
        const PhotoPreparation prepared = preparePhoto(page, kForm0420.page);
        if (prepared.outcome == PhotoPreparation::Outcome::NoPage) state.SkipWithError(prepared.problem.c_str());
        benchmark::DoNotOptimize(page.rows->data());
    }
    cv::setNumThreads(threads);
}
BENCHMARK(BM_PhotoStage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillon::bench
