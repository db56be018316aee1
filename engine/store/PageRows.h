#pragma once

#include <soci/soci.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

// A page as it comes into the store.
struct PageRow {
    long long id = 0;
    std::string file;
    int pageOfFile = 0;
    std::string record;
    int failed = 0;
    int toReview = 0;
};

// Pages inserted many rows a statement, each statement prepared once: a server is asked once for
// many pages rather than once for each. Inside the caller's transaction.
class PageRows {
public:
    static constexpr std::size_t kRowsAStatement = 64;

    explicit PageRows(soci::session& sql) : sql_(sql), rows_(kRowsAStatement) {}
    // The next row to fill in; the rows before it go in once a statement's worth is filled.
    PageRow& next();
    // The rows still filled in go in.
    void finish();

private:
    // An insert of the first `count` rows, bound to them; no text of it comes from outside.
    std::unique_ptr<soci::statement> prepared(std::size_t count);

    soci::session& sql_;
    std::vector<PageRow> rows_;  // never grows: the statements are bound to its rows
    std::size_t filled_ = 0;
    std::unique_ptr<soci::statement> full_;
};

}  // namespace quillon
