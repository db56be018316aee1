/*
 * Turns a results file into one flat list of stops and moves a cursor over it, writing the
 * reviewer's corrections into the results held in memory. The cursor is a stop and a box within
 * it; goToStop sets both, so moving to another field goes through it. Edits raise the unsaved
 * flag, and keep() lowers it once the complete results have reached the keeper or the reviewed
 * copy. Saving needs the keeper that kept() installs or the lock that open() installs, and is
 * refused after both are gone.
 */
#include "verification/VerificationSession.h"

#include <algorithm>

#include "common/FileLock.h"
#include "common/FileReplacement.h"

namespace quillon {

namespace fs = std::filesystem;

VerificationSession::VerificationSession(ResultsFile results, fs::path savedTo)
    : results_(std::move(results)), savedTo_(std::move(savedTo)) {
    // The highest level of all pages applies to the whole session: pages read at 0.6 and 0.8 are
    // both judged at 0.8.
    for (const ReviewPage& page : results_.pages()) level_ = std::max(level_, page.minConfidence);
    const auto& pages = results_.pages();
    for (std::size_t page = 0; page < pages.size(); ++page) {
        pageStops_.push_back(stops_.size());
        // A box field's index counts through the fields of the whole results, while a tick's index
        // starts from 0 on each page; every lookup through a Stop depends on this difference.
        for (std::size_t field = pages[page].firstField; field < pages[page].firstField + pages[page].fieldCount; ++field)
            stops_.push_back({page, false, field});
        for (std::size_t tick = 0; tick < pages[page].ticks.size(); ++tick) stops_.push_back({page, true, tick});
    }
    // One closing entry lets the last page find its end like the others: pages with 4 and 2 stops
    // give 0, 4, 6.
    pageStops_.push_back(stops_.size());
    shown_.assign(stops_.size(), false);
}

bool VerificationSession::needsReview(const Stop& stop) const {
    // The level is consulted here at each call, so setLevel changes which box fields need review
    // without rebuilding the stops; ticks do not depend on it.
    return stop.tick ? results_.pages()[stop.page].ticks[stop.index].needsReview() : results_.fields()[stop.index].needsReview(level_);
}

bool VerificationSession::verified(const Stop& stop) const {
    return stop.tick ? results_.pages()[stop.page].ticks[stop.index].verified : results_.fields()[stop.index].verified;
}

// The current stop itself is not tested. With 5 stops and the cursor on 3, the order is 4, 0, 1,
// 2. With no stops the loop body is not entered, so the remainder is not taken by zero.
std::ptrdiff_t VerificationSession::nextStopWhere(const std::function<bool(const Stop&)>& wanted) const {
    const std::size_t count = stops_.size();
    for (std::size_t step = 1; step < count; ++step) {
        const std::size_t next = (stop_ + step) % count;
        if (wanted(stops_[next])) return static_cast<std::ptrdiff_t>(next);
    }
    return -1;
}

std::optional<VerificationSession> VerificationSession::open(const fs::path& results, const ResultsCheck& check, std::string& problem) {
    const fs::path verified = verifiedResultsFile(results);
    // The overloads taking an error code do not throw, so a reviewed copy that does not exist yet
    // simply counts as no link.
    std::error_code ignored;
    // A link in the copy's place could lead to another batch's review and have it overwritten.
    if (fs::is_symlink(fs::symlink_status(verified, ignored))) {
        problem = "The reviewed copy " + verified.string() +
                  " is a link; a reviewed copy is never followed through a link. Put the file itself in its place, or "
                  "remove the link to begin the review again";
        return std::nullopt;
    }
    // Each save writes the whole copy: a second window on it would undo the first one's work.
    std::string lockProblem;
    // Taken before the copy is looked for and read, so that another session holding to the same
    // lock cannot replace it in between.
    std::optional<FileLock> lock = FileLock::tryTake(verified, lockProblem);
    if (!lock) {
        problem = "The reviewed copy " + verified.string() + " cannot be opened for review: " + lockProblem;
        return std::nullopt;
    }
    // When the reviewed copy itself was named, both paths are equal: this is false, the time
    // comparison is skipped, and the file is read as `results`.
    const bool resuming = verified != results && fs::exists(verified, ignored);
    // Results read again after their review began are another batch: resuming would show the old.
    if (resuming && fs::last_write_time(results, ignored) > fs::last_write_time(verified, ignored)) {
        problem = results.string() + " was written after its reviewed copy " + verified.string() +
                  ": the pages were read again. Move the reviewed copy away to review the new results, or open it "
                  "itself to go on with it";
        return std::nullopt;
    }
    std::optional<ResultsFile> read = ResultsFile::read(resuming ? verified : results, check, problem);
    if (!read) return std::nullopt;
    // A first review reads the original but already has the reviewed copy as its save path, so
    // saving leaves the original as it was.
    VerificationSession session(std::move(*read), verified);
    session.lock_ = std::move(lock);
    session.resumed_ = resuming || verified == results;
    session.startAtFirstFlagged();
    return session;
}

VerificationSession VerificationSession::kept(ResultsFile results, ReviewKeeper keeper) {
    // The path stays empty and no lock is taken, because keep() turns to the keeper before it
    // looks at either.
    VerificationSession session(std::move(results), {});
    session.keeper_ = std::move(keeper);
    session.startAtFirstFlagged();
    return session;
}

void VerificationSession::startAtFirstFlagged() {
    const auto first = std::find_if(stops_.begin(), stops_.end(), [&](const Stop& stop) { return needsReview(stop); });
    goToStop(first == stops_.end() ? 0 : static_cast<std::size_t>(first - stops_.begin()));
}

int VerificationSession::uncertainLeft() const {
    int count = 0;
    for (const ReviewField& field : results_.fields()) count += field.verified ? 0 : field.uncertainBoxes(level_);
    return count;
}

int VerificationSession::fieldsLeft() const {
    return static_cast<int>(std::count_if(stops_.begin(), stops_.end(), [&](const Stop& stop) { return needsReview(stop); }));
}

int VerificationSession::unflaggedLeft() const {
    return static_cast<int>(
        std::count_if(stops_.begin(), stops_.end(), [&](const Stop& stop) { return !verified(stop) && !needsReview(stop); }));
}

int VerificationSession::neverLookedAt() const {
    int count = 0;
    // goToStop marks a stop as shown, so the stop a session starts on is not counted here even
    // before the reviewer does anything.
    for (std::size_t i = 0; i < stops_.size(); ++i) count += !shown_[i] && !verified(stops_[i]) && !needsReview(stops_[i]);
    return count;
}

void VerificationSession::goToStop(std::size_t index) {
    if (!hasFields()) return;
    stop_ = std::min(index, stops_.size() - 1);
    shown_[stop_] = true;
    // Starting from -1 asks for the first uncertain box; when there is none, the -1 that comes
    // back becomes box 0. A field without boxes gets 0 too, hence the empty checks before boxes
    // are used.
    box_ = onTick() ? 0 : std::max(field().nextUncertain(-1, level_), 0);
}

void VerificationSession::moveOnFrom(int from) {
    if (onTick()) return;
    const ReviewField& current = field();
    if (current.boxes.empty()) return;
    const int next = current.nextUncertain(from, level_);
    // With no uncertain box left in a field of 6, box 4 leads to 5, and 5 stays on 5.
    box_ = next >= 0 ? next : std::min(from + 1, static_cast<int>(current.boxes.size()) - 1);
}

void VerificationSession::tickChanged() {
    results_.tickChanged(pageIndex(), fieldIndex());
    unsaved_ = true;
}

void VerificationSession::setCurrentBox(BoxValue value, const std::string& character) {
    if (!hasFields() || onTick() || field().boxes.empty()) return;
    ReviewBox& box = editable().boxes.at(static_cast<std::size_t>(box_));
    if (box.value == BoxValue::Unjudged && box.width == 0) return;  // not reached: not on the page to judge
    box.value = value;
    // A box marked empty or unreadable drops its old character, so no earlier reading lingers
    // behind the mark.
    box.character = value == BoxValue::Character ? character : std::string();
    box.confirmed = true;
    // The rule is checked only after the box has its new value, so that the verdict belongs to the
    // corrected text.
    if (checks_) {
        ReviewField& changed = editable();
        changed.brokenRule = checks_->rules.check(changed.name, changed.text(), changed.writtenBoxes());
    }
    unsaved_ = true;
    results_.fieldChanged(fieldIndex());
    moveOnFrom(box_);
}

std::string VerificationSession::type(const std::string& character) {
    if (!hasFields()) return {};
    if (!onTick()) {
        if (checks_)
            if (std::string refused = checks_->refusal(field().name, character); !refused.empty()) return refused;
        setCurrentBox(BoxValue::Character, character);
        return {};
    }
    // A key that answerByKey does not take leaves the unsaved flag alone, and the reviewer gets no
    // message for it.
    if (results_.tick(pageIndex(), fieldIndex()).answerByKey(character)) tickChanged();
    return {};
}

void VerificationSession::markEmpty() {
    // Without any fields onTick() is false, so this branch also catches the empty session, and
    // setCurrentBox then does nothing.
    if (!onTick()) return setCurrentBox(BoxValue::Empty, {});
    results_.tick(pageIndex(), fieldIndex()).clearAnswer();
    tickChanged();
}

void VerificationSession::markUnreadable() { setCurrentBox(BoxValue::Unreadable, {}); }

void VerificationSession::selectBox(int box) {
    if (hasFields() && !onTick() && box >= 0 && box < static_cast<int>(field().boxes.size())) box_ = box;
}
// Past either end selectBox ignores the number, so the current box stays put rather than wrapping
// round.
void VerificationSession::nextBox() { selectBox(box_ + 1); }
void VerificationSession::previousBox() { selectBox(box_ - 1); }

void VerificationSession::nextUncertainBox() {
    if (hasFields()) moveOnFrom(box_);
}

void VerificationSession::previousUncertainBox() {
    if (!hasFields() || onTick() || field().boxes.empty()) return;
    const int previous = field().previousUncertain(box_, level_);
    previous >= 0 ? selectBox(previous) : previousBox();
}

std::string VerificationSession::waitsForInsisting() const {
    if (breaksRule()) return field().name + " still breaks its rule (" + field().brokenRule->description() + ")";
    if (onTick() && tick().kind == TickFieldKind::ChoiceOfOne && !tick().answeredNone &&
        std::none_of(tick().chosen.begin(), tick().chosen.end(), [](bool c) { return c; }))
        return tick().name + " has no answer: choose one of its options by its key, or take every mark back (0) to leave it unanswered";
    return {};
}

std::string VerificationSession::acceptField(bool insist) {
    if (!hasFields()) return {};
    if (std::string why = waitsForInsisting(); !why.empty() && !insist) return why;
    AcceptedField accepted;
    if (onTick()) {
        ReviewTick& answered = results_.tick(pageIndex(), fieldIndex());
        answered.verified = true;
        accepted = {answered.name, answered.text(), answered.corrected()};
        tickChanged();
    } else {
        ReviewField& reviewed = editable();
        // Set before saving so that the saved records carry the acceptance. If saving fails, the
        // field stays verified in memory, the changes stay unsaved and the cursor does not move.
        reviewed.verified = true;
        accepted = {reviewed.name, reviewed.text(), reviewed.corrected()};
        results_.fieldChanged(fieldIndex());
        unsaved_ = true;
    }
    if (std::string problem = keep(accepted); !problem.empty()) return problem;
    // Flagged stops anywhere come before unflagged ones: from stop 2, a flagged stop 1 is visited
    // before an unaccepted, unflagged stop 3.
    std::ptrdiff_t next = nextStopWhere([&](const Stop& stop) { return needsReview(stop); });
    if (next < 0) next = nextStopWhere([&](const Stop& stop) { return !verified(stop); });
    if (next >= 0) goToStop(static_cast<std::size_t>(next));
    return {};
}

void VerificationSession::nextUnreviewedField() {
    if (!hasFields()) return;
    if (const std::ptrdiff_t next = nextStopWhere([&](const Stop& stop) { return !verified(stop); }); next >= 0)
        goToStop(static_cast<std::size_t>(next));
}

void VerificationSession::nextField() {
    if (hasFields() && stop_ + 1 < stops_.size()) goToStop(stop_ + 1);
}
void VerificationSession::previousField() {
    if (stop_ > 0) goToStop(stop_ - 1);
}

// Falls back to the page's first stop when nothing on it is flagged. The page must have stops,
// which both callers check: an empty page's entry equals the next page's first stop.
void VerificationSession::goToPage(std::size_t index) {
    std::size_t chosen = pageStops_[index];
    for (std::size_t stop = pageStops_[index]; stop < pageStops_[index + 1]; ++stop)
        if (needsReview(stops_[stop])) {
            chosen = stop;
            break;
        }
    goToStop(chosen);
}

void VerificationSession::nextPage() {
    if (!hasFields()) return;
    for (std::size_t page = pageIndex() + 1; page < results_.pages().size(); ++page)
        if (pageStops_[page + 1] > pageStops_[page]) return goToPage(page);
}

void VerificationSession::previousPage() {
    if (!hasFields()) return;
    // The test compares before it decrements, so from page 2 the body sees 1 and then 0, and from
    // page 0 it does not run; the unsigned index is never used after wrapping.
    for (std::size_t page = pageIndex(); page-- > 0;)
        if (pageStops_[page + 1] > pageStops_[page]) return goToPage(page);
}

std::string VerificationSession::save() { return keep(std::nullopt); }

std::string VerificationSession::keep(const std::optional<AcceptedField>& accepted) {
    if (keeper_) {
        // The flag is lowered only on success, so a failed attempt still shows as unsaved and
        // save() can be tried again.
        if (std::string problem = keeper_(results_.jsonLines(), accepted); !problem.empty()) return problem;
        unsaved_ = false;
        return {};
    }
    if (!lock_) return "The review of " + savedTo_.string() + " has ended: open it again to go on";
    if (const std::string problem = replaceFileContents(savedTo_.string(), results_.jsonLines(), Durability::PowerCut); !problem.empty())
        return "The results cannot be saved to " + savedTo_.string() + ": " + problem;
    unsaved_ = false;
    return {};
}

}  // namespace quillon
