#include "store/BatchStore.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "common/WholeFile.h"
#include "records/ResultsFile.h"

namespace quillon {

namespace {

// A batch of a million pages would still fit.
constexpr std::uint64_t kLargestResults = 4ull << 30;

// The schema, one statement a line, as both databases take it.
constexpr const char* kSchema[] = {
    "CREATE TABLE quillon_schema (version INTEGER NOT NULL)",
    // A page's record as read, whole; `to_review` its fields that need review at the level it
    // was read with; `state` open until reviewed; a station's claim and its lease come with the
    // stations.
    "CREATE TABLE pages (id BIGINT PRIMARY KEY, file TEXT NOT NULL, page_of_file INTEGER NOT NULL, record TEXT NOT NULL, "
    "failed INTEGER NOT NULL, to_review INTEGER NOT NULL, state TEXT NOT NULL)",
};

bool tableExists(soci::session& sql, StoreAddress::Kind kind, const std::string& table) {
    int count = 0;
    if (kind == StoreAddress::Kind::Sqlite)
        sql << "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :name", soci::use(table), soci::into(count);
    else
        sql << "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = :name", soci::use(table), soci::into(count);
    return count > 0;
}

}  // namespace

struct BatchStore::Connection {
    soci::session sql;
};

std::optional<StoreAddress> storeAddressOf(const std::string& given, std::string& problem) {
    const bool url = given.rfind("postgresql://", 0) == 0 || given.rfind("postgres://", 0) == 0;
    if (!url) return StoreAddress{StoreAddress::Kind::Sqlite, given};
    // user:password@ between the scheme and the host, or a password= parameter.
    const std::size_t hostStart = given.find("://") + 3;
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
BatchStore::BatchStore(BatchStore&&) noexcept = default;
BatchStore& BatchStore::operator=(BatchStore&&) noexcept = default;
BatchStore::~BatchStore() = default;

std::optional<BatchStore> BatchStore::open(const StoreAddress& address, std::string& problem) {
    auto connection = std::make_unique<Connection>();
    const std::string where = address.kind == StoreAddress::Kind::Sqlite ? address.connection : "the PostgreSQL server";
    try {
        if (address.kind == StoreAddress::Kind::Sqlite)
            connection->sql.open(soci::sqlite3, "db=" + address.connection + " timeout=10");
        else
            connection->sql.open(soci::postgresql, address.connection);
        soci::session& sql = connection->sql;
        if (!tableExists(sql, address.kind, "quillon_schema")) {
            soci::transaction made(sql);
            for (const char* statement : kSchema) sql << statement;
            sql << "INSERT INTO quillon_schema (version) VALUES (:version)", soci::use(kSchemaVersion);
            made.commit();
        }
        int version = 0;
        sql << "SELECT version FROM quillon_schema", soci::into(version);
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

std::optional<long long> BatchStore::importResults(const std::filesystem::path& file, std::string& problem) {
    const std::optional<std::string> text = readWholeFile(file.string(), kLargestResults);
    if (!text) {
        problem =
            file.string() + " cannot be read: it is missing, not a regular file or over " + std::to_string(kLargestResults >> 30) + " GB";
        return std::nullopt;
    }
    return importRecords(*text, file.string(), problem);
}

std::optional<long long> BatchStore::importRecords(const std::string& text, const std::string& name, std::string& problem) {
    std::optional<ResultsFile> results = ResultsFile::fromText(text, name, {}, problem);
    if (!results) return std::nullopt;
    // Each record as the file holds it, line by line, beside what the results say of it.
    const std::string lines = results->jsonLines();
    soci::session& sql = connection_->sql;
    try {
        soci::transaction adding(sql);
        long long next = 0;
        soci::indicator none = soci::i_ok;
        sql << "SELECT MAX(id) FROM pages", soci::into(next, none);
        if (none == soci::i_null) next = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i < results->pages().size(); ++i) {
            const std::size_t end = lines.find('\n', start);
            const std::string record = lines.substr(start, end - start);
            start = end + 1;
            const ReviewPage& page = results->pages()[i];
            int toReview = 0;
            for (std::size_t f = page.firstField; f < page.firstField + page.fieldCount; ++f)
                toReview += results->fields()[f].needsReview(page.minConfidence) ? 1 : 0;
            for (const ReviewTick& tick : page.ticks) toReview += tick.needsReview() ? 1 : 0;
            const long long id = ++next;
            const int failed = page.error.empty() ? 0 : 1;
            const std::string state = "open";
            sql << "INSERT INTO pages (id, file, page_of_file, record, failed, to_review, state) "
                   "VALUES (:id, :file, :page, :record, :failed, :review, :state)",
                soci::use(id), soci::use(page.file), soci::use(page.pageOfFile), soci::use(record), soci::use(failed), soci::use(toReview),
                soci::use(state);
        }
        adding.commit();
    } catch (const std::exception& e) {
        problem = "the store did not take the records: " + std::string(e.what());
        return std::nullopt;
    }
    return static_cast<long long>(results->pages().size());
}

std::string BatchStore::records() {
    std::string lines;
    soci::rowset<std::string> rows = (connection_->sql.prepare << "SELECT record FROM pages ORDER BY id");
    for (const std::string& record : rows) lines += record + "\n";
    return lines;
}

StoreProgress BatchStore::progress() {
    StoreProgress progress;
    soci::session& sql = connection_->sql;
    soci::indicator none = soci::i_ok;
    sql << "SELECT COUNT(*), COALESCE(SUM(failed), 0) FROM pages", soci::into(progress.pages), soci::into(progress.failed);
    sql << "SELECT COUNT(*), COALESCE(SUM(to_review), 0) FROM pages WHERE to_review > 0 AND state = 'open'", soci::into(progress.toReview),
        soci::into(progress.fieldsToReview, none);
    return progress;
}

}  // namespace quillon
