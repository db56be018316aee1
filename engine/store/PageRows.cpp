/*
 * Collects pages in a fixed set of rows and writes them with multi-row INSERTs bound to those
 * rows, so each execution sends what they hold at that moment. A caller ends with finish(), or the
 * last rows stay unwritten.
 */
#include "store/PageRows.h"

namespace quillon {

PageRow& PageRows::next() {
    // The write waits for the call after the last row is handed out, since the caller fills a row
    // only once it has it: with 64 rows, the 65th call writes them.
    if (filled_ == rows_.size()) {
        if (!full_) full_ = prepared(rows_.size());
        full_->execute(true);
        filled_ = 0;
    }
    // A reused row still holds its earlier page's values, so the caller sets every field.
    return rows_[filled_++];
}

void PageRows::finish() {
    // After 130 pages, two full statements have gone in and this one inserts the remaining 2.
    if (filled_ > 0) prepared(filled_)->execute(true);
    filled_ = 0;
}

std::unique_ptr<soci::statement> PageRows::prepared(std::size_t count) {
    std::string query = "INSERT INTO pages (id, file, page_of_file, record, failed, to_review, state) VALUES ";
    auto statement = std::make_unique<soci::statement>(sql_);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        query += (i ? ", " : "") +
                 ("(:id" + n + ", :file" + n + ", :page" + n + ", :record" + n + ", :failed" + n + ", :review" + n + ", 'open')");
        PageRow& row = rows_[i];
        // Bound by position: the order here must match the placeholders above.
        statement->exchange(soci::use(row.id));
        statement->exchange(soci::use(row.file));
        statement->exchange(soci::use(row.pageOfFile));
        statement->exchange(soci::use(row.record));
        statement->exchange(soci::use(row.failed));
        statement->exchange(soci::use(row.toReview));
    }
    statement->alloc();
    statement->prepare(query);
    statement->define_and_bind();
    return statement;
}

}  // namespace quillon
