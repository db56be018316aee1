// How much an operator types to verify the committed kit pages, at several confidence levels: the
// pages are read as quillon read reads them (adaptive extraction, convolutional models), then a
// simulated operator who knows what was written reviews every field the verification session
// visits, keyboard only: one key for each character set right, the keys it takes to reach a wrong
// box (Tab and Shift+Tab through the uncertain boxes, least confident first; the arrows box by
// box), Enter for each field. Prints,
// per level, the fields and characters visited, the keys, and the characters still wrong after
// the review (in fields that were never visited).
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ReadCommand.h"
#include "common/CoresGiven.h"
#include "verification/VerificationSession.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

using Truth = std::map<std::string, std::vector<std::string>>;  // field: what each box holds, "" when empty

Truth truthOf(const std::string& page) {
    std::ifstream in(fs::path(page).replace_extension(".json"));
    const nlohmann::json kit = nlohmann::json::parse(in);
    Truth truth;
    for (const auto& [field, boxes] : kit["fields"].items()) truth[field] = boxes.get<std::vector<std::string>>();
    return truth;
}

std::string shown(const ReviewBox& box) { return box.textCharacter().value_or(""); }

// The characters read wrong; with `level`, only those the reading did not flag as uncertain at it.
int wrongCharacters(const ResultsFile& results, const std::map<std::string, Truth>& truths, std::optional<double> level = {}) {
    int wrong = 0;
    for (const ReviewField& field : results.fields()) {
        const std::vector<std::string>& truth = truths.at(results.pages()[field.page].file).at(field.name);
        for (std::size_t i = 0; i < field.boxes.size() && i < truth.size(); ++i)
            wrong += field.boxes[i].value != BoxValue::Unjudged && shown(field.boxes[i]) != truth[i] &&
                             !(level && field.isUncertain(field.boxes[i], *level))
                         ? 1
                         : 0;
    }
    return wrong;
}

int readCharacters(const ResultsFile& results) {
    int read = 0;
    for (const ReviewField& field : results.fields())
        for (const ReviewBox& box : field.boxes)
            read += box.readValue == BoxValue::Character || box.readValue == BoxValue::Unreadable ? 1 : 0;
    return read;
}

struct Tally {
    int characters = 0, fields = 0, uncertain = 0, corrections = 0, tabs = 0, arrows = 0, enters = 0, wrongBefore = 0, wrongUnflagged = 0,
        wrongAfter = 0;
};

// Moves to box `target` by the fewest keys: Tab and Shift+Tab (the next and previous uncertain
// box in the visiting order), the arrows (the next and previous box).
void moveTo(VerificationSession& session, int target, Tally& tally) {
    const ReviewField& field = session.field();
    const int count = static_cast<int>(field.boxes.size());
    const double level = session.level();
    enum Key { Tab, ShiftTab, Right, Left };
    const auto landing = [&](int at, Key key) {
        if (key == Tab && field.nextUncertain(at, level) >= 0) return field.nextUncertain(at, level);
        if (key == ShiftTab && field.previousUncertain(at, level) >= 0) return field.previousUncertain(at, level);
        return key == Tab || key == Right ? std::min(at + 1, count - 1) : std::max(at - 1, 0);
    };
    // Breadth first over the boxes, remembering the key that first reached each.
    std::vector<std::pair<int, Key>> cameBy(static_cast<std::size_t>(count), {-1, Tab});
    std::vector<int> queue{session.box()};
    cameBy[static_cast<std::size_t>(session.box())] = {session.box(), Tab};
    for (std::size_t head = 0; head < queue.size(); ++head)
        for (const Key key : {Tab, ShiftTab, Right, Left}) {
            const int next = landing(queue[head], key);
            if (cameBy[static_cast<std::size_t>(next)].first < 0) {
                cameBy[static_cast<std::size_t>(next)] = {queue[head], key};
                queue.push_back(next);
            }
        }
    std::vector<Key> keys;
    for (int at = target; at != session.box(); at = cameBy[static_cast<std::size_t>(at)].first)
        keys.insert(keys.begin(), cameBy[static_cast<std::size_t>(at)].second);
    for (const Key key : keys) {
        if (key == Tab) session.nextUncertainBox();
        if (key == ShiftTab) session.previousUncertainBox();
        if (key == Right) session.nextBox();
        if (key == Left) session.previousBox();
        ++(key == Tab || key == ShiftTab ? tally.tabs : tally.arrows);
    }
}

