// The verification session over small results files: what a reviewer's keys change in the
// records, what survives a write cut short, and the field rules a reading is checked against.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TempDir.h"
#include "form/FieldRules.h"
#include "verification/VerificationSession.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A record of a page whose Pin was read as `characters` (a space: an empty box), each with its
// confidence, and a pattern the read text breaks when `broken`.
std::string record(const std::string& file, const std::string& characters, const std::vector<double>& confidences, bool broken = false) {
    // `confidences` is indexed by position in `characters`, so a space still needs its entry when
    // a written box follows: in "1234 8" the fifth number, 0, is a filler that is never read.
    Json boxes = Json::array();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // The boxes stand 56 apart from x 400, which puts box 4 at 624, the number a later test
        // expects to find again in the saved record.
        Json box{{"index", i}, {"x", 400 + 56 * i}, {"y", 1200}, {"width", 45}, {"height", 50}, {"row", 0}};
        if (characters[i] == ' ') {
            box["status"] = "empty";
        } else {
            box["status"] = "written";
            box["image"] = "Pin_" + std::to_string(i) + ".tif";
            box["character"] = std::string(1, characters[i]);
            box["confidence"] = confidences[i];
        }
        boxes.push_back(box);
    }
    Json field{{"text", characters}, {"confidence", 0.5}, {"boxes", boxes}};
    // The broken rule is simply stated in the record; nothing here checks the text against the
    // pattern. A session without field checks has just this statement to go by.
    if (broken) field["brokenRule"] = {{"rule", "pattern"}, {"pattern", "[0-9]{6}"}};
    // With the least confidence at 0.9, characters at 0.5 and 0.6 are uncertain and those at 0.99
    // and 1 are not.
    Json page{{"schema", 3}, {"file", file}, {"page", 1}, {"straightenedBy", 0.0}, {"minConfidence", 0.9}};
    page["fields"] = {{"Pin", field}};
    page["messages"] = Json::array();
    return page.dump() + "\n";
}

class VerificationSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        results_ = dir_.path() / "batch.jsonl";
        // a.tif: the 4 and the 8 uncertain; b.tif: nothing uncertain; c.tif: its text breaks its pattern.
        original_ = record("a.tif", "1234 8", {0.99, 0.99, 0.99, 0.5, 0, 0.6}) + record("b.tif", "777", {1, 1, 1}) +
                    record("c.tif", "12", {1, 1}, true);
        std::ofstream(results_) << original_;
    }
    VerificationSession open() {
        std::string problem;
        std::optional<VerificationSession> session = VerificationSession::open(results_, {}, problem);
        EXPECT_TRUE(session) << problem;
        return std::move(*session);
    }
    // Gives the raw bytes of the reviewed copy, so that tests can compare it exactly, order of
    // keys included. It is empty when no copy has been saved yet.
    std::string saved() const {
        std::ifstream in(dir_.path() / "batch.verified.jsonl");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test::TempDir dir_;
    fs::path results_;
    std::string original_;
};

TEST_F(VerificationSessionTest, VisitsUncertainCharactersAndBrokenRulesOnly) {
    VerificationSession session = open();
    EXPECT_EQ(session.box(), 3) << "the first uncertain box of the first field that needs review";
    // In c.tif both characters have confidence 1, yet they count because the broken pattern does
    // not say which of them is wrong.
    EXPECT_EQ(session.uncertainLeft(), 2 + 2) << "the two low characters, and every written box of a broken field";
    EXPECT_EQ(session.fieldsLeft(), 2);
    // Accepting takes the whole field as it stands: boxes 3 and 5 were not typed again, and both
    // stop counting as uncertain.
    EXPECT_EQ(session.acceptField(), "");
    EXPECT_EQ(session.pageIndex(), 2u) << "the page with nothing uncertain is passed over";
    EXPECT_NE(session.acceptField().find("Pin still breaks its rule (does not match [0-9]{6})"), std::string::npos)
        << "a field breaking its rule waits for the reviewer to insist";
    EXPECT_FALSE(session.field().verified);
    EXPECT_EQ(session.acceptField(true), "");
    EXPECT_EQ(session.uncertainLeft(), 0);
    EXPECT_EQ(session.fieldsLeft(), 0);
    // At level 1.0 the characters read at 0.99 in a.tif would be uncertain too, so a count of 0
    // shows that acceptance outweighs the level.
    session.setLevel(1.0);
    EXPECT_EQ(session.fieldsLeft(), 0) << "verified fields stay verified at any level";
}

