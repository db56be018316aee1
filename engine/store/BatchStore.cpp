/*
 * Keeps a batch's pages, reviews and corrections in SQLite or PostgreSQL through SOCI. open()
 * creates the tables or migrates them, importRecords() numbers and adds pages, and claimNextPage()
 * hands them out one by one under a holder and a lease. savePage() then writes a page only while
 * its holder and version are still those of the claim, which is how stations sharing a store keep
 * from overwriting each other. SOCI's exceptions end here: opening, importing and saving report
 * through `problem`, the other calls through problem_, which each of them clears on entry, so it
 * has to be read before the next one.
 */
#include "store/BatchStore.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "records/ResultsFile.h"
#include "records/ResultsSlices.h"
#include "store/PageRows.h"

namespace quillon {

namespace {

// Who reviewed each page, when; and each field a reviewer corrected, as it was left.
constexpr const char* kReviewsTable = "CREATE TABLE reviews (page_id BIGINT NOT NULL, station TEXT NOT NULL, at BIGINT NOT NULL)";
// Used both for a new store and by the step from schema 1, so that the two end with the same
// table; a change here changes that step too.
constexpr const char* kCorrectionsTable =
    "CREATE TABLE corrections (page_id BIGINT NOT NULL, field TEXT NOT NULL, text TEXT NOT NULL, station TEXT NOT NULL, at BIGINT NOT "
    "NULL)";

// The schema, one statement a line, as both databases take it.
constexpr const char* kSchema[] = {
    "CREATE TABLE quillon_schema (version INTEGER NOT NULL)",
    // A page's record as read, whole; `to_review` its fields that need review at the level it
    // was read with; `state` open until reviewed; a station's claim and its lease come with the
    // stations.
    "CREATE TABLE pages (id BIGINT PRIMARY KEY, file TEXT NOT NULL, page_of_file INTEGER NOT NULL, record TEXT NOT NULL, "
    "failed INTEGER NOT NULL, to_review INTEGER NOT NULL, state TEXT NOT NULL, holder TEXT, lease_until BIGINT NOT NULL DEFAULT 0, "
    "version BIGINT NOT NULL DEFAULT 0)",
    kReviewsTable,
    kCorrectionsTable,
};

// How a store of an earlier schema is brought to the next one, in one transaction a step.
struct SchemaStep {
    // The version the step starts from; it leads to from + 1.
    int from;
    std::vector<const char*> statements;
};
// Kept in rising order of `from`, because open() walks the list once: a store at 1 becomes 2 and
// can then match a later step from 2. A step out of order would be passed over.
const SchemaStep kSchemaSteps[] = {
    // 1 to 2: stations hold pages under a lease; reviews and corrections kept.
    {1,
     {"ALTER TABLE pages ADD COLUMN holder TEXT", "ALTER TABLE pages ADD COLUMN lease_until BIGINT NOT NULL DEFAULT 0",
      "ALTER TABLE pages ADD COLUMN version BIGINT NOT NULL DEFAULT 0", kReviewsTable, kCorrectionsTable}},
};

// Wall-clock time, since a lease written by one machine is compared with the clock of another. The
// stations' clocks have to agree well within a lease: one running 120 seconds ahead would see a
// fresh lease of 120,000 ms as about to run out.
long long millisecondsNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool tableExists(soci::session& sql, StoreAddress::Kind kind, const std::string& table) {
    int count = 0;
    if (kind == StoreAddress::Kind::Sqlite)
        sql << "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :name", soci::use(table), soci::into(count);
    else
        sql << "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = :name", soci::use(table), soci::into(count);
    return count > 0;
}

// Sixteen hex digits no other opening of a store is likely to draw.
std::string holderToken() {
    std::random_device random;
    // Each draw gives 32 bits; the first fills the upper half and the second the lower.
    const std::uint64_t drawn = (std::uint64_t{random()} << 32) ^ random();
    // Sixteen digits and the terminating zero; the format pads with zeros, so the length does not
    // vary.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(drawn));
    return text;
}

}  // namespace

// Defined here so that SOCI's headers are needed only by this source.
struct BatchStore::Connection {
    soci::session sql;
    StoreAddress::Kind kind = StoreAddress::Kind::Sqlite;
    // Drawn once for each opening and kept through reconnect(), so that claims outlast a lost
    // connection. A station opened afresh under the same name is another holder: it cannot save
    // pages claimed before, and those not let go wait for their lease to run out.
    std::string token = holderToken();
};

std::optional<StoreAddress> storeAddressOf(const std::string& given, std::string& problem) {
    const bool url = given.rfind("postgresql://", 0) == 0 || given.rfind("postgres://", 0) == 0;
    if (!url) return StoreAddress{StoreAddress::Kind::Sqlite, given};
    // user:password@ between the scheme and the host, or a password= parameter.
    const std::size_t hostStart = given.find("://") + 3;
    // An '@' counts only before the first slash after the scheme, so that one in a database name
    // or parameter is not taken for the end of the user info. A user name alone is accepted; a
    // colon after it marks a password.
    const std::size_t at = given.find('@', hostStart), slash = given.find('/', hostStart);
    const std::string userInfo =
        at != std::string::npos && (slash == std::string::npos || at < slash) ? given.substr(hostStart, at - hostStart) : "";
    if (userInfo.find(':') != std::string::npos || given.find("password=") != std::string::npos) {
        problem =
            "a store's URL never holds a password, which would stand in the shell's history and the process list: give it in "
            "PGPASSWORD or the password file (~/.pgpass) instead";
        return std::nullopt;
    }
    return StoreAddress{StoreAddress::Kind::Postgresql, given};
}

BatchStore::BatchStore(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
// The moves and the destructor are defaulted here, where Connection is complete, because
// unique_ptr needs the whole type to delete it.
BatchStore::BatchStore(BatchStore&&) noexcept = default;
BatchStore& BatchStore::operator=(BatchStore&&) noexcept = default;
BatchStore::~BatchStore() = default;

std::optional<BatchStore> BatchStore::open(const StoreAddress& address, std::string& problem) {
    auto connection = std::make_unique<Connection>();
    connection->kind = address.kind;
    // Names a SQLite file in messages, but for PostgreSQL leaves the connection string out of
    // them.
    const std::string where = address.kind == StoreAddress::Kind::Sqlite ? address.connection : "the PostgreSQL server";
    try {
        if (address.kind == StoreAddress::Kind::Sqlite)
            connection->sql.open(soci::sqlite3, "db=" + address.connection + " timeout=10");
        else
            connection->sql.open(soci::postgresql, address.connection);
        soci::session& sql = connection->sql;
        // A store without the version table is taken as new. Tables and version are made in one
        // transaction, which goes back if a statement throws, so that no half-made schema is left
        // to be opened later.
        if (!tableExists(sql, address.kind, "quillon_schema")) {
            soci::transaction made(sql);
            for (const char* statement : kSchema) sql << statement;
            sql << "INSERT INTO quillon_schema (version) VALUES (:version)", soci::use(kSchemaVersion);
            made.commit();
        }
        int version = 0;
        sql << "SELECT version FROM quillon_schema", soci::into(version);
        for (const SchemaStep& step : kSchemaSteps) {
            if (version != step.from) continue;
            soci::transaction migrating(sql);
            // Taken first, so that of two programs opening the store at once one migrates it.
            const int from = step.from, to = step.from + 1;
            soci::statement claim =
                (sql.prepare << "UPDATE quillon_schema SET version = :to WHERE version = :from", soci::use(to), soci::use(from));
            claim.execute(true);
            // The program that changed the version row runs the statements. One that came at the
            // same moment finds the version already moved, changes no row and rolls back.
            if (claim.get_affected_rows() == 1) {
                for (const char* statement : step.statements) sql << statement;
                migrating.commit();
            } else {
                migrating.rollback();
            }
            // Read again whichever program migrated, so that the next step and the check below see
            // what the store now holds.
            sql << "SELECT version FROM quillon_schema", soci::into(version);
        }
        // Reached by a store newer than this program, or by an older one that no step starts from.
        if (version != kSchemaVersion) {
            problem = where + " holds a batch store of schema " + std::to_string(version) + "; this program keeps schema " +
                      std::to_string(kSchemaVersion) + ": use the quillon that made it, or a new store";
            return std::nullopt;
        }
    } catch (const std::exception& e) {
        problem = where + " cannot be opened as a batch store: " + e.what();
        return std::nullopt;
    }
    return BatchStore(std::move(connection));
}

std::optional<BatchStore> BatchStore::open(const std::string& given, std::string& problem) {
    const std::optional<StoreAddress> address = storeAddressOf(given, problem);
    return address ? open(*address, problem) : std::nullopt;
}

std::optional<long long> BatchStore::importResults(const std::filesystem::path& file, std::string& problem) {
    const std::optional<std::string> text = resultsText(file, problem);
    return text ? importRecords(*text, file.string(), problem) : std::nullopt;
}

// Adds all the records or none, and returns how many pages were added. Ids go on from the highest
// in the store, in the order of the text.
std::optional<long long> BatchStore::importRecords(const std::string& text, const std::string& name, std::string& problem) {
    std::optional<std::vector<ResultsFile>> slices = resultsInSlices(text, name, problem);
    if (!slices) return std::nullopt;
    soci::session& sql = connection_->sql;
    long long added = 0;
    try {
        soci::transaction adding(sql);
        // The schema's one row, taken first, lets one import at a time number its pages: several
        // runs of quillon read may fill one store.
        sql << "UPDATE quillon_schema SET version = version";
        long long next = 0;
        soci::indicator none = soci::i_ok;
        sql << "SELECT MAX(id) FROM pages", soci::into(next, none);
        // MAX over an empty table is null, not 0. With no pages the first id is 1; with a highest
        // id of 40 it is 41.
        if (none == soci::i_null) next = 0;
        PageRows rows(sql);
        for (ResultsFile& results : *slices) {
            // Each record as the text holds it, line by line, beside what the results say of it.
            const std::string lines = results.jsonLines();
            std::size_t start = 0;
            for (const ReviewPage& page : results.pages()) {
                // Relies on jsonLines() giving one line for each page, in the order of pages().
                // With lines of 100 and 80 characters, the first ends at 100, the second starts at
                // 101 and ends at 181, so that neither record takes in its newline.
                const std::size_t end = lines.find('\n', start);
                PageRow& row = rows.next();
                row.record.assign(lines, start, end - start);
                start = end + 1;
                // Starts the sum of fields below the page's own confidence limit and ticks in
                // doubt: 3 fields and 1 tick give 4. A page left at 0 is not handed out by
                // claimNextPage().
                row.toReview = 0;
                for (std::size_t f = page.firstField; f < page.firstField + page.fieldCount; ++f)
                    row.toReview += results.fields()[f].needsReview(page.minConfidence) ? 1 : 0;
                for (const ReviewTick& tick : page.ticks) row.toReview += tick.needsReview() ? 1 : 0;
                row.id = ++next;
                row.file = page.file;
                row.pageOfFile = page.pageOfFile;
                // Stored as 0 or 1 so that progress() can count failed pages with a SUM.
                row.failed = page.error.empty() ? 0 : 1;
                ++added;
            }
        }
        rows.finish();
        adding.commit();
    } catch (const std::exception& e) {
        problem = "the store did not take the records: " + std::string(e.what());
        return std::nullopt;
    }
    return added;
}

// Returns nothing both when no page is free and when the store fails; problem_ is set only in the
// second case.
std::optional<PageClaim> BatchStore::claimNextPage(const std::string& station, std::chrono::milliseconds lease) {
    problem_.clear();
    soci::session& sql = connection_->sql;
    // One reading of the clock serves both the test for old leases and the new one. Taken at
    // 1,000,000 with a lease of 120,000, a page is held until 1,120,000 and free to others from
    // 1,120,001.
    const long long now = millisecondsNow(), until = now + lease.count();
    // One statement, so that two stations never take one page: PostgreSQL passes over the rows
    // another station is taking at that moment, SQLite writes one statement at a time.
    const std::string skipTaken = connection_->kind == StoreAddress::Kind::Postgresql ? " FOR UPDATE SKIP LOCKED" : "";
    // A named variable because soci::use binds by reference, and the value has to live until the
    // statement has run.
    const std::string holding = holder(station);
    PageClaim claim;
    soci::indicator found = soci::i_null;
    try {
        soci::transaction claiming(sql);
        // Takes the lowest id first, among pages nobody holds or whose lease has run out. The
        // version stays as it was: a station that lost its page this way is stopped in savePage()
        // by the holder.
        sql << "UPDATE pages SET holder = :station, lease_until = :until WHERE id = (SELECT id FROM pages WHERE state = 'open' AND "
               "to_review > 0 AND (holder IS NULL OR lease_until < :now) ORDER BY id LIMIT 1" +
                   skipTaken + ") RETURNING id, record, version",
            soci::use(holding), soci::use(until), soci::use(now), soci::into(claim.page, found), soci::into(claim.record),
            soci::into(claim.version);
        claiming.commit();
    } catch (const std::exception& e) {
        problem_ = std::string("no page could be claimed: ") + e.what();
        return std::nullopt;
    }
    // With no page to take, RETURNING gives no row and the claim was not filled.
    if (found != soci::i_ok || !sql.got_data()) return std::nullopt;
    return claim;
}

// Looks at the holder, not at the time: a lease that has run out can still be renewed if no other
// station has taken the page. False with problem_ empty means the page is no longer this holder's;
// with problem_ set, the store failed and the claim may still stand.
bool BatchStore::renewClaim(const std::string& station, long long page, std::chrono::milliseconds lease) {
    problem_.clear();
    const long long until = millisecondsNow() + lease.count();
    try {
        const std::string holding = holder(station);
        soci::statement renew = (connection_->sql.prepare << "UPDATE pages SET lease_until = :until WHERE id = :id AND holder = :holder",
                                 soci::use(until), soci::use(page), soci::use(holding));
        renew.execute(true);
        return renew.get_affected_rows() == 1;
    } catch (const std::exception& e) {
        problem_ = "the claim on page " + std::to_string(page) + " could not be renewed: " + e.what();
        return false;
    }
}

// Updates `claim` only after the commit, so that after a failure the same call can be made again
// with the same claim.
SaveOutcome BatchStore::savePage(const std::string& station, PageClaim& claim, const ReviewedPage& reviewed, std::string& problem) {
    soci::session& sql = connection_->sql;
    const long long now = millisecondsNow();
    const std::string holding = holder(station);
    try {
        soci::transaction saving(sql);
        // Saved only as claimed: the same version, still held by this station. A page done is let
        // go; one in progress stays held.
        const std::string state = reviewed.done ? "done" : "open";
        // The null indicator writes NULL as the new holder of a finished page, whatever `holding`
        // contains; the same string is bound again, without it, for the WHERE clause.
        soci::indicator letGo = reviewed.done ? soci::i_null : soci::i_ok;
        soci::statement save = (sql.prepare << "UPDATE pages SET record = :record, state = :state, version = version + 1, holder = :kept "
                                               "WHERE id = :id AND version = :version AND holder = :holder",
                                soci::use(reviewed.record), soci::use(state), soci::use(holding, letGo), soci::use(claim.page),
                                soci::use(claim.version), soci::use(holding));
        save.execute(true);
        // With the claim at version 4, the row must still be at 4 and goes to 5. If another write
        // got there first, no row matches and neither record, review nor corrections are stored.
        if (save.get_affected_rows() != 1) {
            problem = "page " + std::to_string(claim.page) +
                      " was changed or taken up by another station since it was shown (this station's hold on it ran out)";
            return SaveOutcome::TakenElsewhere;  // the transaction goes back with nothing saved
        }
        // Saves of a page still in progress add no review, so that the reviews count finished
        // pages, while corrections are stored with every save that brings some.
        if (reviewed.done)
            sql << "INSERT INTO reviews (page_id, station, at) VALUES (:id, :station, :at)", soci::use(claim.page), soci::use(station),
                soci::use(now);
        for (const auto& [field, text] : reviewed.corrections)
            sql << "INSERT INTO corrections (page_id, field, text, station, at) VALUES (:id, :field, :text, :station, :at)",
                soci::use(claim.page), soci::use(field), soci::use(text), soci::use(station), soci::use(now);
        saving.commit();
    } catch (const std::exception& e) {
        problem = "the store did not take page " + std::to_string(claim.page) + ": " + e.what();
        return SaveOutcome::Failed;
    }
    // Follows the row's own version + 1; without it this station's next save would look like a
    // page changed elsewhere.
    ++claim.version;
    claim.record = reviewed.record;
    return SaveOutcome::Saved;
}

// Reads the record and version afresh, so that a station whose save was refused can go on from
// what the store holds. Finds the page only while it is open and this opening of the store is its
// holder.
std::optional<PageClaim> BatchStore::heldPage(const std::string& station, long long page) {
    problem_.clear();
    PageClaim claim;
    claim.page = page;
    const std::string holding = holder(station);
    try {
        connection_->sql << "SELECT record, version FROM pages WHERE id = :id AND holder = :holder AND state = 'open'", soci::use(page),
            soci::use(holding), soci::into(claim.record), soci::into(claim.version);
        if (!connection_->sql.got_data()) return std::nullopt;
    } catch (const std::exception& e) {
        problem_ = "page " + std::to_string(page) + " could not be read: " + e.what();
        return std::nullopt;
    }
    return claim;
}

// Releasing a page that another station has taken since matches no row and changes nothing. A
// failure only sets problem_, as the lease frees the page in time.
void BatchStore::releaseClaim(const std::string& station, long long page) {
    problem_.clear();
    const std::string holding = holder(station);
    try {
        connection_->sql << "UPDATE pages SET holder = NULL, lease_until = 0 WHERE id = :id AND holder = :holder", soci::use(page),
            soci::use(holding);
    } catch (const std::exception& e) {
        problem_ = "page " + std::to_string(page) + " could not be let go (its lease will run out): " + e.what();
    }
}

std::vector<StationReviews> BatchStore::reviewsByStation() {
    problem_.clear();
    soci::session& sql = connection_->sql;
    std::vector<StationReviews> stations;
    try {
        // UNION lists each name once and takes in a station that has corrected fields but finished
        // no page. These tables hold the plain station name, not the holder with its token, so
        // that all its openings count together.
        soci::rowset<std::string> names =
            (sql.prepare << "SELECT station FROM reviews UNION SELECT station FROM corrections ORDER BY station");
        for (const std::string& name : names) stations.push_back({name, 0, 0});
        for (StationReviews& station : stations) {
            sql << "SELECT COUNT(*) FROM reviews WHERE station = :station", soci::use(station.station), soci::into(station.pages);
            sql << "SELECT COUNT(*) FROM corrections WHERE station = :station", soci::use(station.station), soci::into(station.corrections);
        }
    } catch (const std::exception& e) {
        problem_ = std::string("the reviews could not be counted: ") + e.what();
    }
    return stations;
}

bool BatchStore::reconnect() {
    problem_.clear();
    try {
        connection_->sql.reconnect();
    } catch (const std::exception& e) {
        problem_ = std::string("the store cannot be reached: ") + e.what();
        return false;
    }
    return true;
}

// The station's name and this opening's token, such as "desk 2 #00000000000000ff". Claiming,
// renewing, saving and releasing all have to use this same form, or their WHERE clauses match no
// row.
std::string BatchStore::holder(const std::string& station) const { return station + " #" + connection_->token; }

// One record a line, in the order the pages were numbered. After a failure the text is empty
// rather than cut short, and problem_ tells that from a store without pages.
std::string BatchStore::records() {
    problem_.clear();
    std::string lines;
    try {
        soci::rowset<std::string> rows = (connection_->sql.prepare << "SELECT record FROM pages ORDER BY id");
        for (const std::string& record : rows) lines += record + "\n";
    } catch (const std::exception& e) {
        problem_ = std::string("the records could not be read: ") + e.what();
        return {};
    }
    return lines;
}

// The counts come from separate statements, so that they may differ slightly while stations work.
// After a failure some may still be unset, and the caller has to look at problem_ before using
// them.
StoreProgress BatchStore::progress() {
    problem_.clear();
    StoreProgress progress;
    try {
        soci::session& sql = connection_->sql;
        soci::indicator none = soci::i_ok;
        sql << "SELECT COUNT(*), COALESCE(SUM(failed), 0) FROM pages", soci::into(progress.pages), soci::into(progress.failed);
        // to_review keeps its count from the import: a page with 5 such fields counts as 5 until
        // it is done, even with 4 accepted, and then drops out. COALESCE gives 0 where SUM finds
        // no rows.
        sql << "SELECT COUNT(*), COALESCE(SUM(to_review), 0) FROM pages WHERE to_review > 0 AND state = 'open'",
            soci::into(progress.toReview), soci::into(progress.fieldsToReview, none);
        const long long now = millisecondsNow();
        sql << "SELECT COUNT(*) FROM pages WHERE state = 'done'", soci::into(progress.done);
        // The counterpart of the lease test in claimNextPage(): at lease_until equal to now a page
        // is still held, one millisecond later it is free.
        sql << "SELECT COUNT(*) FROM pages WHERE state = 'open' AND holder IS NOT NULL AND lease_until >= :now", soci::use(now),
            soci::into(progress.held);
    } catch (const std::exception& e) {
        problem_ = std::string("the batch's progress could not be read: ") + e.what();
    }
    return progress;
}

}  // namespace quillon
