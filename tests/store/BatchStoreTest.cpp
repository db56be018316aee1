// The batch store, on SQLite and on a PostgreSQL server of the test's own: results brought in
// whole or not at all, the review's progress, a store of another schema refused with what to do.
#include <atomic>
#include <thread>

#include "ExportCommand.h"
#include "StoreCommands.h"
#include "StoreFixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::batchResults;

class BatchStoreTest : public test::StoreTest {};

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

// A batch of megabytes is read on several cores a slice at a time: it still comes in in its order,
// and a line that is not a record far into it is named by its own number.
TEST_P(BatchStoreTest, ABigBatchComesInInItsOrderAndItsBrokenLineIsNamed) {
    std::ifstream in(batchResults());
    const std::string three((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string batch;
    int lines = 0;
    while (batch.size() < (5u << 20)) {
        batch += three;
        lines += 3;
    }
    BatchStore store = open();
    std::string problem;
    EXPECT_EQ(store.importRecords(batch, "big.jsonl", problem), lines) << problem;
    EXPECT_EQ(store.records(), batch);

    std::string broken = batch + batch;
    const std::size_t lineStart = broken.rfind('\n', broken.size() - 2) + 1;  // the last line
    broken.insert(lineStart, "{ not json\n");
    EXPECT_FALSE(store.importRecords(broken, "broken.jsonl", problem));
    EXPECT_NE(problem.find("broken.jsonl, line " + std::to_string(2 * lines) + ": not valid JSON"), std::string::npos) << problem;
    EXPECT_EQ(store.progress().pages, lines);
}

// Several runs read into one store at once, as a batch read in parallel does: every page comes in,
// each numbered once.
TEST_P(BatchStoreTest, ImportsAtOnceNumberEveryPageOnce) {
    open();  // the schema made before the runs begin
    std::vector<std::thread> runs;
    std::atomic<int> refused = 0;
    for (int run = 0; run < 4; ++run)
        runs.emplace_back([&] {
            BatchStore store = open();
            for (int i = 0; i < 10; ++i) {
                std::string problem;
                if (!store.importResults(batchResults(), problem)) ++refused;
            }
        });
    for (std::thread& run : runs) run.join();
    EXPECT_EQ(refused, 0);
    long long pages = 0, highest = 0;
    raw() << "SELECT COUNT(DISTINCT id), MAX(id) FROM pages", soci::into(pages), soci::into(highest);
    EXPECT_EQ(pages, 120);
    EXPECT_EQ(highest, 120);
}

// A store the first schema made, pages in it, is brought to this one as it opens, its pages then
// reviewed as any; a store of a later schema is refused with what to do.
TEST_P(BatchStoreTest, AnEarlierStoreIsBroughtUpToDateALaterOneRefusedWithWhatToDo) {
    std::ifstream in(batchResults());
    std::string record;
    std::getline(in, record);
    {
        soci::session first = raw();
        first << "CREATE TABLE quillon_schema (version INTEGER NOT NULL)";
        first << "CREATE TABLE pages (id BIGINT PRIMARY KEY, file TEXT NOT NULL, page_of_file INTEGER NOT NULL, record TEXT NOT NULL, "
                 "failed INTEGER NOT NULL, to_review INTEGER NOT NULL, state TEXT NOT NULL)";
        first << "INSERT INTO quillon_schema (version) VALUES (1)";
        first << "INSERT INTO pages VALUES (1, 'filled-01.tif', 1, :record, 0, 2, 'open')", soci::use(record);
    }
    {
        BatchStore store = open();
        std::optional<PageClaim> claim = store.claimNextPage("station", std::chrono::seconds(30));
        ASSERT_TRUE(claim) << store.lastProblem();
        EXPECT_EQ(claim->record, record);
        std::string problem;
        EXPECT_EQ(store.savePage("station", *claim, {record, true, {{"Name", "SOFIA WONG"}}}, problem), SaveOutcome::Saved) << problem;
        EXPECT_EQ(store.reviewsByStation().at(0).corrections, 1);
    }
    int version = 0;
    raw() << "SELECT version FROM quillon_schema", soci::into(version);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(open().progress().done, 1) << "opened again, as it now is";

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
    options.pagesAStoreTransaction = 1;  // each page in as it is read
    std::ostringstream records, errors;
    ASSERT_EQ(cli::runRead({test::kitPage(1).string(), test::kitPage(2).string()}, options, records, errors), 0) << errors.str();
    EXPECT_EQ(open().records(), records.str());
    std::ofstream(dir_.path() / "read.jsonl") << records.str();

    cli::ExportOptions exporting;
    std::ostringstream refused;
    EXPECT_NE(cli::runExportFromStore(address_.connection, exporting, refused, errors), 0) << "its uncertain fields are not verified";
    EXPECT_NE(errors.str().find("are not verified yet; verify them, or export with --allow-unverified"), std::string::npos) << errors.str();
    EXPECT_EQ(refused.str(), "");
    exporting.allowUnverified = true;
    exporting.format = cli::OutputFormat::Csv;
    std::ostringstream fromStore, fromFile;
    ASSERT_EQ(cli::runExportFromStore(address_.connection, exporting, fromStore, errors), 0) << errors.str();
    ASSERT_EQ(cli::runExport(dir_.path() / "read.jsonl", exporting, fromFile, errors), 0) << errors.str();
    EXPECT_EQ(fromStore.str(), fromFile.str());
}

// A station that stops answering (it crashed) holds its page only until its lease runs out; then
// another takes it up with what the first had saved, and the first one's late save is refused
// rather than written over the second's.
TEST_P(BatchStoreTest, AStationsLeaseRunsOutAndItsPageIsTakenUpWithWhatItSaved) {
    BatchStore first = open(), second = open();
    std::string problem;
    ASSERT_TRUE(first.importResults(batchResults(), problem)) << problem;  // pages 1 and 2 to review
    std::optional<PageClaim> done = first.claimNextPage("first", std::chrono::seconds(30));
    ASSERT_TRUE(done);
    ASSERT_EQ(first.savePage("first", *done, {done->record, true, {}}, problem), SaveOutcome::Saved) << problem;
    // Page 2, held by the first station for a moment only, a field of it saved.
    std::optional<PageClaim> held = first.claimNextPage("first", std::chrono::milliseconds(300));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->page, 2);
    const std::string partly = held->record + " ";
    ASSERT_EQ(first.savePage("first", *held, {partly, false, {{"Name", "SOFIA WONG"}}}, problem), SaveOutcome::Saved) << problem;
    EXPECT_EQ(held->version, 1);
    EXPECT_FALSE(second.claimNextPage("second", std::chrono::seconds(30))) << "no page is left that nobody holds";
    EXPECT_EQ(second.progress().held, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::optional<PageClaim> takenUp = second.claimNextPage("second", std::chrono::seconds(30));
    ASSERT_TRUE(takenUp);
    EXPECT_EQ(takenUp->page, 2);
    EXPECT_EQ(takenUp->record, partly) << "the field saved before the lease ran out";
    EXPECT_FALSE(first.renewClaim("first", 2, std::chrono::seconds(30)));
    EXPECT_TRUE(first.lastProblem().empty()) << "not held is not a fault: " << first.lastProblem();
    EXPECT_FALSE(first.heldPage("first", 2));
    EXPECT_EQ(first.savePage("first", *held, {held->record, true, {{"Address", "LATE"}}}, problem), SaveOutcome::TakenElsewhere);
    EXPECT_NE(problem.find("was changed or taken up by another station"), std::string::npos) << problem;
    ASSERT_EQ(second.savePage("second", *takenUp, {takenUp->record, true, {}}, problem), SaveOutcome::Saved) << problem;
    EXPECT_EQ(second.progress().done, 2);
    std::vector<std::string> corrections;
    soci::session check = raw();
    soci::rowset<std::string> texts = (check.prepare << "SELECT text FROM corrections WHERE page_id = 2 ORDER BY at");
    for (const std::string& text : texts) corrections.push_back(text);
    EXPECT_EQ(corrections, std::vector<std::string>{"SOFIA WONG"});
}

// Two windows of one station each hold pages of their own: neither can save or let go the other's.
TEST_P(BatchStoreTest, TwoOpeningsOfOneStationHoldTheirOwnPages) {
    BatchStore one = open(), other = open();
    std::string problem;
    ASSERT_TRUE(one.importResults(batchResults(), problem)) << problem;
    std::optional<PageClaim> mine = one.claimNextPage("clerk", std::chrono::seconds(30));
    std::optional<PageClaim> theirs = other.claimNextPage("clerk", std::chrono::seconds(30));
    ASSERT_TRUE(mine && theirs);
    EXPECT_NE(mine->page, theirs->page);
    other.releaseClaim("clerk", mine->page);
    EXPECT_FALSE(other.renewClaim("clerk", mine->page, std::chrono::seconds(30)));
    PageClaim borrowed = *mine;
    EXPECT_EQ(other.savePage("clerk", borrowed, {mine->record, true, {}}, problem), SaveOutcome::TakenElsewhere);
    EXPECT_TRUE(one.renewClaim("clerk", mine->page, std::chrono::seconds(30)));
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchStoreTest, ::testing::Values(StoreAddress::Kind::Sqlite, StoreAddress::Kind::Postgresql),
                         test::backendName);

// The server going away mid-batch: a station is told, nothing half-saved, the program goes on,
// and once the server is back the save goes through.
TEST(BatchStoreServer, AServerGoneAwayIsSaidNotThrownAndTheSaveGoesThroughOnceItIsBack) {
    test::PostgresServer going;
    ASSERT_TRUE(going.running()) << going.problem();
    std::string problem;
    std::optional<BatchStore> store = BatchStore::open({StoreAddress::Kind::Postgresql, going.freshDatabase("going")}, problem);
    ASSERT_TRUE(store) << problem;
    ASSERT_TRUE(store->importResults(batchResults(), problem)) << problem;
    std::optional<PageClaim> claim = store->claimNextPage("station", std::chrono::seconds(30));
    ASSERT_TRUE(claim);
    going.stop();
    EXPECT_EQ(store->savePage("station", *claim, {claim->record, true, {{"Name", "SOFIA WONG"}}}, problem), SaveOutcome::Failed);
    EXPECT_NE(problem.find("the store did not take page 1"), std::string::npos) << problem;
    EXPECT_EQ(claim->version, 0);
    EXPECT_FALSE(store->renewClaim("station", claim->page, std::chrono::seconds(30)));
    EXPECT_NE(store->lastProblem().find("could not be renewed"), std::string::npos) << store->lastProblem();
    EXPECT_FALSE(store->claimNextPage("station", std::chrono::seconds(30)));
    EXPECT_NE(store->lastProblem().find("no page could be claimed"), std::string::npos) << store->lastProblem();
    store->progress();
    EXPECT_NE(store->lastProblem().find("progress could not be read"), std::string::npos) << store->lastProblem();
    EXPECT_FALSE(store->reconnect());

    ASSERT_TRUE(going.start()) << going.problem();
    ASSERT_TRUE(store->reconnect()) << store->lastProblem();
    EXPECT_EQ(store->savePage("station", *claim, {claim->record, true, {{"Name", "SOFIA WONG"}}}, problem), SaveOutcome::Saved) << problem;
    EXPECT_EQ(store->progress().done, 1);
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