// Once every flagged field is accepted, Enter goes on through the fields no flag pointed at, and
// the session counts those that no one has accepted or seen.
TEST_F(VerificationSessionTest, StepsOnThroughTheFieldsNoFlagPointsAt) {
    VerificationSession session = open();
    EXPECT_EQ(session.unflaggedLeft(), 1);
    EXPECT_EQ(session.neverLookedAt(), 1) << "b.tif's Pin";
    ASSERT_EQ(session.acceptField(), "");
    ASSERT_EQ(session.acceptField(true), "");
    // From c.tif on page 2 the session goes back to page 1: the search for unflagged fields covers
    // pages already passed.
    EXPECT_EQ(session.pageIndex(), 1u) << "on to the field no flag points at";
    EXPECT_EQ(session.neverLookedAt(), 0);
    EXPECT_EQ(session.unflaggedLeft(), 1) << "seen, but not accepted";
    ASSERT_EQ(session.acceptField(), "");
    EXPECT_EQ(session.unflaggedLeft(), 0);
    EXPECT_EQ(session.pageIndex(), 1u) << "nothing left: the field stays";
    // `session` is still in scope, so the review must be ended by hand before the same results can
    // be opened again.
    session.endReview();
    VerificationSession again = open();
    again.nextUnreviewedField();
    EXPECT_EQ(again.pageIndex(), 0u) << "every field is accepted: nothing to step to";
}

// What the reviewer types is checked as the reading was: a character of another kind is refused
// with the reason, and the field's rule is checked again after every correction, a correction
// that mends it lifting its flag and one that breaks it raising it.
TEST_F(VerificationSessionTest, CorrectionsAreCheckedAgainstTheFieldsKindAndRule) {
    // Replaces the file written by SetUp. In d.tif the last character is the letter O where the
    // rule wants a digit; e.tif keeps the rule until the test empties a box.
    std::ofstream(results_, std::ios::trunc) << record("d.tif", "12345O", {1, 1, 1, 1, 1, 0.5}, true)
                                             << record("e.tif", "123456", {1, 1, 1, 1, 1, 0.5});
    // The rule asks for at least 6 written boxes and for a text that matches the pattern.
    std::ofstream(dir_.path() / FieldRules::kFileName) << "Pin 6 [0-9]{6}\n";
    std::vector<std::string> problems;
    FieldChecks checks{{{"Pin", FieldKind::Numerals}}, FieldRules::load(dir_.path(), {"Pin"}, problems)};
    ASSERT_TRUE(problems.empty());
    VerificationSession session = open();
    // The checks are handed over after opening. Until then the session knows neither the field's
    // kind nor its rule, just what the records say.
    session.checkFieldsBy(checks);
    ASSERT_EQ(session.box(), 5);
    EXPECT_EQ(session.type("Q"), "Q is not a digit: Pin takes digits only");
    EXPECT_EQ(session.field().boxes[5].character, "O") << "the box keeps its reading";
    EXPECT_EQ(session.box(), 5) << "and stays current, to be typed again";
    // The text becomes 123450, which matches the pattern, so the acceptField() below needs no
    // insisting.
    EXPECT_EQ(session.type("0"), "");
    EXPECT_FALSE(session.field().brokenRule) << "the corrected text keeps the rule";
    EXPECT_EQ(session.acceptField(), "");
    EXPECT_FALSE(Json::parse(saved().substr(0, saved().find('\n')))["fields"]["Pin"].contains("brokenRule"));

    ASSERT_EQ(session.pageIndex(), 1u);
    session.selectBox(5);
    session.markEmpty();
    ASSERT_TRUE(session.field().brokenRule);
    // The text now breaks the pattern as well, but the number of written boxes is checked first
    // and is the reason given.
    EXPECT_EQ(session.field().brokenRule->description(), "5 written boxes, at least 6 expected");
    EXPECT_NE(session.acceptField(), "");
    EXPECT_EQ(session.acceptField(true), "");
    // A rule broken by the reviewer's own change is saved in the same place as one found by the
    // reading, with the counts in place of a pattern.
    EXPECT_EQ(Json::parse(saved().substr(saved().find('\n') + 1))["fields"]["Pin"]["brokenRule"],
              (Json{{"rule", "written-boxes"}, {"atLeast", 6}, {"written", 5}}));

    const struct {
        FieldKind kind;
        const char* typed;
        bool taken;
    } kinds[] = {{FieldKind::Letters, "A", true},
                 {FieldKind::Letters, "7", false},
                 {FieldKind::Alphanumeric, "7", true},
                 {FieldKind::Alphanumeric, "-", false},
                 {FieldKind::Numerals, "9", true}};
    for (const auto& each : kinds) {
        const FieldChecks one{{{"Pin", each.kind}}, {}};
        EXPECT_EQ(one.refusal("Pin", each.typed).empty(), each.taken) << each.typed;
        EXPECT_EQ(one.refusal("Name", each.typed), "") << "a field the form does not name takes anything";
    }
}

