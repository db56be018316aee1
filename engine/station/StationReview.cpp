/*
 * Walks one station through the store's pages: takeNextPage() claims one and showHeldPage() opens
 * a session on it, whose saves come back through keep(). That gathers what was accepted in
 * pending_ and tries to save it; acceptField() then marks a finished page done, and settle() acts
 * on how the save went. pending_ outlives a failed save, while takenElsewhere_ and unreachable_
 * carry the outcome to the next step, so that keepAlive() can try again from there.
 */
#include "station/StationReview.h"

namespace quillon {

namespace {

// Ends in its verb, so that callers add only what became of the fields: 1 gives "the 1 field
// accepted is", 3 "the 3 fields accepted are".
std::string fieldsKept(int fields) {
    return fields == 1 ? "the 1 field accepted is" : "the " + std::to_string(fields) + " fields accepted are";
}

}  // namespace

StationReview::StationReview(BatchStore store, Settings settings) : store_(std::move(store)), settings_(std::move(settings)) {
    takeNextPage();
    updateProgress();
}

StationReview::~StationReview() {
    if (session_) store_.releaseClaim(settings_.station, claim_.page);
}

void StationReview::takeNextPage() {
    session_.reset();
    pending_.reset();
    takenElsewhere_ = false;
    const std::optional<PageClaim> claim = store_.claimNextPage(settings_.station, settings_.lease);
    // No claim may mean no free page or a failed call; only lastProblem() tells them apart.
    if (!store_.lastProblem().empty()) {
        unreachable_ = true;
        notice_ = "The store cannot be reached (" + store_.lastProblem() + "): a page is taken as soon as it answers";
        return;
    }
    // Comes before showHeldPage(), whose notice of an unreadable record must not be overwritten.
    answered();
    if (claim) showHeldPage(*claim);
}

void StationReview::answered() {
    if (unreachable_) notice_ = "The store answers again: every field kept here is saved";
    unreachable_ = false;
}

void StationReview::showHeldPage(const PageClaim& claim) {
    std::string problem;
    std::optional<ResultsFile> results =
        ResultsFile::fromText(claim.record, "page " + std::to_string(claim.page), settings_.check, problem);
    if (!results) {
        store_.releaseClaim(settings_.station, claim.page);
        notice_ = "Page " + std::to_string(claim.page) + " of the store cannot be reviewed here: " + problem;
        return;
    }
    // Set before the session can save, since save() writes under claim_ and its version.
    claim_ = claim;
    session_ = VerificationSession::kept(
        std::move(*results),
        [this](const std::string& records, const std::optional<AcceptedField>& accepted) { return keep(records, accepted); });
    // A new session knows neither the checks nor the level the reviewer set, so both are given
    // again for each page.
    if (settings_.checks) session_->checkFieldsBy(*settings_.checks);
    if (level_) session_->setLevel(*level_);
}

void StationReview::setLevel(double level) {
    level_ = level;
    if (session_) session_->setLevel(level);
}

std::string StationReview::keep(const std::string& records, const std::optional<AcceptedField>& accepted) {
    if (!pending_) pending_ = Pending{};
    // The store holds a page's record as one line.
    pending_->record = records.substr(0, records.find('\n'));
    // Adds to what an earlier failed save left: two fields accepted while the store is away wait
    // as fields = 2, with both corrections and the newest record. Without an accepted field only
    // the record is replaced.
    if (accepted) {
        ++pending_->fields;
        if (accepted->corrected) pending_->corrections.emplace_back(accepted->name, accepted->text);
    }
    save();
    return {};  // kept here at least: the reviewer goes on, and what the store did not take is said in notice()
}

// Clears pending_ only on Saved; after TakenElsewhere settle() still counts its fields as lost.
// savePage() moves claim_'s version on, so that the next save matches the row.
bool StationReview::save() {
    if (!pending_) return true;
    std::string problem;
    switch (store_.savePage(settings_.station, claim_, {pending_->record, pending_->done, pending_->corrections}, problem)) {
        case SaveOutcome::Saved:
            pending_.reset();
            answered();
            return true;
        case SaveOutcome::TakenElsewhere:
            takenElsewhere_ = true;
            return false;
        case SaveOutcome::Failed:
            unreachable_ = true;
            notice_ = "The store did not take page " + std::to_string(claim_.page) + " (" + problem + "): " + fieldsKept(pending_->fields) +
                      " kept here and saved as soon as it answers; this is tried every few seconds";
            return false;
    }
    return false;
}

void StationReview::settle() {
    // Read first, because a successful save() clears pending_ and the done mark with it.
    const bool done = pending_ && pending_->done;
    if (!takenElsewhere_) {
        if (save() && done) takeNextPage();
        if (!takenElsewhere_) return;  // saved, or still waiting for the store
    }
    // Never written over: shown again as the store holds it, or left to the station that has it.
    const long long page = claim_.page;
    // Counted before pending_ is cleared, as is the page number before claim_ changes; the notices
    // below need both.
    const int lost = pending_ ? pending_->fields : 0;
    if (const std::optional<PageClaim> held = store_.heldPage(settings_.station, page)) {
        takenElsewhere_ = false;
        pending_.reset();
        showHeldPage(*held);
        notice_ = "Page " + std::to_string(page) + " changed in the store since it was shown: it is shown again as the store holds it" +
                  (lost > 0 ? ", and " + fieldsKept(lost) + " to be accepted again" : "");
        return;
    }
    takeNextPage();
    notice_ = "Page " + std::to_string(page) +
              " was taken up by another station after this one's hold on it ran out: what was saved of it stays saved" +
              (lost > 0 ? ", and " + fieldsKept(lost) + " left to that station" : "") + ". Going on with the next page";
}

std::string StationReview::acceptField(bool insist) {
    if (!session_) return {};
    if (!unreachable_) notice_.clear();  // said once; what this field's save meets is said anew
    if (std::string refused = session_->acceptField(insist); !refused.empty()) return refused;
    // A page with nothing left that needs review is done.
    if (!takenElsewhere_ && session_->fieldsLeft() == 0) {
        // When keep() has already saved, nothing waits: the done mark then goes with
        // claim_.record, which that save brought up to date, and no corrections, so that none is
        // written twice. After a failed save it joins what still waits.
        if (!pending_) pending_ = Pending{claim_.record, {}, 0, false};
        pending_->done = true;
    }
    // May replace or end the session, so a reference to it must not be used past this call.
    settle();
    updateProgress();
    return {};
}

void StationReview::keepAlive() {
    if (unreachable_ && !store_.reconnect()) return;
    if (!session_) {
        takeNextPage();
        return updateProgress();
    }
    if (pending_) settle();
    // Asked again because settle() may have changed page or ended the session. While something
    // still waits, the lease is not renewed.
    if (session_ && !pending_) {
        if (store_.renewClaim(settings_.station, claim_.page, settings_.lease)) {
            answered();
        } else if (store_.lastProblem().empty()) {
            // A failed renewal without a problem means the row no longer names this holder. The
            // flag makes settle() skip the save and look up who has the page.
            takenElsewhere_ = true;  // another station took it up
            settle();
        } else {
            unreachable_ = true;
            notice_ = "The store cannot be reached (" + store_.lastProblem() + "): page " + std::to_string(claim_.page) +
                      " is held for this station until its lease runs out";
        }
    }
    updateProgress();
}

void StationReview::close() {
    if (!session_) return;
    if (session_->unsaved()) session_->save();            // the field in progress, unaccepted
    // A page taken elsewhere goes on to the release, which matches this holder only and so leaves
    // another station's claim alone.
    if (pending_ && !save() && !takenElsewhere_) return;  // kept here: the window says so
    store_.releaseClaim(settings_.station, claim_.page);
    session_.reset();
}

void StationReview::updateProgress() {
    const StoreProgress progress = store_.progress();
    // On a failure the last counts read stay on show.
    if (store_.lastProblem().empty()) progress_ = progress;
}

}  // namespace quillon
