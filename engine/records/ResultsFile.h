#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Angle.h"
#include "common/Geometry.h"
#include "form/BrokenRule.h"
#include "records/ReviewTicks.h"

namespace quillon {

// What a box holds, as read or as the reviewer leaves it.
enum class BoxValue {
    Character,   // a written character
    Empty,       // nothing written
    Unreadable,  // written, but no character can be told (the recogniser's, or the reviewer's, "?")
    Unjudged,    // the reading did not judge the box (partly off the page, or not reached)
};

// One box of a field under review.
struct ReviewBox {
    int index = 0;                            // in its field
    int row = 0;                              // of its field
    int x = 0, y = 0, width = 0, height = 0;  // on the page as read; no size when it was not reached
    BoxValue value = BoxValue::Empty;
    std::string character;                 // of a Character
    BoxValue readValue = BoxValue::Empty;  // as the recogniser left it
    std::string readCharacter;
    std::string context;      // what chose the reading over the recogniser's own first choice; empty: nothing
    std::string recognized;   // that first choice
    float confidence = 1.0f;  // the recogniser's, for its reading
    std::string imageFile;    // the field image; empty when none was saved
    bool confirmed = false;   // the reviewer typed or marked it

    bool corrected() const { return value != readValue || character != readCharacter; }
    // What the text shows for it: the character, "?" when unreadable, nothing when not written.
    std::optional<std::string> textCharacter() const;
};

// One box field of one page.
struct ReviewField {
    std::size_t page = 0;  // of the results, from 0
    std::string name;
    std::vector<ReviewBox> boxes;
    std::optional<BrokenRule> brokenRule;  // how its text breaks the field's rule, as read or as corrected; none when it does not
    bool verified = false;

    std::string text() const;
    int writtenBoxes() const;  // holding a character or unreadable
    bool corrected() const;    // a box of it as the reviewer changed it
    // A box that the reviewer is to look at under a confidence level: a character read below it,
    // a written box the recogniser could not read, or any written box of a field that breaks its
    // rule; never one the reviewer has typed or marked.
    bool isUncertain(const ReviewBox& box, double level) const;
    int uncertainBoxes(double level) const;
    // The reviewer visits uncertain boxes least confident first (in box order among equals), the
    // likeliest misreadings first. The uncertain box after (before) box `from` in that order,
    // whether or not `from` itself is still uncertain; -1 when there is none.
    int nextUncertain(int from, double level) const;
    int previousUncertain(int from, double level) const;
    // Not verified yet, with an uncertain box or a broken rule.
    bool needsReview(double level) const;
};

struct ReviewPage {
    std::string file;            // as the reading named it
    std::string pageFile;        // where to open it; empty when the reading did not record it
    int pageOfFile = 1;          // from 1
    Angle straightenedBy;        // the reading turned the page by before extraction
    Size size;                   // the page as the reading prepared it (a photo put square at its form's size); 0 when not said
    double minConfidence = 0.0;  // the level the reading marked characters below
    int line = 0;                // of the results file
    std::string error;           // why the page was not read; it then has no fields to review
    std::string errorKind;       // and what kind of problem that is ("no-mark", ...)
    std::string formType;        // the form the page was read as; empty when it was not
    std::size_t firstField = 0, fieldCount = 0;  // its fields among the results' fields
    std::vector<ReviewTick> ticks;               // its tick and choice fields, in the form's order
};

struct ResultsCheck {
    std::vector<std::string> formFields;  // the box fields every page must have; empty: not checked
    bool imagesMustExist = false;         // each written box's field image must be there
};

// A results file of quillon read (or the reviewed copy of one), its pages and box fields in order,
// each record kept whole so that it can be written again with the reviewer's changes.
class ResultsFile {
public:
    // Reads JSON Lines; nothing, with `problem` naming the file and line, when a line is not a
    // record of a reading, holds a box field that is not the form's, lacks a field image file or
    // points at one that is missing.
    static std::optional<ResultsFile> read(const std::filesystem::path& file, const ResultsCheck& check, std::string& problem);
    // The same of records held in memory (a batch store's), `name` standing for the file in problems
    // and `firstLine` for the line of it the text begins at.
    static std::optional<ResultsFile> fromText(std::string_view text, const std::string& name, const ResultsCheck& check,
                                               std::string& problem, int firstLine = 1);

    ResultsFile(ResultsFile&&) noexcept;
    ResultsFile& operator=(ResultsFile&&) noexcept;
    ~ResultsFile();

    const std::vector<ReviewPage>& pages() const { return pages_; }
    const std::vector<ReviewField>& fields() const { return fields_; }
    // The tick and choice fields of the pages, in the order first met.
    std::vector<std::string> tickFieldNames() const;
    ReviewField& field(std::size_t index);
    ReviewTick& tick(std::size_t page, std::size_t index) { return pages_.at(page).ticks.at(index); }

    // The results in the same layout, with each reviewed field's text and boxes as the reviewer
    // left them: "verified": true on each accepted field, and beside each corrected box the
    // reading it replaced under "original".
    std::string jsonLines();
    // A field has changed: its page's record is written anew by the next jsonLines.
    void fieldChanged(std::size_t index);
    // So has a tick or choice field's answer.
    void tickChanged(std::size_t page, std::size_t index);

    // The box fields' names of every page: the first page's in its order, then each name a later
    // page brings, where it first comes.
    std::vector<std::string> fieldNames() const;

private:
    ResultsFile();
    struct Records;
    std::unique_ptr<Records> records_;
    std::vector<ReviewPage> pages_;
    std::vector<ReviewField> fields_;
};

// The text of a results file, whole; nothing, with `problem`, when it is missing, not a regular
// file or larger than any batch's.
std::optional<std::string> resultsText(const std::filesystem::path& file, std::string& problem);

// "RESULTS.verified.jsonl" beside "RESULTS.jsonl"; a reviewed copy names itself.
std::filesystem::path verifiedResultsFile(const std::filesystem::path& results);

}  // namespace quillon
