// The batch store, on SQLite and on a PostgreSQL server of the test's own: results brought in
// whole or not at all, the review's progress, a store of another schema refused with what to do.
#include <gtest/gtest.h>

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "ExportCommand.h"
#include "PostgresServer.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "StoreCommands.h"
#include "TempDir.h"
#include "store/BatchStore.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Kit pages 1 and 2 and a page that is not there, read at the 0.9 level, as results.
const fs::path& batchResults() {
    static test::TempDir dir;
    static const fs::path results = [] {
        const fs::path file = dir.path() / "batch.jsonl";
        cli::ReadCommandOptions options;
        options.dataDir = test::kKit;
        options.minConfidence = 0.9f;
        options.quiet = true;
        std::ofstream out(file);
        std::ostringstream errors;
        cli::runRead({test::kitPage(1).string(), test::kitPage(2).string(), (dir.path() / "gone.tif").string()}, options, out, errors);
        return file;
    }();
    return results;
}

test::PostgresServer& server() {
    static test::PostgresServer running;
    return running;
}

class BatchStoreTest : public ::testing::TestWithParam<StoreAddress::Kind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreAddress::Kind::Sqlite) {
            address_ = {StoreAddress::Kind::Sqlite, (dir_.path() / "batch.sqlite").string()};
            return;
        }
        ASSERT_TRUE(server().running()) << server().problem();
        static int database = 0;
        std::string name = "batch";
        name += std::to_string(++database);
        address_ = {StoreAddress::Kind::Postgresql, server().freshDatabase(name)};
    }
    BatchStore open() {
        std::string problem;
        std::optional<BatchStore> store = BatchStore::open(address_, problem);
        EXPECT_TRUE(store) << problem;
        return std::move(*store);
    }
    soci::session raw() const {
        return GetParam() == StoreAddress::Kind::Sqlite ? soci::session(soci::sqlite3, "db=" + address_.connection)
                                                        : soci::session(soci::postgresql, address_.connection);
    }

    test::TempDir dir_;
    StoreAddress address_;
};

TEST_P(BatchStoreTest, ResultsComeInWholeAfterThePagesItHolds) {
    {
        BatchStore store = open();
        std::string problem;
        EXPECT_EQ(store.importResults(batchResults(), problem), 3) << problem;
        const StoreProgress progress = store.progress();
        EXPECT_EQ(progress.pages, 3);
        EXPECT_EQ(progress.failed, 1);
        EXPECT_GE(progress.toReview, 1) << "kit page 1's Name waits for review at 0.9";
    }
    // Opened again, the store is the one made; a second batch goes after the first.
    BatchStore again = open();
    std::string problem;
    EXPECT_EQ(again.importResults(batchResults(), problem), 3) << problem;
    EXPECT_EQ(again.progress().pages, 6);
    long long last = 0;
    raw() << "SELECT MAX(id) FROM pages", soci::into(last);
    EXPECT_EQ(last, 6);

    // Results with a broken line at the end: not a page of them comes in.
    std::ifstream good(batchResults());
    std::ofstream(dir_.path() / "broken.jsonl") << good.rdbuf() << "{ not json\n";
    EXPECT_FALSE(again.importResults(dir_.path() / "broken.jsonl", problem));
    EXPECT_NE(problem.find("line 4: not valid JSON"), std::string::npos) << problem;
    EXPECT_EQ(again.progress().pages, 6);
}

TEST_P(BatchStoreTest, AStoreOfAnotherSchemaIsRefusedWithWhatToDo) {
    open();
    raw() << "UPDATE quillon_schema SET version = 99";
    std::string problem;
    EXPECT_FALSE(BatchStore::open(address_, problem));
    EXPECT_NE(problem.find("holds a batch store of schema 99; this program keeps schema 2: use the quillon that made it, or a new store"),
              std::string::npos)
        << problem;
}

