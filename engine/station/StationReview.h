#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/ResultsFile.h"
#include "store/BatchStore.h"
#include "verification/FieldChecks.h"
#include "verification/VerificationSession.h"

namespace quillon {

// One station's share of a batch's review in a store that several share: it holds one page at a
// time, the next that needs review and no other station holds, under a lease that keepAlive()
// renews. Each accepted field is saved at once, in one transaction with its correction. A page
// changed elsewhere since it was shown (another station took it up once this one's lease ran out)
// is never written over: the station shows it again as the store holds it, or goes on to the next
// page, and says so. While the store cannot be reached the accepted fields are kept here, and
// keepAlive() saves them once it answers.
class StationReview {
public:
    struct Settings {
        std::string station;                       // who reviews, as the store records it
        std::chrono::milliseconds lease{120'000};  // how long a page is held unless renewed
        ResultsCheck check;                        // each page's record is held to it
        std::optional<FieldChecks> checks;         // what is typed, by its field's kind and rule
    };

    // Starts the review on the first page free to take (none, when none is left).
    StationReview(BatchStore store, Settings settings);
    StationReview(const StationReview&) = delete;
    StationReview& operator=(const StationReview&) = delete;
    // Lets the page held go.
    ~StationReview();

    // The page held, as a session of its one record; nothing while no page is left to review.
    bool holdsPage() const { return session_.has_value(); }
    VerificationSession& session() { return *session_; }
    const VerificationSession& session() const { return *session_; }
    long long page() const { return claim_.page; }
    const std::string& station() const { return settings_.station; }

    // The session's acceptField, then: a page with nothing left that needs review is done and let
    // go, and the next one taken. Empty when the field is accepted; the refusal otherwise.
    std::string acceptField(bool insist = false);
    // Characters below this level are uncertain, on this page and the pages after it.
    void setLevel(double level);

    // What the reviewer is to know of the store: a page shown again or given up, the store out of
    // reach and the fields kept here. Empty when there is nothing to say.
    const std::string& notice() const { return notice_; }
    // Fields accepted and not yet in the store.
    int unsavedFields() const { return pending_ ? pending_->fields : 0; }

    // Renews the lease, saves what is kept here, connects again after the store went away, and
    // takes a page when none is held and another station let one go. Called every few seconds.
    void keepAlive();
    // Saves the field in progress, unaccepted, and lets the page go for another station.
    void close();

    // The batch's progress as the store last told it.
    const StoreProgress& progress() const { return progress_; }
    // Pages other stations hold now.
    long long heldByOthers() const { return std::max(0LL, progress_.held - (holdsPage() ? 1 : 0)); }

private:
    // What waits to be saved: the page's record as the reviewer left it, the corrections since the
    // last save, whether the page is done.
    struct Pending {
        std::string record;
        std::vector<std::pair<std::string, std::string>> corrections;
        int fields = 0;
        bool done = false;
    };
    std::string keep(const std::string& records, const std::optional<AcceptedField>& accepted);
    // Saves what waits; false while it still waits (the store away) or the page changed elsewhere.
    bool save();
    // Saves what waits and acts on the outcome: a page done makes way for the next, a page changed
    // elsewhere is shown again as the store holds it or, when another station holds it, given up.
    void settle();
    void showHeldPage(const PageClaim& claim);
    void takeNextPage();
    // The store answered: a notice that it could not be reached gives way.
    void answered();
    void updateProgress();

    BatchStore store_;
    Settings settings_;
    std::optional<double> level_;  // the reviewer's, once set
    PageClaim claim_;
    std::optional<VerificationSession> session_;
    std::optional<Pending> pending_;
    bool takenElsewhere_ = false;  // the last save found the page changed elsewhere
    bool unreachable_ = false;
    std::string notice_;
    StoreProgress progress_;
};

}  // namespace quillon
