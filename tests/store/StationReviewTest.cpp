// Stations sharing a batch's review through the store, driven headless as the window drives them:
// many at once, one killed mid-page, a page changed elsewhere, the server going away.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "ExportCommand.h"
#include "StoreCommands.h"
#include "StoreFixture.h"
#include "station/StationReview.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::batchResults;
using namespace std::chrono_literals;

// The reviewer of these tests: X over the least confident box of each Name it is sent to, every
// field accepted as it then stands.
void reviewOneField(StationReview& station) {
    VerificationSession& session = station.session();
    if (!session.onTick() && session.field().name == "Name") session.type("X");
    const std::string refused = station.acceptField(true);
    ASSERT_TRUE(refused.empty()) << refused;
}

// The text of field `name` of page `page` (from 0) as the store holds it, and whether it is
// verified.
std::pair<std::string, bool> storedField(BatchStore& store, std::size_t page, const std::string& name) {
    std::string problem;
    const std::optional<ResultsFile> results = ResultsFile::fromText(store.records(), "store", {}, problem);
    EXPECT_TRUE(results) << problem;
    if (results)
        for (const ReviewField& field : results->fields())
            if (field.page == page && field.name == name) return {field.text(), field.verified};
    return {"(no such field)", false};
}

// Page 1 of the batch alone: SOFJA WOIG, its Name and Address to review.
fs::path firstPageAlone(const fs::path& dir) {
    std::ifstream in(batchResults());
    std::string line;
    std::getline(in, line);
    const fs::path file = dir / "first.jsonl";
    std::ofstream(file) << line << "\n";
    return file;
}

StationReview::Settings stationNamed(const std::string& name, std::chrono::milliseconds lease = 30s) {
    StationReview::Settings settings;
    settings.station = name;
    settings.lease = lease;
    return settings;
}

// Every page that needs review reviewed by the stations, each accepting fields until none holds a
// page; the fields each accepted.
std::vector<int> reviewWith(const std::vector<StationReview*>& stations) {
    std::vector<int> accepted(stations.size(), 0);
    std::vector<std::thread> running;
    for (std::size_t s = 0; s < stations.size(); ++s)
        running.emplace_back([&, s] {
            while (stations[s]->holdsPage() && accepted[s] < 10'000) {
                reviewOneField(*stations[s]);
                ++accepted[s];
            }
        });
    for (std::thread& station : running) station.join();
    return accepted;
}

class StationReviewTest : public test::StoreTest {};

// Eight stations review a batch of 200 pages at once: each page exactly once, every correction
// kept, and the batch the store then holds is the one a single station leaves of the same work.
TEST_P(StationReviewTest, EightStationsReviewEveryPageOnceAndLeaveWhatOneStationWould) {
    const StoreAddress alone = freshAddress("alone");
    for (const StoreAddress& address : {address_, alone}) {
        BatchStore store = open(address);
        std::string problem;
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(store.importResults(batchResults(), problem)) << problem;  // 2 a batch to review
        ASSERT_EQ(store.progress().toReview, 200);
    }
    std::vector<std::unique_ptr<StationReview>> eight;
    for (int s = 0; s < 8; ++s) eight.push_back(std::make_unique<StationReview>(open(), stationNamed("station-" + std::to_string(s))));
    std::vector<StationReview*> stations;
    for (const auto& station : eight) stations.push_back(station.get());
    const std::vector<int> accepted = reviewWith(stations);
    int fields = 0;
    for (std::size_t s = 0; s < stations.size(); ++s) {
        fields += accepted[s];
        EXPECT_GT(accepted[s], 0) << "station " << s << " took no page";
        EXPECT_EQ(stations[s]->notice(), "") << "station " << s;
    }
    EXPECT_EQ(fields, 300) << "page 1 of each batch has Name and Address to review, page 2 its Address";

    StationReview single(open(alone), stationNamed("single"));
    EXPECT_EQ(reviewWith({&single})[0], 300);

    BatchStore shared = open(), one = open(alone);
    EXPECT_EQ(shared.progress().done, 200);
    EXPECT_EQ(shared.progress().toReview, 0);
    EXPECT_EQ(shared.records(), one.records());
    soci::session check = raw();
    long long reviews = 0, pagesReviewedTwice = 0, corrections = 0;
    check << "SELECT COUNT(*) FROM reviews", soci::into(reviews);
    check << "SELECT COUNT(*) FROM (SELECT page_id FROM reviews GROUP BY page_id HAVING COUNT(*) > 1) AS twice",
        soci::into(pagesReviewedTwice);
    check << "SELECT COUNT(*) FROM corrections WHERE field = 'Name' AND text = 'SOFJA WXIG'", soci::into(corrections);
    EXPECT_EQ(reviews, 200);
    EXPECT_EQ(pagesReviewedTwice, 0);
    EXPECT_EQ(corrections, 100) << "each page 1's Name";
    long long byStations = 0;
    for (const StationReviews& station : shared.reviewsByStation()) byStations += station.pages;
    EXPECT_EQ(byStations, 200);

    test::TempDir out;
    cli::ExportOptions exporting;
    std::ostringstream sharedExport, singleExport, errors;
    ASSERT_EQ(cli::runExportFromStore(address_.connection, exporting, sharedExport, errors), 0) << errors.str();
    ASSERT_EQ(cli::runExportFromStore(alone.connection, exporting, singleExport, errors), 0) << errors.str();
    EXPECT_EQ(sharedExport.str(), singleExport.str());
    EXPECT_NE(sharedExport.str().find("SOFJA WXIG"), std::string::npos);
}