// Pages read into the store as they are written, and the batch exported from it, are the records
// and the export of the results file read beside it.
TEST_P(BatchStoreTest, ReadIntoTheStoreAndExportedFromItAsFromTheResultsFile) {
    cli::ReadCommandOptions options;
    options.dataDir = test::kKit;
    options.minConfidence = 0.9f;
    options.quiet = true;
    options.store = address_.connection;
    std::ostringstream records, errors;
    ASSERT_EQ(cli::runRead({test::kitPage(1).string(), test::kitPage(2).string()}, options, records, errors), 0) << errors.str();
    EXPECT_EQ(open().records(), records.str());
    std::ofstream(dir_.path() / "read.jsonl") << records.str();

    cli::ExportOptions exporting;
    exporting.allowUnverified = true;
    exporting.format = cli::OutputFormat::Csv;
    std::ostringstream fromStore, fromFile;
    ASSERT_EQ(cli::runExportFromStore(address_.connection, exporting, fromStore, errors), 0) << errors.str();
    ASSERT_EQ(cli::runExport(dir_.path() / "read.jsonl", exporting, fromFile, errors), 0) << errors.str();
    EXPECT_EQ(fromStore.str(), fromFile.str());
}

// Eight stations share a batch of 200 pages to review: each page is reviewed exactly once, by
// one station, and every review is saved.
TEST_P(BatchStoreTest, EightStationsReviewEveryPageOnceBetweenThem) {
    {
        BatchStore store = open();
        std::string problem;
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(store.importResults(batchResults(), problem)) << problem;  // 2 a batch to review
        ASSERT_EQ(store.progress().toReview, 200);
    }
    std::atomic<int> saved = 0, refused = 0;
    std::vector<std::thread> stations;
    for (int s = 0; s < 8; ++s)
        stations.emplace_back([&, s] {
            BatchStore store = open();
            const std::string station = "station-" + std::to_string(s);
            while (const std::optional<PageClaim> claim = store.claimNextPage(station, std::chrono::seconds(30))) {
                std::string problem;
                (store.savePage(station, *claim, {claim->record, true, {{"Pin", "613307"}}}, problem) ? saved : refused)++;
            }
        });
    for (std::thread& station : stations) station.join();
    EXPECT_EQ(saved, 200);
    EXPECT_EQ(refused, 0);
    BatchStore store = open();
    const StoreProgress progress = store.progress();
    EXPECT_EQ(progress.done, 200);
    EXPECT_EQ(progress.toReview, 0);
    long long reviews = 0, pagesReviewedTwice = 0, corrections = 0;
    raw() << "SELECT COUNT(*) FROM reviews", soci::into(reviews);
    raw() << "SELECT COUNT(*) FROM (SELECT page_id FROM reviews GROUP BY page_id HAVING COUNT(*) > 1) AS twice",
        soci::into(pagesReviewedTwice);
    raw() << "SELECT COUNT(*) FROM corrections", soci::into(corrections);
    EXPECT_EQ(reviews, 200);
    EXPECT_EQ(pagesReviewedTwice, 0);
    EXPECT_EQ(corrections, 200);
    long long byStations = 0;
    for (const StationReviews& station : store.reviewsByStation()) byStations += station.pages;
    EXPECT_EQ(byStations, 200);
}

// A station that stops answering (it crashed) holds its page only until its lease runs out; then
// another takes it up, and the first one's late save is refused rather than written over the
// second's. What a station saved before stays saved.
TEST_P(BatchStoreTest, AStationsLeaseRunsOutAndItsPageIsTakenUp) {
    BatchStore first = open(), second = open();
    std::string problem;
    ASSERT_TRUE(first.importResults(batchResults(), problem)) << problem;  // pages 1 and 2 to review
    const std::optional<PageClaim> kept = first.claimNextPage("first", std::chrono::seconds(30));
    ASSERT_TRUE(kept);
    ASSERT_TRUE(first.savePage("first", *kept, {kept->record, true, {}}, problem)) << problem;
    // Page 2, held by the first station for a moment only.
    const std::optional<PageClaim> held = first.claimNextPage("first", std::chrono::milliseconds(300));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->page, 2);
    EXPECT_FALSE(second.claimNextPage("second", std::chrono::seconds(30))) << "no page is left that nobody holds";
    EXPECT_EQ(second.progress().held, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::optional<PageClaim> takenUp = second.claimNextPage("second", std::chrono::seconds(30));
    ASSERT_TRUE(takenUp);
    EXPECT_EQ(takenUp->page, 2);
    EXPECT_FALSE(first.renewClaim("first", 2, std::chrono::seconds(30)));
    EXPECT_FALSE(first.savePage("first", *held, {held->record, true, {{"Name", "LATE"}}}, problem));
    EXPECT_NE(problem.find("was changed or taken by another station"), std::string::npos) << problem;
    ASSERT_TRUE(second.savePage("second", *takenUp, {takenUp->record, true, {{"Name", "SOFIA WONG"}}}, problem)) << problem;
    const StoreProgress progress = second.progress();
    EXPECT_EQ(progress.done, 2) << "the first station's page 1 stayed saved";
    std::string text;
    raw() << "SELECT text FROM corrections WHERE page_id = 2", soci::into(text);
    EXPECT_EQ(text, "SOFIA WONG");
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchStoreTest, ::testing::Values(StoreAddress::Kind::Sqlite, StoreAddress::Kind::Postgresql),
                         [](const auto& info) { return info.param == StoreAddress::Kind::Sqlite ? "Sqlite" : "Postgresql"; });