TEST_F(VerificationSessionTest, ACorrectionKeepsTheReadingAndUndoingItRestoresTheRecord) {
    VerificationSession session = open();
    session.type("9");
    // Box 4 lies between but is empty, so it is not a stop; box 5 was read at 0.6.
    EXPECT_EQ(session.box(), 5) << "on to the next uncertain box";
    session.selectBox(3);
    session.type("4");  // back to what was read
    ASSERT_EQ(session.save(), "");
    // Typing the 4 again removes every trace of the correction. The comparison is by bytes, so a
    // leftover "original" or a changed order of keys in any of the three records would show.
    EXPECT_EQ(saved(), original_) << "nothing that was read is lost or reordered";

    session.selectBox(4);
    session.type("5");  // an empty box was written in after all
    // Typing in box 4 has moved the session on to box 5, which is the one marked unreadable here.
    session.markUnreadable();
    ASSERT_EQ(session.acceptField(), "");
    const Json first = Json::parse(saved().substr(0, saved().find('\n')));
    const Json& pin = first["fields"]["Pin"];
    // An unreadable box shows as "?" in the text, while its own "character" is null. A real
    // question mark in a box could thus be told from it.
    EXPECT_EQ(pin["text"], "12345?");
    EXPECT_EQ(pin["verified"], true);
    // The typed character has no confidence, because no recogniser produced it. "original" holds
    // the one thing the reading said of this box: that it was empty.
    EXPECT_EQ(pin["boxes"][4], (Json{{"index", 4},
                                     {"x", 624},
                                     {"y", 1200},
                                     {"width", 45},
                                     {"height", 50},
                                     {"row", 0},
                                     {"status", "written"},
                                     {"character", "5"},
                                     {"original", {{"status", "empty"}}}}));
    EXPECT_EQ(pin["boxes"][5]["character"], nullptr);
    EXPECT_EQ(pin["boxes"][5]["original"], (Json{{"status", "written"}, {"character", "8"}, {"confidence", 0.6}}));
}

