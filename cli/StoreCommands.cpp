/*
 * Opens a batch store and either adds a results file to it or prints how far its review has come.
 * Both commands share one way of opening, which reports a failure under the command's name and
 * leaves the caller to return the usage error. Results go to out and problems to errors.
 */
#include "StoreCommands.h"

#include <ostream>
#include <string>

#include "ExitStatus.h"
#include "store/BatchStore.h"

namespace quillon::cli {

namespace {

// Returns an empty optional once the problem has been reported, so callers only have to choose the
// exit status.
std::optional<BatchStore> openStore(const std::string& given, const char* command, std::ostream& errors) {
    std::string problem;
    std::optional<BatchStore> store = BatchStore::open(given, problem);
    if (!store) errors << "quillon " << command << ": " << problem << "\n";
    return store;
}

}  // namespace

int runImport(const std::filesystem::path& results, const std::string& given, std::ostream& out, std::ostream& errors) {
    std::optional<BatchStore> store = openStore(given, "import", errors);
    if (!store) return kUsageError;
    std::string problem;
    const std::optional<long long> added = store->importResults(results, problem);
    // Tests whether there is a count, not its size: 0 pages added is still a success.
    if (!added) {
        errors << "quillon import: " << problem << "; nothing was added\n";
        return kUsageError;
    }
    const StoreProgress progress = store->progress();
    out << *added << " pages added; the store holds " << progress.pages << "\n";
    return afterFlushing(out, errors, "import", kAllRead);
}

int runStatus(const std::string& given, std::ostream& out, std::ostream& errors) {
    std::optional<BatchStore> store = openStore(given, "status", errors);
    if (!store) return kUsageError;
    const StoreProgress progress = store->progress();
    // Taken before the next query, so that a problem from progress() is the one reported even if
    // reviewsByStation() sets another.
    std::string problem = store->lastProblem();
    const std::vector<StationReviews> stations = store->reviewsByStation();
    if (problem.empty()) problem = store->lastProblem();
    if (!problem.empty()) {
        errors << "quillon status: " << problem << "\n";
        // The store did open, so this is told apart from the usage error above.
        return kSomePageFailed;
    }
    out << progress.pages << " pages, " << progress.failed << " not read; " << progress.toReview << " pages with "
        << progress.fieldsToReview << " fields to review, " << progress.held << " of them being reviewed now; " << progress.done
        << " reviewed\n";
    // Only 1 takes the singular: "1 page", but "0 pages" and "2 pages".
    const auto counted = [](long long count, const char* one, const char* many) {
        return std::to_string(count) + (count == 1 ? one : many);
    };
    for (const StationReviews& station : stations)
        out << "  " << station.station << ": " << counted(station.pages, " page", " pages") << " reviewed, "
            << counted(station.corrections, " field", " fields") << " corrected\n";
    return afterFlushing(out, errors, "status", kAllRead);
}

}  // namespace quillon::cli
