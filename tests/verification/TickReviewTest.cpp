// Tick and choice fields under review: the keys that answer them, what the reviewed copy keeps of
// the reading, and what quillon export then writes.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ExportCommand.h"
#include "TempDir.h"
#include "verification/VerificationSession.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Index and position are the same for every box made here, so status, fill, label and value are
// what tell the boxes of a record apart. An empty value leaves the "value" key out: Member's
// single tick box has none, while the options of a choice carry theirs.
Json tickBox(const std::string& status, double fill, const std::string& label, const std::string& value = "") {
    Json box{{"index", 0}, {"x", 300}, {"y", 2400}, {"width", 59}, {"height", 59}, {"status", status}, {"fill", fill}, {"label", label}};
    if (!value.empty()) box["value"] = value;
    return box;
}

// A page with a sure tick, a choice of one with two marks, and a choice of many with a box unsure.
std::string tickRecord(const std::string& file) {
    // ordered_json keeps the order of insertion, and the tests lean on it: Visits is tick 1 of a
    // page, after Member, and comes up for review before Extras.
    Json ticks = Json::object();
    ticks["Member"] = {{"kind", "tick"}, {"value", false}, {"uncertain", false}, {"boxes", {tickBox("empty", 0.0, "Already a member")}}};
    ticks["Visits"] = {
        {"kind", "choice"},
        {"value", nullptr},
        {"uncertain", true},
        {"boxes", {tickBox("marked", 0.2, "None", "0"), tickBox("empty", 0.0, "1-2", "1"), tickBox("marked", 0.3, "3-5", "3")}}};
    // The separator "+" differs from the ";" a ReviewTick joins with when none is set, as in the
    // key test's "0;20". An answer of "p+l" therefore proves that the record's own separator was
    // used.
    ticks["Extras"] = {{"kind", "choice-of-many"},
                       {"value", {"p"}},
                       {"uncertain", true},
                       {"separator", "+"},
                       {"boxes", {tickBox("marked", 0.3, "Parking", "p"), tickBox("unsure", 0.03, "Lunch", "l")}}};
    Json page{{"schema", 3}, {"file", file}, {"page", 1}, {"minConfidence", 0.9}, {"fields", Json::object()}, {"ticks", ticks}};
    return page.dump() + "\n";
}

std::vector<Json> recordsIn(const fs::path& file) {
    std::vector<Json> records;
    std::ifstream in(file);
    // A file that cannot be opened gives an empty vector, which the caller's size check catches
    // before it indexes the records.
    for (std::string line; std::getline(in, line);) records.push_back(Json::parse(line));
    return records;
}

TEST(TickAnswerKeys, EachKindTakesItsOwnKeys) {
    ReviewTick tick;
    tick.kind = TickFieldKind::Tick;
    tick.boxes.resize(1);
    // `chosen` runs parallel to `boxes`, one flag per box, so both are resized when the field
    // below is given three options.
    tick.chosen = {false};
    ReviewTick one = tick;
    one.kind = TickFieldKind::ChoiceOfOne;
    one.boxes.resize(3);
    // The values 0, 10 and 20 differ from the option numbers 1, 2 and 3: a text of "10" after key
    // 2 shows that the answer is the option's value, not its key.
    for (std::size_t i = 0; i < 3; ++i) one.boxes[i].value = std::to_string(i * 10);
    one.chosen.assign(3, false);
    ReviewTick many = one;
    many.kind = TickFieldKind::ChoiceOfMany;
    struct Case {
        ReviewTick* field;
        std::string key;
        bool taken;
        std::string text;  // the answer after the key
    };
    // The rows run in order on shared fields, so a text depends on the rows before it, and a
    // refused key leaves the last answer standing. For `many`, 1 gives "0", C adds the third
    // option for "0;20", a takes the first back for "20", and 0 clears all. For `one`, c replaces
    // the "10" of key 2 by "20"; 4 and D point past its three options.
    const Case cases[] = {
        {&tick, "y", true, "true"}, {&tick, "N", true, "false"}, {&tick, "X", true, "true"},    {&tick, "0", true, "false"},
        {&tick, "1", true, "true"}, {&tick, "2", false, "true"}, {&tick, "yes", false, "true"}, {&one, "2", true, "10"},
        {&one, "c", true, "20"},    {&one, "4", false, "20"},    {&one, "D", false, "20"},      {&one, "0", true, ""},
        {&one, "?", false, ""},     {&many, "1", true, "0"},     {&many, "C", true, "0;20"},    {&many, "a", true, "20"},
        {&many, "0", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.field->answerByKey(c.key), c.taken) << c.key;
        EXPECT_EQ(c.field->text(), c.text) << "after " << c.key;
    }
    // An option's digit is its index plus one, because 0 is the key that takes the marks back.
    // Index 9 would need two characters, so it goes by its letter alone: J, the tenth.
    EXPECT_EQ(optionKey(0), "1");
    EXPECT_EQ(optionKey(9), "J") << "past nine options, only letters";
}

class TickReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        results_ = dir_.path() / "batch.jsonl";
        // The unnamed stream is closed at the end of the statement, so both records are on disk
        // before a session opens the file.
        std::ofstream(results_) << tickRecord("a.tif") << tickRecord("b.tif");
    }
    VerificationSession open() {
        std::string problem;
        std::optional<VerificationSession> session = VerificationSession::open(results_, {}, problem);
        EXPECT_TRUE(session) << problem;
        return std::move(*session);
    }
    test::TempDir dir_;
    fs::path results_;
};

TEST_F(TickReviewTest, UncertainMarksAreAnsweredByKeyAndKeptBesideTheReading) {
    {
        // The block ends this session before its saved copy is read and opened again; a second
        // session on the same results is refused while the first is at work.
        VerificationSession session = open();
        EXPECT_EQ(session.fieldsLeft(), 4) << "two uncertain tick fields a page; the sure tick is passed over";
        ASSERT_TRUE(session.onTick());
        EXPECT_EQ(session.tick().name, "Visits");
        EXPECT_EQ(session.tick().doubt(), "2 options are marked, of which one is to be chosen");
        session.type("1");
        session.type("C");  // a choice of one takes the last key alone
        EXPECT_EQ(session.tick().text(), "3");
        EXPECT_EQ(session.acceptField(), "");
        EXPECT_EQ(session.tick().name, "Extras");
        EXPECT_EQ(session.tick().doubt(), "a mark is neither clearly made nor clearly absent");
        // The reading had already chosen Parking, so key 2 adds to that answer instead of
        // replacing it.
        session.type("2");  // Lunch taken beside Parking
        EXPECT_EQ(session.tick().text(), "p+l");
        EXPECT_EQ(session.acceptField(), "");
        EXPECT_EQ(session.pageIndex(), 1u);
        // Taking the marks back counts as a decision, so the plain acceptField() below goes
        // through although Visits is a choice of one without an answer.
        session.markEmpty();  // no answer
        EXPECT_EQ(session.acceptField(), "");
        // Three of the four uncertain fields are accepted; Extras of b.tif remains.
        EXPECT_EQ(session.fieldsLeft(), 1);
    }
    const std::vector<Json> saved = recordsIn(dir_.path() / "batch.verified.jsonl");
    ASSERT_EQ(saved.size(), 2u);
    const Json& visits = saved[0]["ticks"]["Visits"];
    EXPECT_EQ(visits["value"], "3");
    EXPECT_EQ(visits["verified"], true);
    EXPECT_TRUE(visits["original"]["value"].is_null()) << "the reading's own answer";
    EXPECT_EQ(visits["boxes"][0]["status"], "marked") << "the boxes stay as read";
    // nlohmann makes an object only of pairs that begin with a string, so this is a list of two
    // strings: a choice of many is saved as its values, not as the joined text.
    EXPECT_EQ(saved[0]["ticks"]["Extras"]["value"], Json({"p", "l"}));
    EXPECT_EQ(saved[0]["ticks"]["Member"], Json::parse(tickRecord("a.tif"))["ticks"]["Member"]) << "not visited, not changed";
    EXPECT_TRUE(saved[1]["ticks"]["Visits"]["value"].is_null());
    EXPECT_FALSE(saved[1]["ticks"]["Visits"].contains("original")) << "an answer the same as the reading's";

    // Opened again, the answers are the reviewer's and the reading's stays known.
    VerificationSession again = open();
    EXPECT_TRUE(again.resumed());
    EXPECT_EQ(again.tick().name, "Extras");
    EXPECT_EQ(again.pageIndex(), 1u);
    // The index counts all tick fields of the page, the sure ones included, so Visits is 1
    // although the session never stopped at Member.
    const ReviewTick& visitsAgain = again.results().pages()[0].ticks[1];
    EXPECT_EQ(visitsAgain.text(), "3");
    EXPECT_TRUE(visitsAgain.corrected());
    EXPECT_TRUE(visitsAgain.verified);

    // Exported: the reviewer's answers; the one field left is held back until verified.
    std::ostringstream csv, errors;
    cli::ExportOptions exporting;
    exporting.format = cli::OutputFormat::Csv;
    // The result 1 is a refusal. Both runs share the two streams, and the exact comparison of
    // `csv` below holds only if this run wrote nothing to it.
    EXPECT_EQ(cli::runExport(dir_.path() / "batch.verified.jsonl", exporting, csv, errors), 1);
    EXPECT_NE(errors.str().find("b.tif (page 1): Extras"), std::string::npos) << errors.str();
    // b.tif's Visits has no answer but was accepted, and acceptance is what counts here. This must
    // be checked before the second run adds to `errors`.
    EXPECT_EQ(errors.str().find("Visits"), std::string::npos) << errors.str();
    exporting.allowUnverified = true;
    ASSERT_EQ(cli::runExport(dir_.path() / "batch.verified.jsonl", exporting, csv, errors), 0) << errors.str();
    // In b.tif's row Visits is blank by decision, while Extras keeps the reading's p and is named
    // as unverified. Member was sure and not visited, so it appears under unreviewed but not under
    // unverified, in both rows.
    EXPECT_EQ(csv.str(),
              "file,page,Member,Visits,Extras,unverified,unreviewed,error\r\n"
              "a.tif,1,false,3,p+l,,Member,\r\n"
              "b.tif,1,false,,p,Extras,Member Extras,\r\n");
}

