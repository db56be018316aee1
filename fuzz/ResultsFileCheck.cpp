// A results file of any bytes, as the verification window and quillon export read it: refused
// with a reason that names the file, or read into pages and fields that a reviewer's changes
// write back into records that read again as the same pages with the same texts.
#include <filesystem>
#include "FuzzChecks.h"
#include "FuzzPage.h"
#include "verification/VerificationSession.h"

namespace quillon {

namespace fs = std::filesystem;

std::string checkResultsFile(std::string_view bytes) {
    const fs::path file = freshResults("results", bytes);

    std::string problem;
    std::optional<VerificationSession> session = VerificationSession::open(file, {}, problem);
    if (!session) return problem.find(file.string()) == std::string::npos ? "a refusal that does not name the file: " + problem : "";
    std::vector<std::string> texts;
    for (const ReviewField& field : session->results().fields()) texts.push_back(field.text());
    // A reviewer's pass: a character typed, a box marked empty, the field accepted, on every field;
    // a tick or choice field answered by its first option.
    while (session->hasFields()) {
        session->type(session->onTick() ? "1" : "Z");
        if (!session->onTick()) session->markEmpty();
        if (!session->onTick()) texts[session->fieldIndex()] = session->field().text();
        if (const std::string saved = session->acceptField(true); !saved.empty()) return "not saved: " + saved;
        if (session->fieldsLeft() == 0) break;
    }
    std::optional<ResultsFile> saved = ResultsFile::read(session->savedTo(), {}, problem);
    if (!saved) return "the reviewed copy cannot be read again: " + problem;
    if (saved->pages().size() != session->results().pages().size()) return "pages lost in the reviewed copy";
    if (saved->fields().size() != texts.size()) return "fields lost in the reviewed copy";
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (saved->fields()[i].text() != texts[i])
            return "the text of field " + std::to_string(i) + " changed on saving: " + saved->fields()[i].text();
    for (std::size_t page = 0; page < saved->pages().size(); ++page) {
        const std::vector<ReviewTick>& before = session->results().pages()[page].ticks;
        const std::vector<ReviewTick>& after = saved->pages()[page].ticks;
        if (after.size() != before.size()) return "tick fields lost in the reviewed copy";
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i].text() != before[i].text() || after[i].verified != before[i].verified)
                return "the answer of " + after[i].name + " changed on saving: " + after[i].text();
    }
    return {};
}

}  // namespace quillon
