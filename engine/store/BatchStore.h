#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// Where a batch store lies: an SQLite file (the default), or a PostgreSQL server named by a URL.
// A URL never carries a password: libpq takes it from PGPASSWORD or the password file.
struct StoreAddress {
    enum class Kind { Sqlite, Postgresql } kind = Kind::Sqlite;
    std::string connection;  // the file, or the URL as libpq reads it
};
// The address `given` names (a postgresql:// or postgres:// URL, else a file); nothing, with
// `problem`, for a URL that holds a password.
std::optional<StoreAddress> storeAddressOf(const std::string& given, std::string& problem);

// How far a batch's review has come.
struct StoreProgress {
    long long pages = 0;     // in the store
    long long failed = 0;    // not read: nothing to review
    long long toReview = 0;  // with a field that needs review, not reviewed yet
    long long fieldsToReview = 0;
    long long done = 0;  // reviewed by a station
    long long held = 0;  // being reviewed now: a station holds them
};

// A page a station holds for review: its record as the store has it, and its version then.
struct PageClaim {
    long long page = 0;
    std::string record;
    long long version = 0;
};

// What a station leaves of a page: its record as reviewed, whether it is done, and each field the
// reviewer corrected with its text.
struct ReviewedPage {
    std::string record;
    bool done = true;
    std::vector<std::pair<std::string, std::string>> corrections;
};

struct StationReviews {
    std::string station;
    long long pages = 0;
};

// A batch's records in a database, for several stations to verify at once: each page's record as
// read (its fields and boxes, whole), and its review state. The schema is made and checked by the
// store itself; a store of another schema version is refused with what to do. No SQL is ever built
// from outside text: every value is bound.
class BatchStore {
public:
    static constexpr int kSchemaVersion = 2;  // 2: stations hold pages under a lease; reviews and corrections kept

    // Opens the store, making its schema in an empty one; nothing, with `problem`, when it cannot
    // be opened or holds another schema.
    static std::optional<BatchStore> open(const StoreAddress& address, std::string& problem);
    // The same of a store as the command line names it (storeAddressOf).
    static std::optional<BatchStore> open(const std::string& given, std::string& problem);

    BatchStore(BatchStore&&) noexcept;
    BatchStore& operator=(BatchStore&&) noexcept;
    ~BatchStore();

    // Adds each record of a results file (quillon read's JSON Lines, or its reviewed copy) as a
    // page after those the store holds, in one transaction: all of them, or none with `problem`.
    // The number added.
    std::optional<long long> importResults(const std::filesystem::path& results, std::string& problem);
    // The same of records held in memory (quillon read's, as it writes them), `name` standing for
    // their file in problems.
    std::optional<long long> importRecords(const std::string& lines, const std::string& name, std::string& problem);
    // Every page's record, in the order the pages came, as JSON Lines.
    std::string records();
    StoreProgress progress();

    // Stations sharing the review. The next page that needs review and that no station holds (or
    // whose holder's lease ran out: a station that crashed), held by `station` for `lease`; nothing
    // when none is left. Two stations never hold one page.
    std::optional<PageClaim> claimNextPage(const std::string& station, std::chrono::milliseconds lease);
    // Holds the page for another `lease`; false when the station no longer holds it.
    bool renewClaim(const std::string& station, long long page, std::chrono::milliseconds lease);
    // Saves the page as reviewed, with who reviewed it and each correction, and lets it go: in one
    // transaction, and only while the station holds the page as claimed; false, with `problem` and
    // nothing saved, when the page changed or was taken by another station since.
    bool savePage(const std::string& station, const PageClaim& claim, const ReviewedPage& reviewed, std::string& problem);
    // Lets a page go unsaved, for another station to take.
    void releaseClaim(const std::string& station, long long page);
    // The pages each station reviewed.
    std::vector<StationReviews> reviewsByStation();

    // What the store last could not do (the server gone away, say), as the reviewer is told it;
    // empty while everything was done. A call that failed returned nothing, false or what it had.
    const std::string& lastProblem() const { return problem_; }

private:
    struct Connection;
    explicit BatchStore(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
    std::string problem_;
};

}  // namespace quillon