// The server going away mid-batch: a station is told, nothing half-saved, and the program goes on.
TEST(BatchStoreServer, AServerGoneAwayIsSaidNotThrown) {
    test::PostgresServer going;
    ASSERT_TRUE(going.running()) << going.problem();
    std::string problem;
    std::optional<BatchStore> store = BatchStore::open({StoreAddress::Kind::Postgresql, going.freshDatabase("going")}, problem);
    ASSERT_TRUE(store) << problem;
    ASSERT_TRUE(store->importResults(batchResults(), problem)) << problem;
    const std::optional<PageClaim> claim = store->claimNextPage("station", std::chrono::seconds(30));
    ASSERT_TRUE(claim);
    going.stop();
    EXPECT_FALSE(store->savePage("station", *claim, {claim->record, true, {{"Name", "SOFIA WONG"}}}, problem));
    EXPECT_NE(problem.find("the store did not take page 1"), std::string::npos) << problem;
    EXPECT_FALSE(store->renewClaim("station", claim->page, std::chrono::seconds(30)));
    EXPECT_FALSE(store->claimNextPage("station", std::chrono::seconds(30)));
    EXPECT_NE(store->lastProblem().find("no page could be claimed"), std::string::npos) << store->lastProblem();
    store->progress();
    EXPECT_NE(store->lastProblem().find("progress could not be read"), std::string::npos) << store->lastProblem();
}

TEST(StoreAddress, AUrlNeverCarriesAPassword) {
    const struct {
        const char* given;
        bool taken;
        StoreAddress::Kind kind;
    } cases[] = {
        {"batch.sqlite", true, StoreAddress::Kind::Sqlite},
        {"postgresql://db.office/forms", true, StoreAddress::Kind::Postgresql},
        {"postgres://clerk@db.office/forms", true, StoreAddress::Kind::Postgresql},
        {"postgresql://clerk:secret@db.office/forms", false, StoreAddress::Kind::Postgresql},
        {"postgresql://db.office/forms?password=secret", false, StoreAddress::Kind::Postgresql},
    };
    for (const auto& c : cases) {
        std::string problem;
        const std::optional<StoreAddress> address = storeAddressOf(c.given, problem);
        EXPECT_EQ(address.has_value(), c.taken) << c.given;
        if (address) {
            EXPECT_EQ(address->kind, c.kind) << c.given;
        } else {
            EXPECT_NE(problem.find("PGPASSWORD"), std::string::npos) << problem;
        }
    }
}

TEST(StoreCommands, ImportAndStatusSayWhatTheStoreHolds) {
    test::TempDir dir;
    const std::string store = (dir.path() / "batch.sqlite").string();
    std::ostringstream out, errors;
    ASSERT_EQ(cli::runImport(batchResults(), store, out, errors), 0) << errors.str();
    EXPECT_EQ(out.str(), "3 pages added; the store holds 3\n");
    out.str({});
    ASSERT_EQ(cli::runStatus(store, out, errors), 0) << errors.str();
    EXPECT_NE(out.str().find("3 pages, 1 not read; "), std::string::npos) << out.str();
}

}  // namespace
}  // namespace quillon