// A character the field's context chose shows the recogniser's own first choice beside it; a
// correction keeps both with the rest of the reading.
TEST_F(VerificationSessionTest, AReadingInContextKeepsTheRecognisersOwnChoice) {
    Json page = Json::parse(record("a.tif", "1234 8", {0.99, 0.99, 0.99, 0.5, 0, 0.6}));
    // A reference into `page`, so the keys added here are part of what is dumped to the file
    // below.
    Json& box = page["fields"]["Pin"]["boxes"][3];
    box["context"] = "pattern";
    box["recognized"] = {{"character", "A"}, {"confidence", 0.7}};
    std::ofstream(results_, std::ios::trunc) << page.dump() << "\n";
    VerificationSession session = open();
    const ReviewBox& read = session.field().boxes[3];
    EXPECT_EQ(read.context, "pattern");
    EXPECT_EQ(read.recognized, "A");
    session.selectBox(3);
    session.type("7");
    ASSERT_EQ(session.acceptField(), "");
    const Json corrected = Json::parse(saved())["fields"]["Pin"]["boxes"][3];
    EXPECT_EQ(corrected["character"], "7");
    // The context chose the 4 that was read, not the 7 typed over it, so the key moves under
    // "original" with the rest of the reading.
    EXPECT_FALSE(corrected.contains("context"));
    EXPECT_EQ(corrected["original"]["context"], "pattern");
    EXPECT_EQ(corrected["original"]["recognized"]["character"], "A");
}

TEST_F(VerificationSessionTest, ResultsReadAgainAfterTheirReviewBeganAreNotResumedFromTheOldCopy) {
    // The session is a temporary that ends with this statement, after the accepted field has been
    // saved. Otherwise the next open would be refused because a session is at work, not because of
    // the times.
    ASSERT_EQ(open().acceptField(), "");
    // Moves the results' time 5 seconds past the copy's instead of waiting, so the test does not
    // depend on how finely the file system keeps time.
    fs::last_write_time(results_, fs::last_write_time(dir_.path() / "batch.verified.jsonl") + std::chrono::seconds(5));
    std::string problem;
    EXPECT_FALSE(VerificationSession::open(results_, {}, problem));
    EXPECT_NE(problem.find("was written after its reviewed copy"), std::string::npos) << problem;
    EXPECT_TRUE(VerificationSession::open(dir_.path() / "batch.verified.jsonl", {}, problem)) << "the copy itself still opens";
}

// Each save writes the whole copy from the session's memory: a second session on the same results
// would drop the first one's accepted fields, so it cannot open until the first has ended.
TEST_F(VerificationSessionTest, ASecondSessionOnTheSameResultsWaitsForTheFirstToEnd) {
    VerificationSession first = open();
    std::string problem;
    EXPECT_FALSE(VerificationSession::open(results_, {}, problem));
    EXPECT_NE(problem.find("another window or program is working on it"), std::string::npos) << problem;
    EXPECT_FALSE(VerificationSession::open(dir_.path() / "batch.verified.jsonl", {}, problem)) << "nor by the copy's own name";
    ASSERT_EQ(first.acceptField(), "");
    // `first` is still alive when `second` opens, so it is endReview() that lets go of the results
    // here, not the end of the object.
    first.endReview();
    EXPECT_NE(first.save(), "") << "an ended review saves nothing more";
    VerificationSession second = open();
    EXPECT_TRUE(second.results().fields()[0].verified) << "the first session's work is there";
}

TEST_F(VerificationSessionTest, AReviewedCopyPlantedAsALinkIsNotFollowed) {
    const fs::path otherBatch = dir_.path() / "other.verified.jsonl";
    // The link's target holds valid records, so the refusal can come from nothing but the link
    // itself.
    std::ofstream(otherBatch) << original_;
    fs::create_symlink(otherBatch, dir_.path() / "batch.verified.jsonl");
    std::string problem;
    EXPECT_FALSE(VerificationSession::open(results_, {}, problem));
    EXPECT_NE(problem.find("is a link"), std::string::npos) << problem;
    // The link is left in place: opening neither follows it nor puts a file in its stead.
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "batch.verified.jsonl"));
}

TEST_F(VerificationSessionTest, AReadOnlyReviewedCopyStaysReadOnly) {
    VerificationSession session = open();
    ASSERT_EQ(session.acceptField(), "");
    const fs::path copy = dir_.path() / "batch.verified.jsonl";
    // The second save succeeds although the file may not be written to, as a copy replaced whole
    // needs write permission on the directory alone. The new file must then be given the old one's
    // permissions.
    fs::permissions(copy, fs::perms::owner_read);
    ASSERT_EQ(session.acceptField(true), "");
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read);
}