Tally review(const fs::path& results, double level, const std::map<std::string, Truth>& truths) {
    std::string problem;
    std::optional<VerificationSession> session = VerificationSession::open(results, {}, problem);
    if (!session) throw std::runtime_error(problem);
    Tally tally;
    tally.characters = readCharacters(session->results());
    tally.wrongBefore = wrongCharacters(session->results(), truths);
    tally.wrongUnflagged = wrongCharacters(session->results(), truths, level);
    while (session->hasFields() && !session->onTick() && session->field().needsReview(level)) {
        ++tally.fields;
        tally.uncertain += session->field().uncertainBoxes(level);
        const std::vector<std::string>& truth = truths.at(session->page().file).at(session->field().name);
        for (;;) {
            const ReviewField& field = session->field();
            int target = -1;
            for (std::size_t n = 0; n < field.boxes.size() && target < 0; ++n) {
                const std::size_t i = (static_cast<std::size_t>(session->box()) + n) % field.boxes.size();
                if (i < truth.size() && field.boxes[i].value != BoxValue::Unjudged && shown(field.boxes[i]) != truth[i])
                    target = static_cast<int>(i);
            }
            if (target < 0) break;
            moveTo(*session, target, tally);
            const std::string& right = truth[static_cast<std::size_t>(target)];
            if (right.empty())
                session->markEmpty();
            else
                session->type(right);
            ++tally.corrections;
        }
        // The truth itself may break a rule: the operator insists.
        if (const std::string saved = session->acceptField(true); !saved.empty()) throw std::runtime_error(saved);
        ++tally.enters;
    }
    tally.wrongAfter = wrongCharacters(session->results(), truths);
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Keys an operator types to verify the kit pages, by confidence level"};
    std::string data = "data/form-0420", work = "build/kit-review";
    app.add_option("--data", data, "The kit's data directory, with its pages")->check(CLI::ExistingDirectory);
    app.add_option("--work", work, "Folder for the results and the field images");
    CLI11_PARSE(app, argc, argv);

    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(fs::path(data) / "pages"))
        if (entry.path().extension() == ".tif") pages.push_back(entry.path().string());
    std::sort(pages.begin(), pages.end());
    std::map<std::string, Truth> truths;
    for (const std::string& page : pages) truths[page] = truthOf(page);

    std::cout << pages.size()
              << " pages\n\n| level | characters read | fields reviewed | uncertain characters | characters corrected | keys to correct | "
                 "Tab | arrows | "
                 "Enter | characters wrong before | of them not flagged | after |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const double level : {0.5, 0.8, 0.9, 0.95, 0.99}) {
        const fs::path folder = fs::path(work) / std::to_string(static_cast<int>(level * 100));
        fs::remove_all(folder);
        fs::create_directories(folder / "images");
        cli::ReadCommandOptions options;
        options.dataDir = fs::absolute(data);
        options.minConfidence = static_cast<float>(level);
        options.keepImages = fs::absolute(folder / "images");
        options.quiet = true;
        options.jobs = quillon::coresGiven();
        {
            std::ofstream out(folder / "results.jsonl");
            std::ostringstream errors;
            if (cli::runRead(pages, options, out, errors) != 0) {
                std::cerr << errors.str();
                return 1;
            }
        }
        const Tally tally = review(folder / "results.jsonl", level, truths);
        std::cout << "| " << level << " | " << tally.characters << " | " << tally.fields << " | " << tally.uncertain << " | "
                  << tally.corrections << " | " << tally.corrections << " | " << tally.tabs << " | " << tally.arrows << " | "
                  << tally.enters << " | " << tally.wrongBefore << " | " << tally.wrongUnflagged << " | " << tally.wrongAfter << " |\n";
    }
    return 0;
}
