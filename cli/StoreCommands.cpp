#include "StoreCommands.h"

#include <ostream>

#include "ExitStatus.h"
#include "store/BatchStore.h"

namespace quillon::cli {

namespace {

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
    const std::vector<StationReviews> stations = store->reviewsByStation();
    if (!store->lastProblem().empty()) {
        errors << "quillon status: " << store->lastProblem() << "\n";
        return kSomePageFailed;
    }
    out << progress.pages << " pages, " << progress.failed << " not read; " << progress.toReview << " pages with "
        << progress.fieldsToReview << " fields to review, " << progress.held << " of them being reviewed now; " << progress.done
        << " reviewed\n";
    for (const StationReviews& station : stations) out << "  " << station.station << ": " << station.pages << " pages reviewed\n";
    return afterFlushing(out, errors, "status", kAllRead);
}

}  // namespace quillon::cli
