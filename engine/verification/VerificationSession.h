#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "common/FileLock.h"
#include "verification/ReviewResults.h"

namespace quillon {

// An operator's pass over a batch's results: one field at a time, the uncertain characters first.
// Every accepted field is saved at once to the reviewed copy of the results, so that a crash or a
// closed window loses at most the field in progress, and opening the results again resumes there.
class VerificationSession {
public:
    // Opens `results`, or its reviewed copy when one exists beside it (a reviewed copy may also be
    // named itself), and starts at the first field that needs review. The session holds the
    // reviewed copy's lock while it lives. Nothing, with `problem` naming the file and line, when
    // either cannot be used (see ReviewResults::read), when the results were written after their
    // reviewed copy (read again: another batch), when the reviewed copy is a link, or when another
    // session, in this process or another, holds its lock.
    static std::optional<VerificationSession> open(const std::filesystem::path& results, const ResultsCheck& check,
                                                   std::string& problem);

    const ReviewResults& results() const { return results_; }
    const std::filesystem::path& savedTo() const { return savedTo_; }
    bool resumed() const { return resumed_; }

    // Characters read below this level are uncertain; at first the level the reading used.
    double level() const { return level_; }
    void setLevel(double level) { level_ = level; }

    bool hasFields() const { return !results_.fields().empty(); }
    const ReviewField& field() const { return results_.fields().at(field_); }
    std::size_t fieldIndex() const { return field_; }
    const ReviewPage& page() const { return results_.pages().at(field().page); }
    std::size_t pageIndex() const { return field().page; }
    int box() const { return box_; }
    int uncertainLeft() const;
    int fieldsLeft() const;  // fields that still need review

    // The current box takes a character, or is marked empty or unreadable, and the next uncertain
    // box of the field in the visiting order (least confident first; else the next box) becomes
    // current.
    void type(const std::string& character);
    void markEmpty();
    void markUnreadable();
    void selectBox(int box);
    void nextBox();
    void previousBox();
    // The next (previous) uncertain box of the field in the visiting order, else the next
    // (previous) box.
    void nextUncertainBox();
    void previousUncertainBox();
    // The field is verified and saved, and the next field that needs review becomes current (the
    // field stays current when none does). Empty when saved, else why not.
    std::string acceptField();
    void nextField();
    void previousField();
    // The first field of the next or previous page, its uncertain ones first.
    void nextPage();
    void previousPage();
    // Writes the results with the changes so far, atomically. Empty when saved, else why not
    // (the review has ended, say).
    std::string save();
    // Lets the reviewed copy's lock go, so that another window may open it; nothing is saved
    // after.
    void endReview() { lock_.reset(); }
    bool unsaved() const { return unsaved_; }

private:
    VerificationSession(ReviewResults results, std::filesystem::path savedTo);
    void goToField(std::size_t field);
    void goToPage(std::size_t page);
    void setCurrentBox(BoxValue value, const std::string& character);
    void moveOnFrom(int box);
    ReviewField& editable() { return results_.field(field_); }

    ReviewResults results_;
    std::filesystem::path savedTo_;
    bool resumed_ = false;
    double level_ = 0.0;
    std::size_t field_ = 0;
    int box_ = 0;
    bool unsaved_ = false;
    std::optional<FileLock> lock_;
};

}  // namespace quillon
