// Two reviewers on one batch's results, their steps drawn from the bytes: a window opens, types,
// accepts a field, or closes. Every field either accepted is verified in the reviewed copy at the
// end: no save drops another's work, because a second window on the same results never opens
// while the first is open.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "FuzzChecks.h"
#include "FuzzPage.h"
#include "verification/VerificationSession.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

// Three pages of one uncertain Pin each.
std::string threePages() {
    std::string lines;
    for (const char* file : {"a.tif", "b.tif", "c.tif"}) {
        nlohmann::ordered_json box{{"index", 0},          {"x", 400},         {"y", 1200},        {"width", 45}, {"height", 50}, {"row", 0},
                                   {"status", "written"}, {"character", "7"}, {"confidence", 0.2}};
        nlohmann::ordered_json page{{"schema", 3}, {"file", file}, {"page", 1}, {"minConfidence", 0.9}};
        page["fields"]["Pin"] = {{"text", "7"}, {"boxes", nlohmann::ordered_json::array({box})}};
        lines += page.dump() + "\n";
    }
    return lines;
}

}  // namespace

std::string checkReviewedCopy(std::string_view bytes) {
    const fs::path results = freshResults("review", threePages());
    const fs::path dir = results.parent_path();

    std::optional<VerificationSession> windows[2];
    std::set<std::string> accepted;  // the files whose Pin a window saved as verified
    for (const char step : bytes) {
        std::optional<VerificationSession>& window = windows[static_cast<unsigned char>(step) & 1];
        std::optional<VerificationSession>& other = windows[(static_cast<unsigned char>(step) & 1) ^ 1];
        switch ((static_cast<unsigned char>(step) >> 1) % 4) {
            case 0:
                if (!window) {
                    std::string problem;
                    window = VerificationSession::open(results, {}, problem);
                    if (window && other) return "a second window opened on results another window has open";
                }
                break;
            case 1:
                if (window && window->hasFields()) window->type(std::string(1, static_cast<char>('0' + (step >> 3) % 10)));
                break;
            case 2:
                if (window && window->hasFields()) {
                    const std::string file = window->page().file;
                    if (const std::string problem = window->acceptField(true); !problem.empty()) return "not saved: " + problem;
                    accepted.insert(file);
                }
                break;
            case 3:
                window.reset();
                break;
        }
    }
    for (auto& window : windows) window.reset();
    if (accepted.empty()) return {};
    std::string problem;
    const std::optional<ResultsFile> saved = ResultsFile::read(dir / "batch.verified.jsonl", {}, problem);
    if (!saved) return "the reviewed copy cannot be read: " + problem;
    for (const ReviewField& field : saved->fields())
        if (accepted.count(saved->pages()[field.page].file) && !field.verified)
            return "the field accepted on " + saved->pages()[field.page].file + " is not verified in the reviewed copy";
    return {};
}

}  // namespace quillon
