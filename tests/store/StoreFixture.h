#pragma once
// What the store tests share: a batch read from the kit, a PostgreSQL server of their own, and
// each test run once on SQLite and once on PostgreSQL.
#include <gtest/gtest.h>

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PostgresServer.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "store/BatchStore.h"

namespace quillon::test {

namespace fs = std::filesystem;

// Kit pages 1 and 2 and a page that is not there, read at the 0.9 level, as results.
inline const fs::path& batchResults() {
    static TempDir dir;
    static const fs::path results = [] {
        const fs::path file = dir.path() / "batch.jsonl";
        cli::ReadCommandOptions options;
        options.dataDir = kKit;
        options.minConfidence = 0.9f;
        options.quiet = true;
        std::ofstream out(file);
        std::ostringstream errors;
        cli::runRead({kitPage(1).string(), kitPage(2).string(), (dir.path() / "gone.tif").string()}, options, out, errors);
        return file;
    }();
    return results;
}

inline PostgresServer& server() {
    static PostgresServer running;
    return running;
}

class StoreTest : public ::testing::TestWithParam<StoreAddress::Kind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreAddress::Kind::Postgresql) ASSERT_TRUE(server().running()) << server().problem();
        address_ = freshAddress("batch");
    }
    // A store of its own for the test, empty: a file, or a database on the server.
    StoreAddress freshAddress(const std::string& name) {
        if (GetParam() == StoreAddress::Kind::Sqlite) return {StoreAddress::Kind::Sqlite, (dir_.path() / (name + ".sqlite")).string()};
        static int database = 0;
        return {StoreAddress::Kind::Postgresql, server().freshDatabase(name + std::to_string(++database))};
    }
    BatchStore open() { return open(address_); }
    BatchStore open(const StoreAddress& address) {
        std::string problem;
        std::optional<BatchStore> store = BatchStore::open(address, problem);
        EXPECT_TRUE(store) << problem;
        return std::move(*store);
    }
    soci::session raw() const {
        return GetParam() == StoreAddress::Kind::Sqlite ? soci::session(soci::sqlite3, "db=" + address_.connection)
                                                        : soci::session(soci::postgresql, address_.connection);
    }

    TempDir dir_;
    StoreAddress address_;
};

// The backends' names for the tests' own.
inline std::string backendName(const ::testing::TestParamInfo<StoreAddress::Kind>& info) {
    return info.param == StoreAddress::Kind::Sqlite ? "Sqlite" : "Postgresql";
}

}  // namespace quillon::test
