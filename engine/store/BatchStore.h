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

// What a station leaves of a page: its record as reviewed, whether its review is done, and each
// field the reviewer corrected since the last save, with its text.
struct ReviewedPage {
    std::string record;
    bool done = true;
    std::vector<std::pair<std::string, std::string>> corrections;
};

enum class SaveOutcome {
    Saved,
    TakenElsewhere,  // the page changed, or another station holds it, since it was claimed: nothing saved
    Failed,          // the store could not be reached or did not take it: nothing saved, try again
};

struct StationReviews {
    std::string station;
    long long pages = 0;        // reviewed to the end
    long long corrections = 0;  // fields saved as the reviewer corrected them
};

// A batch's records in a database, for several stations to verify at once: each page's record as
// read (its fields and boxes, whole), and its review state. The schema is made and checked by the
// store itself, an earlier schema brought up to date; a later one is refused with what to do. No
// SQL is ever built from outside text: every value is bound.
class BatchStore {
public:
    static constexpr int kSchemaVersion = 2;  // 2: stations hold pages under a lease; reviews and corrections kept

    // Opens the store, making its schema in an empty one and bringing an earlier one to this
    // schema; nothing, with `problem`, when it cannot be opened or holds a later schema.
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
    // Saves the page's record with each correction and who made it, in one transaction, and only
    // while the station holds the page at the version claimed; the claim then takes the new
    // version. A page whose review is done is let go, with who reviewed it; else the station holds
    // it on. Anything but Saved comes with `problem`, and nothing saved.
    SaveOutcome savePage(const std::string& station, PageClaim& claim, const ReviewedPage& reviewed, std::string& problem);
    // The page as the store holds it now, while `station` holds it; nothing when it does not (its
    // lease ran out and another station took it up) or the store cannot say.
    std::optional<PageClaim> heldPage(const std::string& station, long long page);
    // Lets a page go unsaved, for another station to take.
    void releaseClaim(const std::string& station, long long page);
    // The pages each station reviewed and the fields it corrected, by the station's name.
    std::vector<StationReviews> reviewsByStation();
    // Connects again, after the server went away; false while it cannot be reached.
    bool reconnect();

    // What the store's last call could not do (the server gone away, say), as the reviewer is told
    // it; empty when it was done. A call that failed returned nothing, false or what it had.
    const std::string& lastProblem() const { return problem_; }

private:
    struct Connection;
    explicit BatchStore(std::unique_ptr<Connection> connection);
    // Who holds a page: the station, and this store's own token, so that two windows of one
    // station never take each other's pages for their own.
    std::string holder(const std::string& station) const;
    std::unique_ptr<Connection> connection_;
    std::string problem_;
};

}  // namespace quillon
