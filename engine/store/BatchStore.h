#pragma once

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
};

// A batch's records in a database, for several stations to verify at once: each page's record as
// read (its fields and boxes, whole), and its review state. The schema is made and checked by the
// store itself; a store of another schema version is refused with what to do. No SQL is ever built
// from outside text: every value is bound.
class BatchStore {
public:
    static constexpr int kSchemaVersion = 1;

    // Opens the store, making its schema in an empty one; nothing, with `problem`, when it cannot
    // be opened or holds another schema.
    static std::optional<BatchStore> open(const StoreAddress& address, std::string& problem);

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

private:
    struct Connection;
    explicit BatchStore(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

}  // namespace quillon