// The reviewed copy is replaced whole or not at all: a write the system cuts short half-way (here
// a file size limit, which kills the writer with SIGXFSZ) leaves the previous copy as it was.
TEST_F(VerificationSessionTest, AWriteCutShortLeavesThePreviousFileWhole) {
    std::string before;
    {
        VerificationSession session = open();
        ASSERT_EQ(session.acceptField(), "");
        before = saved();
        // The size limit and the signal have to strike a process of their own, or they would end
        // the test program. The child works on its own copy of the session, so the parent's memory
        // stays as it was.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The new copy is about as long as the old one, so a limit of half that length is
            // crossed in the middle of the write.
            const rlimit limit{before.size() / 2, before.size() / 2};
            setrlimit(RLIMIT_FSIZE, &limit);
            session.type("0");
            session.acceptField(true);
            // Reached only if the save was not cut off, and the parent then fails on a child that
            // ended normally. _exit skips the destructors and exit handlers the child inherited
            // from the test program.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was cut off half-way";
    }
    EXPECT_EQ(saved(), before);
    VerificationSession resumed = open();
    EXPECT_TRUE(resumed.resumed());
    EXPECT_EQ(resumed.pageIndex(), 2u) << "it resumes after the field that was saved";
}

TEST(FieldRulesTest, ReadsRulesAndNamesEveryLineItCannotUse) {
    test::TempDir dir;
    std::ofstream(dir.path() / FieldRules::kFileName) << "# comment\n\nPin 6 [0-9]{6}\r\nName 2\nSurname 2\nAddress x\n"
                                                         "Address 1 [A-Z\nPin 1\nAddress code\nName code 2\nAddress code\n";
    std::vector<std::string> problems;
    const FieldRules rules = FieldRules::load(dir.path(), {"Name", "Address", "Pin"}, problems);
    const std::string file = (dir.path() / FieldRules::kFileName).string();
    ASSERT_EQ(problems.size(), 6u);
    EXPECT_EQ(problems[0], file + ", line 5: the field Surname is not a box field of roifile.txt");
    // Searched for, not compared whole: the message goes on after this part.
    EXPECT_NE(problems[1].find(file + ", line 6: \"Address\" is to be followed by how many boxes"), std::string::npos);
    EXPECT_NE(problems[2].find(file + ", line 7: the pattern [A-Z is not a regular expression"), std::string::npos);
    EXPECT_EQ(problems[3], file + ", line 8: the field Pin has a rule already");
    EXPECT_EQ(problems[4], file + ", line 10: a field of codes is named as \"Name code\", with nothing after it");
    EXPECT_EQ(problems[5], file + ", line 11: the field Address is said to hold codes twice");
    EXPECT_TRUE(rules.holdsCodes("Address"));
    EXPECT_FALSE(rules.holdsCodes("Name"));

    const struct {
        const char* field;
        const char* text;
        int written;
        const char* broken;  // nullptr: the rule holds
    } cases[] = {
        {"Pin", "613307", 6, nullptr},
        {"Pin", "61330", 5, "5 written boxes, at least 6 expected"},
        {"Pin", "6133O7", 6, "does not match [0-9]{6}"},
        {"Pin", "613307\n1", 7, "does not match [0-9]{6}"},
        {"Name", "", 0, "0 written boxes, at least 2 expected"},
        {"Name", "AB", 2, nullptr},
        {"Address", "", 0, nullptr},
    };
    for (const auto& each : cases) {
        const std::optional<BrokenRule> broken = rules.check(each.field, each.text, each.written);
        EXPECT_EQ(broken ? broken->description() : "", each.broken ? each.broken : "") << each.field << " " << each.text;
    }
    std::vector<std::string> none;
    // A missing rules file is no problem to report: the rules are empty and the list of problems
    // stays so.
    EXPECT_TRUE(FieldRules::load(dir.path() / "nowhere", {"Pin"}, none).empty());
    EXPECT_TRUE(none.empty()) << "a data directory without rules has none";
}

}  // namespace
}  // namespace quillon
