// The verification window on a results file of 1,000 pages: opening it, and moving between fields
// on one page and to the next page, beside parsing the same file as bare JSON Lines. Accepting a
// field (which saves all 1,000 records, flushed to the disk) is timed too.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ReadCommand.h"
#include "gui/BoxRowWidget.h"
#include "gui/VerifyWindow.h"
#include "platform/HeadlessPlatform.h"

namespace quillon::bench {
namespace {

namespace fs = std::filesystem;
const fs::path kKit = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";
constexpr int kPages = 1000;

QApplication& application() {
    static int argc = 1;
    static char name[] = "quillon_verify_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// The five kit pages of a black ball-point read once with their images kept, their records
// repeated to 1,000 pages (so that the next page is always another page file); the file's path.
const fs::path& thousandPageResults() {
    static const fs::path results = [] {
        const fs::path folder = fs::temp_directory_path() / ("quillon-verify-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder / "images");
        static const struct RemovedAtExit {
            fs::path folder;
            ~RemovedAtExit() {
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            }
        } removed{folder};
        cli::ReadCommandOptions options;
        options.dataDir = kKit;
        options.minConfidence = 0.9f;
        options.keepImages = folder / "images";
        options.quiet = true;
        std::vector<std::string> pages;
        for (int number = 1; number <= 5; ++number)
            pages.push_back((kKit / "pages" / ("filled-0" + std::to_string(number) + ".tif")).string());
        std::ostringstream read, errors;
        if (cli::runRead(pages, options, read, errors) != 0) throw std::runtime_error(errors.str());
        std::vector<std::string> records;
        std::istringstream lines(read.str());
        for (std::string line; std::getline(lines, line);) records.push_back(line);
        std::ofstream out(folder / "batch.jsonl");
        for (int page = 0; page < kPages; ++page) out << records[static_cast<std::size_t>(page) % records.size()] << "\n";
        return folder / "batch.jsonl";
    }();
    return results;
}

void removeReviewedCopy() {
    std::error_code ignored;
    fs::remove(verifiedResultsFile(thousandPageResults()), ignored);
}

void press(VerifyWindow& window, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_I ? "I" : QString());
    QApplication::sendEvent(window.boxRow(), &event);
}

// The window on the 1,000 pages from their start (no reviewed copy yet), shown; nothing when the
// results cannot be opened.
std::unique_ptr<VerifyWindow> freshWindow(Platform& platform) {
    application();
    removeReviewedCopy();
    std::unique_ptr<VerifyWindow> window = VerifyWindow::open(thousandPageResults(), kKit, platform);
    if (window) window->show();
    return window;
}

void BM_ParseResultsAsJsonLines(benchmark::State& state) {
    const fs::path& results = thousandPageResults();
    for (auto _ : state) {
        std::ifstream in(results);
        std::size_t records = 0;
        for (std::string line; std::getline(in, line);) records += nlohmann::ordered_json::parse(line).size() > 0 ? 1 : 0;
        benchmark::DoNotOptimize(records);
    }
}

void BM_VerifyWindowOpen(benchmark::State& state) {
    application();
    const fs::path& results = thousandPageResults();
    HeadlessPlatform platform;
    removeReviewedCopy();
    for (auto _ : state) {
        std::unique_ptr<VerifyWindow> window = VerifyWindow::open(results, kKit, platform);
        if (!window) {
            state.SkipWithError("the results cannot be opened");
            break;
        }
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.get());
    }
}

// Each move shows the field: its strip of the page, its box images and characters.
void BM_VerifyWindowMove(benchmark::State& state) {
    HeadlessPlatform platform;
    const std::unique_ptr<VerifyWindow> window = freshWindow(platform);
    if (!window) return state.SkipWithError("the results cannot be opened");
    const bool byPage = state.range(0) == 1;
    bool down = true;
    for (auto _ : state) {
        if (byPage)
            press(*window, Qt::Key_PageDown);
        else
            press(*window, down ? Qt::Key_Down : Qt::Key_Up);  // Name and Address of one page
        down = !down;
        QApplication::processEvents();
    }
}

void BM_VerifyWindowAcceptField(benchmark::State& state) {
    HeadlessPlatform platform;
    const std::unique_ptr<VerifyWindow> window = freshWindow(platform);
    if (!window) return state.SkipWithError("the results cannot be opened");
    for (auto _ : state) {
        press(*window, Qt::Key_I);
        press(*window, Qt::Key_Return);
        QApplication::processEvents();
    }
    removeReviewedCopy();
}

BENCHMARK(BM_ParseResultsAsJsonLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyWindowMove)->ArgName("byPage")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyWindowAcceptField)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillon::bench