// Enter alone never accepts a choice of one without an answer: an option chosen by its key, every
// mark taken back on purpose, or Ctrl+Enter does.
TEST_F(TickReviewTest, AChoiceWithoutAnAnswerWaitsForTheReviewerToInsist) {
    VerificationSession session = open();
    ASSERT_EQ(session.tick().name, "Visits");
    // Visits was read with two marks and a null value. The refusal comes back as text to show, and
    // nothing about the field or the position changes.
    EXPECT_EQ(session.acceptField(),
              "Visits has no answer: choose one of its options by its key, or take every mark back (0) to leave it unanswered");
    EXPECT_EQ(session.tick().name, "Visits") << "still the current field";
    EXPECT_FALSE(session.tick().verified);
    // Passing true is the insisting form: the field is accepted without an answer and the session
    // moves on.
    EXPECT_EQ(session.acceptField(true), "");
    EXPECT_EQ(session.tick().name, "Extras");
}

TEST_F(TickReviewTest, ATickFieldNotInTheShapeAReadingWritesIsRefusedByName) {
    // A missing "boxes" and an empty one are told apart. Two options may not share a value, since
    // the answer "p" would not say which was meant, and an empty separator would join the values 0
    // and 1 into "01". The value "7" fails because the options offer just 0 and 1.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"kind": "tick", "value": true, "boxes": []})", "tick field Member: a tick has one box"},
        {R"({"kind": "radio", "value": true, "boxes": []})", "tick field Member: \"kind\" radio is none of tick, choice, choice-of-many"},
        {R"({"kind": "choice", "value": "1", "boxes": [{"x": 1, "y": 1, "width": 5, "height": 5, "status": "marked", "fill": 0.4}]})",
         "tick field Member: box 0: \"value\" is missing or not a string"},
        {R"({"kind": "tick", "value": true})", "tick field Member: \"boxes\" is missing or not a list"},
        {R"({"kind": "choice-of-many", "separator": "+", "value": ["p"], "boxes": [ {"x": 1, "y": 1, "width": 5, "height": 5, "status": "marked", "fill": 0.4, "value": "p"}, {"x": 9, "y": 1, "width": 5, "height": 5, "status": "empty", "fill": 0.0, "value": "p"}]})",
         "tick field Member: boxes 0 and 1 have one value, \"p\""},
        {R"({"kind": "choice-of-many", "separator": "", "value": ["0"], "boxes": [ {"x": 1, "y": 1, "width": 5, "height": 5, "status": "marked", "fill": 0.4, "value": "0"}, {"x": 9, "y": 1, "width": 5, "height": 5, "status": "marked", "fill": 0.4, "value": "1"}]})",
         "tick field Member: \"separator\" is empty"},
        {R"({"kind": "choice", "value": "7", "boxes": [ {"x": 1, "y": 1, "width": 5, "height": 5, "status": "marked", "fill": 0.4, "value": "0"}, {"x": 9, "y": 1, "width": 5, "height": 5, "status": "empty", "fill": 0.0, "value": "1"}]})",
         "tick field Member: \"value\" \"7\" names a value none of its options has"},
    };
    for (const auto& [field, problem] : cases) {
        // Opening the stream truncates the file, so a case never sees the record before it. The
        // raw string leaves the record and its "ticks" open, and the "}}" after the field closes
        // them.
        std::ofstream(results_) << R"({"schema": 3, "file": "a.tif", "page": 1, "fields": {}, "ticks": {"Member": )" << field << "}}\n";
        std::string why;
        EXPECT_FALSE(ResultsFile::read(results_, {}, why)) << field;
        // The text is searched for, not compared whole, so the message may carry more around the
        // line number and the field's name.
        EXPECT_NE(why.find("line 1: " + problem), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace quillon
