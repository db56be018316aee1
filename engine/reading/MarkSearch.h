#pragma once

#include <cstdint>
#include <optional>

#include "extraction/InkPage.h"
#include "extraction/RegistrationMark.h"

namespace quillon {

// The registration mark of a page, located once for each version of the page and threshold: the
// pixels change only when another page is taken or a line region is erased from it, and the
// search is the slowest step of a record.
class MarkSearch {
public:
    // The pixels have changed.
    void pageChanged() { ++version_; }
    // The mark on `page`, searched from the mark found last (whose arm end stays when the search
    // meets no dark pixel at all).
    const RegistrationMark& locate(const InkPage& page) {
        if (!searched_ || searched_->version != version_ || searched_->threshold != page.threshold) {
            mark_ = locateMark(page, mark_);
            searched_ = Search{version_, page.threshold};
        }
        return mark_;
    }
    // The mark found last; all zero before any search.
    const RegistrationMark& mark() const { return mark_; }

private:
    struct Search {
        std::uint64_t version = 0;
        std::int32_t threshold = 0;
    };
    std::uint64_t version_ = 0;
    std::optional<Search> searched_;
    RegistrationMark mark_;
};

}  // namespace quillon