// A station killed mid-page, its Name accepted and its Address not: once its lease has run out,
// another station takes the page up with the Name as the first one left it, and reviews the rest.
TEST_P(StationReviewTest, AStationKilledMidPageLosesNothingItAccepted) {
    {
        BatchStore store = open();
        std::string problem;
        ASSERT_TRUE(store.importResults(firstPageAlone(dir_.path()), problem)) << problem;
    }
    int accepted[2];
    ASSERT_EQ(::pipe(accepted), 0);
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {  // the station that will be killed: its own process and connection
        ::close(accepted[0]);
        std::string problem;
        std::optional<BatchStore> store = BatchStore::open(address_, problem);
        if (!store) ::_exit(1);
        StationReview station(std::move(*store), stationNamed("killed", 500ms));
        if (!station.holdsPage() || station.session().field().name != "Name") ::_exit(2);
        station.session().type("X");
        if (!station.acceptField(true).empty() || station.unsavedFields() != 0) ::_exit(3);
        const char saved = 's';
        if (::write(accepted[1], &saved, 1) != 1) ::_exit(4);
        ::pause();
        ::_exit(5);
    }
    ::close(accepted[1]);
    char said = 0;
    ASSERT_EQ(::read(accepted[0], &said, 1), 1) << "the station's process ended before it accepted the Name";
    ::close(accepted[0]);
    ::kill(killed, SIGKILL);
    int status = 0;
    ::waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    StationReview next(open(), stationNamed("next"));
    EXPECT_FALSE(next.holdsPage()) << "the killed station's lease holds the page a moment yet";
    EXPECT_EQ(next.heldByOthers(), 1);
    std::this_thread::sleep_for(600ms);
    next.keepAlive();
    ASSERT_TRUE(next.holdsPage());
    EXPECT_TRUE(next.session().results().fields().at(0).verified);
    EXPECT_EQ(next.session().results().fields().at(0).text(), "SOFJA WXIG");
    EXPECT_EQ(next.session().field().name, "Address") << "the field the killed station had not accepted";
    reviewOneField(next);
    EXPECT_FALSE(next.holdsPage());
    BatchStore store = open();
    EXPECT_EQ(store.progress().done, 1);
    EXPECT_EQ(storedField(store, 0, "Name"), std::make_pair(std::string("SOFJA WXIG"), true));
    EXPECT_TRUE(storedField(store, 0, "Address").second);
    std::ostringstream printed, errors;
    ASSERT_EQ(cli::runStatus(address_.connection, printed, errors), 0) << errors.str();
    EXPECT_NE(printed.str().find("  killed: 0 pages reviewed, 1 field corrected\n  next: 1 page reviewed, 0 fields corrected\n"),
              std::string::npos)
        << printed.str();
}

