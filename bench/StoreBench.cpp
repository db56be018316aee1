// The batch store: claiming and saving a page, and importing a batch beside writing its records
// as JSON Lines, on SQLite and on a PostgreSQL server of the run's own.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "PostgresServer.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "reading/PageReader.h"
#include "records/PageRecord.h"
#include "store/BatchStore.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The records of kit pages 1 to 4, once.
const std::string& kitRecords() {
    static const std::string records = [] {
        cli::ReadCommandOptions options;
        options.dataDir = test::kKit;
        options.minConfidence = 0.9f;
        options.quiet = true;
        std::ostringstream out, errors;
        cli::runRead({test::kitPage(1).string(), test::kitPage(2).string(), test::kitPage(3).string(), test::kitPage(4).string()}, options,
                     out, errors);
        return out.str();
    }();
    return records;
}

// `pages` pages of records, the kit's again and again.
std::string batchOf(int pages) {
    std::vector<std::string> lines;
    std::istringstream in(kitRecords());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string batch;
    for (int i = 0; i < pages; ++i) batch += lines[static_cast<std::size_t>(i) % lines.size()] + "\n";
    return batch;
}

test::PostgresServer& server() {
    static test::PostgresServer running;
    return running;
}

StoreAddress addressFor(bool postgresql, const test::TempDir& dir, const std::string& name) {
    if (!postgresql) return {StoreAddress::Kind::Sqlite, (dir.path() / (name + ".sqlite")).string()};
    return {StoreAddress::Kind::Postgresql, server().freshDatabase(name)};
}

// A station's step: claiming the next page, saving a field of it with its correction, and saving
// the page done.
void BM_ClaimPageSaveFieldAndPage(benchmark::State& state) {
    const bool postgresql = state.range(0) == 1;
    if (postgresql && !server().running()) return state.SkipWithError(server().problem().c_str());
    test::TempDir dir;
    std::string problem;
    std::optional<BatchStore> store = BatchStore::open(addressFor(postgresql, dir, "claims"), problem);
    if (!store) return state.SkipWithError(problem.c_str());
    store->importRecords(batchOf(4000), "kit", problem);
    for (auto _ : state) {
        std::optional<PageClaim> claim = store->claimNextPage("bench", std::chrono::seconds(30));
        if (!claim) return state.SkipWithError("the batch ran out of pages to review");
        if (store->savePage("bench", *claim, {claim->record, false, {{"Pin", "613307"}}}, problem) != SaveOutcome::Saved ||
            store->savePage("bench", *claim, {claim->record, true, {}}, problem) != SaveOutcome::Saved)
            return state.SkipWithError(problem.c_str());
    }
    state.SetLabel(postgresql ? "PostgreSQL" : "SQLite");
}
BENCHMARK(BM_ClaimPageSaveFieldAndPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);

// A 10,000-page batch imported, beside writing the same records to a JSON Lines file.
void BM_ImportBatch(benchmark::State& state) {
    const bool postgresql = state.range(0) == 1;
    if (postgresql && !server().running()) return state.SkipWithError(server().problem().c_str());
    const std::string batch = batchOf(10000);
    test::TempDir dir;
    int run = 0;
    for (auto _ : state) {
        std::string problem;
        std::optional<BatchStore> store = BatchStore::open(addressFor(postgresql, dir, "import" + std::to_string(++run)), problem);
        if (!store || !store->importRecords(batch, "batch", problem)) return state.SkipWithError(problem.c_str());
    }
    state.SetLabel(postgresql ? "PostgreSQL" : "SQLite");
}
BENCHMARK(BM_ImportBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Kit pages 1 to 4 as read, once.
const std::vector<PageReading>& kitReadings() {
    static const std::vector<PageReading> readings = [] {
        static const FormDefinition form = FormDefinition::load(test::kKit, {RecognizerChoice::Convolutional, {}, false});
        ReadOptions options;
        options.form = &form;
        options.extraction = ExtractionMode::Adaptive;
        std::vector<PageReading> pages;
        for (int page = 1; page <= 4; ++page) pages.push_back(readPage(test::kitPage(page).string(), options));
        return pages;
    }();
    return readings;
}

// The same 10,000 pages written as JSON Lines from their readings, as quillon read writes them.
void BM_WriteBatchAsJsonLines(benchmark::State& state) {
    const std::vector<PageReading>& readings = kitReadings();
    RecordSettings settings;
    settings.minConfidence = 0.9f;
    test::TempDir dir;
    for (auto _ : state) {
        std::ofstream out(dir.path() / "batch.jsonl", std::ios::trunc);
        for (std::size_t page = 0; page < 10000; ++page) writeJsonLine(readings[page % readings.size()], settings, out);
        out.flush();
    }
}
BENCHMARK(BM_WriteBatchAsJsonLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quillon
