#include "verification/VerificationSession.h"

#include <algorithm>

#include "common/FileLock.h"
#include "common/FileReplacement.h"

namespace quillon {

namespace fs = std::filesystem;

VerificationSession::VerificationSession(ReviewResults results, fs::path savedTo)
    : results_(std::move(results)), savedTo_(std::move(savedTo)) {
    for (const ReviewPage& page : results_.pages()) level_ = std::max(level_, page.minConfidence);
}

std::optional<VerificationSession> VerificationSession::open(const fs::path& results, const ResultsCheck& check,
                                                             std::string& problem) {
    const fs::path verified = verifiedResultsFile(results);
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
    std::optional<FileLock> lock = FileLock::tryTake(verified, lockProblem);
    if (!lock) {
        problem = "The reviewed copy " + verified.string() + " cannot be opened for review: " + lockProblem;
        return std::nullopt;
    }
    const bool resuming = verified != results && fs::exists(verified, ignored);
    // Results read again after their review began are another batch: resuming would show the old.
    if (resuming && fs::last_write_time(results, ignored) > fs::last_write_time(verified, ignored)) {
        problem = results.string() + " was written after its reviewed copy " + verified.string() +
                  ": the pages were read again. Move the reviewed copy away to review the new results, or open it "
                  "itself to go on with it";
        return std::nullopt;
    }
    std::optional<ReviewResults> read = ReviewResults::read(resuming ? verified : results, check, problem);
    if (!read) return std::nullopt;
    VerificationSession session(std::move(*read), verified);
    session.lock_ = std::move(lock);
    session.resumed_ = resuming || verified == results;
    const auto& fields = session.results_.fields();
    const auto first =
        std::find_if(fields.begin(), fields.end(), [&](const ReviewField& field) { return field.needsReview(session.level_); });
    session.goToField(first == fields.end() ? 0 : static_cast<std::size_t>(first - fields.begin()));
    return session;
}

int VerificationSession::uncertainLeft() const {
    int count = 0;
    for (const ReviewField& field : results_.fields()) count += field.verified ? 0 : field.uncertainBoxes(level_);
    return count;
}

int VerificationSession::fieldsLeft() const {
    return static_cast<int>(std::count_if(results_.fields().begin(), results_.fields().end(),
                                          [&](const ReviewField& field) { return field.needsReview(level_); }));
}

void VerificationSession::goToField(std::size_t index) {
    if (!hasFields()) return;
    field_ = std::min(index, results_.fields().size() - 1);
    box_ = std::max(field().nextUncertain(-1, level_), 0);
}

void VerificationSession::moveOnFrom(int from) {
    const ReviewField& current = field();
    if (current.boxes.empty()) return;
    const int next = current.nextUncertain(from, level_);
    box_ = next >= 0 ? next : std::min(from + 1, static_cast<int>(current.boxes.size()) - 1);
}

void VerificationSession::setCurrentBox(BoxValue value, const std::string& character) {
    if (!hasFields() || field().boxes.empty()) return;
    ReviewBox& box = editable().boxes.at(static_cast<std::size_t>(box_));
    if (box.value == BoxValue::Unjudged && box.width == 0) return;  // not reached: not on the page to judge
    box.value = value;
    box.character = value == BoxValue::Character ? character : std::string();
    box.confirmed = true;
    unsaved_ = true;
    results_.fieldChanged(field_);
    moveOnFrom(box_);
}

void VerificationSession::type(const std::string& character) { setCurrentBox(BoxValue::Character, character); }
void VerificationSession::markEmpty() { setCurrentBox(BoxValue::Empty, {}); }
void VerificationSession::markUnreadable() { setCurrentBox(BoxValue::Unreadable, {}); }

void VerificationSession::selectBox(int box) {
    if (hasFields() && box >= 0 && box < static_cast<int>(field().boxes.size())) box_ = box;
}
void VerificationSession::nextBox() { selectBox(box_ + 1); }
void VerificationSession::previousBox() { selectBox(box_ - 1); }

void VerificationSession::nextUncertainBox() {
    if (hasFields()) moveOnFrom(box_);
}

void VerificationSession::previousUncertainBox() {
    if (!hasFields() || field().boxes.empty()) return;
    const int previous = field().previousUncertain(box_, level_);
    previous >= 0 ? selectBox(previous) : previousBox();
}

std::string VerificationSession::acceptField() {
    if (!hasFields()) return {};
    editable().verified = true;
    results_.fieldChanged(field_);
    unsaved_ = true;
    if (std::string problem = save(); !problem.empty()) return problem;
    const std::size_t count = results_.fields().size();
    for (std::size_t step = 1; step < count; ++step) {
        const std::size_t next = (field_ + step) % count;
        if (results_.fields()[next].needsReview(level_)) {
            goToField(next);
            return {};
        }
    }
    return {};
}

void VerificationSession::nextField() {
    if (hasFields() && field_ + 1 < results_.fields().size()) goToField(field_ + 1);
}
void VerificationSession::previousField() {
    if (field_ > 0) goToField(field_ - 1);
}

void VerificationSession::goToPage(std::size_t index) {
    const ReviewPage& page = results_.pages()[index];
    std::size_t chosen = page.firstField;
    for (std::size_t i = page.firstField; i < page.firstField + page.fieldCount; ++i)
        if (results_.fields()[i].needsReview(level_)) {
            chosen = i;
            break;
        }
    goToField(chosen);
}

void VerificationSession::nextPage() {
    if (!hasFields()) return;
    const auto& pages = results_.pages();
    for (std::size_t page = pageIndex() + 1; page < pages.size(); ++page)
        if (pages[page].fieldCount > 0) return goToPage(page);
}

void VerificationSession::previousPage() {
    if (!hasFields()) return;
    const auto& pages = results_.pages();
    for (std::size_t page = pageIndex(); page-- > 0;)
        if (pages[page].fieldCount > 0) return goToPage(page);
}

std::string VerificationSession::save() {
    if (!lock_) return "The review of " + savedTo_.string() + " has ended: open it again to go on";
    if (const std::string problem = replaceFileContents(savedTo_.string(), results_.jsonLines(), Durability::PowerCut);
        !problem.empty())
        return "The results cannot be saved to " + savedTo_.string() + ": " + problem;
    unsaved_ = false;
    return {};
}

}  // namespace quillon