// A page changed in the store since a station showed it is never written over: still held, it is
// shown again as the store holds it; taken up by another station, it is left to that one.
TEST_P(StationReviewTest, APageChangedElsewhereIsShownAgainOrLeftNeverWrittenOver) {
    {
        BatchStore store = open();
        std::string problem;
        ASSERT_TRUE(store.importResults(batchResults(), problem)) << problem;  // pages 1 and 2 to review
    }
    StationReview first(open(), stationNamed("first", 300ms));
    ASSERT_TRUE(first.holdsPage());
    ASSERT_EQ(first.page(), 1);
    raw() << "UPDATE pages SET version = version + 1 WHERE id = 1";  // as a save whose answer was lost
    reviewOneField(first);
    EXPECT_NE(first.notice().find("Page 1 changed in the store since it was shown: it is shown again as the store holds it, and the 1 "
                                  "field accepted is to be accepted again"),
              std::string::npos)
        << first.notice();
    EXPECT_EQ(first.page(), 1);
    EXPECT_EQ(first.session().field().name, "Name");
    EXPECT_FALSE(first.session().field().verified);

    std::this_thread::sleep_for(400ms);  // the first station's lease runs out
    StationReview second(open(), stationNamed("second"));
    ASSERT_EQ(second.page(), 1);
    second.session().type("Z");
    ASSERT_TRUE(second.acceptField(true).empty());
    first.session().type("Y");
    ASSERT_TRUE(first.acceptField(true).empty());
    EXPECT_NE(first.notice().find("Page 1 was taken up by another station after this one's hold on it ran out: what was saved of it "
                                  "stays saved, and the 1 field accepted is left to that station. Going on with the next page"),
              std::string::npos)
        << first.notice();
    EXPECT_EQ(first.page(), 2);
    BatchStore store = open();
    EXPECT_EQ(storedField(store, 0, "Name").first, "SOFJA WZIG");
}

INSTANTIATE_TEST_SUITE_P(Backends, StationReviewTest, ::testing::Values(StoreAddress::Kind::Sqlite, StoreAddress::Kind::Postgresql),
                         test::backendName);

// The server going away mid-page: the station says so, keeps what is accepted, goes on, and saves
// it all once the server is back.
TEST(StationServer, WhatIsAcceptedWhileTheServerIsAwayIsSavedOnceItIsBack) {
    test::PostgresServer going;
    ASSERT_TRUE(going.running()) << going.problem();
    const std::string address = going.freshDatabase("away");
    std::string problem;
    std::optional<BatchStore> store = BatchStore::open(address, problem);
    ASSERT_TRUE(store) << problem;
    ASSERT_TRUE(store->importResults(batchResults(), problem)) << problem;
    StationReview station(std::move(*store), stationNamed("station"));
    ASSERT_EQ(station.page(), 1);

    going.stop();
    reviewOneField(station);
    EXPECT_NE(station.notice().find("The store did not take page 1 ("), std::string::npos) << station.notice();
    EXPECT_NE(station.notice().find("the 1 field accepted is kept here and saved as soon as it answers"), std::string::npos)
        << station.notice();
    EXPECT_EQ(station.unsavedFields(), 1);
    EXPECT_EQ(station.session().field().name, "Address") << "the reviewer goes on";
    station.keepAlive();
    EXPECT_EQ(station.unsavedFields(), 1);

    ASSERT_TRUE(going.start()) << going.problem();
    station.keepAlive();
    EXPECT_EQ(station.notice(), "The store answers again: every field kept here is saved");
    EXPECT_EQ(station.unsavedFields(), 0);
    reviewOneField(station);  // the Address: page 1 is done
    EXPECT_EQ(station.page(), 2);
    EXPECT_EQ(station.notice(), "") << "said once";

    // Away again with nothing waiting: the renewal says so, and so does the next one that goes through.
    going.stop();
    station.keepAlive();
    EXPECT_NE(station.notice().find("page 2 is held for this station until its lease runs out"), std::string::npos) << station.notice();
    ASSERT_TRUE(going.start()) << going.problem();
    station.keepAlive();
    EXPECT_EQ(station.notice(), "The store answers again: every field kept here is saved");
    EXPECT_EQ(station.page(), 2);
    std::optional<BatchStore> check = BatchStore::open(address, problem);
    ASSERT_TRUE(check) << problem;
    EXPECT_EQ(storedField(*check, 0, "Name"), std::make_pair(std::string("SOFJA WXIG"), true));
    EXPECT_EQ(check->progress().done, 1);
    EXPECT_EQ(check->progress().held, 1) << "page 2, held on";
}

}  // namespace
}  // namespace quillon
