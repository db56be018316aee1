#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/FileLock.h"
#include "records/ResultsFile.h"
#include "verification/FieldChecks.h"

namespace quillon {

// A field as the reviewer accepted it, for where the review is kept.
struct AcceptedField {
    std::string name;
    std::string text;
    bool corrected = false;  // the reviewer changed the reading
};
// Keeps the results as they now stand (`records`, JSON Lines), after a field is accepted or, with
// no field, with the changes of one in progress. Empty when kept, else why not.
using ReviewKeeper = std::function<std::string(const std::string& records, const std::optional<AcceptedField>& accepted)>;

// An operator's pass over a batch's results: one field at a time, the uncertain characters and
// marks first; each page's box fields, then its tick and choice fields.
// Every accepted field is saved at once to the reviewed copy of the results, so that a crash or a
// closed window loses at most the field in progress, and opening the results again resumes there.
class VerificationSession {
public:
    // Opens `results`, or its reviewed copy when one exists beside it (a reviewed copy may also be
    // named itself), and starts at the first field that needs review. The session holds the
    // reviewed copy's lock while it lives. Nothing, with `problem` naming the file and line, when
    // either cannot be used (see ResultsFile::read), when the results were written after their
    // reviewed copy (read again: another batch), when the reviewed copy is a link, or when another
    // session, in this process or another, holds its lock.
    static std::optional<VerificationSession> open(const std::filesystem::path& results, const ResultsCheck& check, std::string& problem);
    // A pass over results held elsewhere (a page a batch store lent), each save handed to `keeper`
    // rather than written to a file.
    static VerificationSession kept(ResultsFile results, ReviewKeeper keeper);

    // What is typed is checked against the kind of its field, and each field's rule checked again
    // after every correction; without checks, any character is taken and a rule stays as read.
    void checkFieldsBy(FieldChecks checks) { checks_ = std::move(checks); }

    const ResultsFile& results() const { return results_; }
    const std::filesystem::path& savedTo() const { return savedTo_; }
    bool resumed() const { return resumed_; }

    // Characters read below this level are uncertain; at first the level the reading used.
    double level() const { return level_; }
    void setLevel(double level) { level_ = level; }

    bool hasFields() const { return !stops_.empty(); }
    // The current field is a tick or choice field: tick() then holds it, and field() does not.
    bool onTick() const { return hasFields() && stops_[stop_].tick; }
    const ReviewField& field() const { return results_.fields().at(stops_.at(stop_).index); }
    const ReviewTick& tick() const { return results_.pages().at(pageIndex()).ticks.at(stops_.at(stop_).index); }
    std::size_t fieldIndex() const { return stops_.at(stop_).index; }
    const ReviewPage& page() const { return results_.pages().at(pageIndex()); }
    std::size_t pageIndex() const { return stops_.at(stop_).page; }
    int box() const { return box_; }
    int uncertainLeft() const;  // characters
    int fieldsLeft() const;     // fields that still need review, tick and choice fields among them
    // Fields no flag points at that no one has accepted, and of them those not shown since the
    // results were opened.
    int unflaggedLeft() const;
    int neverLookedAt() const;

    // The current box takes a character, or is marked empty or unreadable, and the next uncertain
    // box of the field in the visiting order (least confident first; else the next box) becomes
    // current. A character the field's kind does not take is refused: the box stays as it was and
    // the reason comes back (empty when taken). On a tick or choice field, the character is a key
    // for its answer (see ReviewTick::answerByKey) and marking empty takes the answer back.
    std::string type(const std::string& character);
    void markEmpty();
    void markUnreadable();
    void selectBox(int box);
    void nextBox();
    void previousBox();
    // The next (previous) uncertain box of the field in the visiting order, else the next
    // (previous) box.
    void nextUncertainBox();
    void previousUncertainBox();
    // Whether the current box field's text, as it now stands, breaks its rule: it is accepted only
    // when the reviewer insists.
    bool breaksRule() const { return hasFields() && !onTick() && field().brokenRule.has_value(); }
    // Why the current field is accepted only when the reviewer insists: its text breaks its rule,
    // or it is a choice of one left without an answer. Empty when Enter alone accepts it.
    std::string waitsForInsisting() const;
    // The field is verified and saved, and the next field that needs review becomes current; when
    // none does, the next field no one has accepted (the field stays current when there is none).
    // Empty when saved, else why not: a field that waits for insisting is refused unless `insist`
    // ("Pin still breaks its rule (does not match [0-9]{6})").
    std::string acceptField(bool insist = false);
    // The next field, after the current one, that no one has accepted, flagged or not.
    void nextUnreviewedField();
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
    void endReview() {
        lock_.reset();
        keeper_ = nullptr;
    }
    bool unsaved() const { return unsaved_; }

private:
    // A field the reviewer visits: a box field, or a tick or choice field of its page.
    struct Stop {
        std::size_t page = 0;
        bool tick = false;
        std::size_t index = 0;  // among the results' box fields, or the page's tick fields
    };

    VerificationSession(ResultsFile results, std::filesystem::path savedTo);
    bool needsReview(const Stop& stop) const;
    bool verified(const Stop& stop) const;
    // The first stop after the current one, wrapping round, that `wanted` holds for; none: -1.
    std::ptrdiff_t nextStopWhere(const std::function<bool(const Stop&)>& wanted) const;
    void goToStop(std::size_t stop);
    void goToPage(std::size_t page);
    void setCurrentBox(BoxValue value, const std::string& character);
    void moveOnFrom(int box);
    ReviewField& editable() { return results_.field(fieldIndex()); }
    void tickChanged();
    std::string keep(const std::optional<AcceptedField>& accepted);
    void startAtFirstFlagged();

    ResultsFile results_;
    std::filesystem::path savedTo_;
    bool resumed_ = false;
    double level_ = 0.0;
    std::vector<Stop> stops_;
    std::vector<bool> shown_;             // each stop: current at some time since the results were opened
    std::vector<std::size_t> pageStops_;  // each page's first stop; its stops run to the next page's
    std::size_t stop_ = 0;
    int box_ = 0;
    bool unsaved_ = false;
    std::optional<FileLock> lock_;
    ReviewKeeper keeper_;  // instead of the reviewed copy
    std::optional<FieldChecks> checks_;
};

}  // namespace quillon
