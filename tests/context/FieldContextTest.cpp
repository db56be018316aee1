// A field's text chosen as a whole: small fields whose boxes' class probabilities are given
// directly, each with what context must make of them.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "context/FieldContext.h"
#include "recognition/ConvolutionalModel.h"
#include "recognition/Recognition.h"

namespace quillon {
namespace {

// A box as "R" (sure), "0=.55 O=.40" (a few classes with their probabilities; the rest of the
// mass spread over the other classes), "_" (empty) or "/" (the next box starts a new row).
struct TestField {
    FieldKind kind;
    std::vector<std::string> boxes;
};

// Looks the label up by walking all classes of the kind. A character that is no class fails the
// test but still returns 0, so the caller keeps a valid index and the remaining cases run.
int classIndex(FieldKind kind, char c) {
    for (int i = 0; i < classCount(kind); ++i)
        if (classLabel(kind, i) == std::string(1, c)) return i;
    ADD_FAILURE() << c << " is no class";
    return 0;
}

// Turns the short notation into boxes in reading order. A "/" only raises the row and adds no box,
// so positions in the result match the written and empty boxes alone.
std::vector<ContextBox> boxesOf(const TestField& field) {
    std::vector<ContextBox> boxes;
    int row = 0;
    for (const std::string& spec : field.boxes) {
        if (spec == "/") {
            ++row;
            continue;
        }
        ContextBox box;
        box.row = row;
        // An empty box keeps its place and row but gets no probabilities; it shows as a space in
        // the chosen text.
        box.written = spec != "_";
        if (box.written) {
            std::map<int, float> given;
            // A single character stands for a sure reading: 0.98 for its class, with the remaining
            // 0.02 shared by the others.
            if (spec.size() == 1) {
                given[classIndex(field.kind, spec[0])] = 0.98f;
            } else {
                // Steps from one "class=probability" entry to the next. For "0=.55 O=.40" the
                // first space is at 5, so the number is the 3 characters from 2; the next entry
                // starts at 6 and ends with the text at 11.
                for (std::size_t at = 0; at < spec.size();) {
                    // After the last entry find gives npos, and the minimum turns that into the
                    // end of the text.
                    const std::size_t end = std::min(spec.find(' ', at), spec.size());
                    given[classIndex(field.kind, spec[at])] = std::stof(spec.substr(at + 2, end - at - 2));
                    at = end + 1;
                }
            }
            // What the named classes leave over is shared evenly, so the box sums to about 1: .55
            // and .40 leave .05 for the others. At least one class must stay unnamed, or the
            // division below is by zero.
            float rest = 1.0f;
            for (const auto& [index, p] : given) rest -= p;
            const auto classes = static_cast<std::size_t>(classCount(field.kind));
            box.probabilities.assign(classes, rest / static_cast<float>(classes - given.size()));
            // Runs after the even fill, because assign writes every class and would wipe the given
            // values.
            for (const auto& [index, p] : given) box.probabilities[static_cast<std::size_t>(index)] = p;
        }
        boxes.push_back(std::move(box));
    }
    return boxes;
}

struct ContextCase {
    const char* name;
    TestField field;
    const char* pattern;   // "" for none
    const char* list;      // the word list's text; "" for none
    // Rows are parted by a newline and an empty box gives a space, as in "MIL\n20" and "12 HILL".
    const char* chosen;    // the text chosen
    // Only written boxes have a letter: the seven boxes of "12 HILL" give the six of "-w----".
    const char* contexts;  // a letter a box: - (the recogniser's own), w, p, l
    // Stands last with a default, so a case that leaves it out describes a field not known to hold
    // codes.
    bool holdsCodes = false;
};

class FieldContextTable : public ::testing::TestWithParam<ContextCase> {};

TEST_P(FieldContextTable, ChoosesTheTextAsAWhole) {
    const ContextCase& c = GetParam();
    const std::vector<ContextBox> boxes = boxesOf(c.field);
    FieldContext context;
    context.kind = c.field.kind;
    context.holdsCodes = c.holdsCodes;
    const std::regex pattern(c.pattern);
    // The lambda holds the regex by reference, so the regex has to outlive the call to
    // chooseFieldText. Without a pattern the member stays unset, which differs from a pattern that
    // rejects everything.
    if (*c.pattern) context.matchesPattern = [&](const std::string& text) { return std::regex_match(text, pattern); };
    const WordList words = WordList::parse(c.list);
    // The context only points at the list, which therefore lives in the test body. An empty list
    // text leaves the pointer as it was instead of pointing at a list of no words.
    if (*c.list) context.words = &words;
    const std::vector<ContextChoice> choices = chooseFieldText(boxes, context);
    EXPECT_EQ(composeChosenText(boxes, choices, c.field.kind), c.chosen);
    std::string contexts;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Choices are read at the box's own index, so empty boxes are skipped here but still count
        // in i.
        if (!boxes[i].written) continue;
        const char* name = contextName(choices[i].context);
        // The recogniser's own reading has an empty context name and becomes "-"; any other
        // context is known by its first letter.
        contexts += *name ? name[0] : '-';
    }
    EXPECT_EQ(contexts, c.contexts);
}

constexpr FieldKind kAlnum = FieldKind::Alphanumeric;
constexpr FieldKind kLetters = FieldKind::Letters;

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldContextTable,
    ::testing::Values(
        ContextCase{"AWordOfLettersWithAnAmbiguousO", {kAlnum, {"R", "0=.55 O=.40", "A", "D"}}, "", "", "ROAD", "-w--"},
        ContextCase{
            "AHouseNumberBeforeAStreet", {kAlnum, {"1", "Z=.50 2=.45", "_", "H", "I=.6 1=.35", "L", "L"}}, "", "", "12 HILL", "-w----"},
        ContextCase{"ASureMixedPostcodeStaysMixed", {kAlnum, {"S", "W", "1", "A", "_", "2", "A", "A"}}, "", "", "SW1A 2AA", "-------"},
        // A code's digits read fairly sure are far likelier than the letters a word of letters
        // would make of them; a field of codes reads no word at all.
        ContextCase{"AMixedCodeReadFairlySureStaysMixed",
                    {kAlnum, {"K", "6=.8 G=.1", "Z", "2=.8 Z=.1", "E", "9=.8 Q=.1"}},
                    "",
                    "",
                    "K6Z2E9",
                    "------"},
        ContextCase{"AFieldOfCodesReadsNoWord", {kAlnum, {"R", "0=.55 O=.40", "A", "D"}}, "", "", "R0AD", "----", true},
        ContextCase{"AFairlySureCodeFarLikelierMixedSaysTheFieldHoldsCodes",
                    {kAlnum, {"K", "6=.85 G=.05", "Z", "2=.85 Z=.05", "_", "R", "0=.55 O=.40", "A", "D"}},
                    "",
                    "",
                    "K6Z2 R0AD",
                    "--------"},
        ContextCase{
            "ASureCodeSaysTheFieldHoldsCodes", {kAlnum, {"K", "6", "Z", "_", "R", "0=.55 O=.40", "A", "D"}}, "", "", "K6Z R0AD", "-------"},
        ContextCase{"AnUnsureMixedWordOfTwoRows", {kAlnum, {"M", "1=.7 I=.25", "L", "/", "2", "O=.6 0=.38"}}, "", "", "MIL\n20", "-w--w"},
        ContextCase{"APatternChoosesADigit",
                    {kAlnum, {"A", "B", "I=.6 1=.35", "_", "2", "C", "D"}},
                    "[A-Z]{2}[0-9] [0-9][A-Z]{2}",
                    "",
                    "AB1 2CD",
                    "--p---"},
        ContextCase{"APatternLeavesLettersAndDigitsToItself", {kAlnum, {"A", "B", "1=.6 I=.35"}}, "[A-Z0-9]+", "", "AB1", "---"},
        ContextCase{"APatternThatTheReadingMatchesChangesNothing", {kLetters, {"A", "B", "E=.6 F=.35"}}, "[A-Z]+", "", "ABE", "---"},
        ContextCase{"APatternUndoesAWordsChoice", {kAlnum, {"A", "B", "1=.6 I=.35"}}, "[A-Z]{2}[0-9]", "", "AB1", "---"},
        ContextCase{"APatternNothingMatchesLeavesTheReading", {kLetters, {"A", "B", "C"}}, "[0-9]{3}", "", "ABC", "---"},
        ContextCase{"APatternBeyondReachLeavesTheReading", {kAlnum, {"A", "B", "I=.95 1=.04"}}, "[A-Z]{2}[0-9]", "", "ABI", "---"},
        ContextCase{"AListedWordWins", {kLetters, {"M", "I", "L", "T", "O", "M=.6 N=.3"}}, "", "MILTON\nRIVERTON\n", "MILTON", "-----l"},
        ContextCase{
            "AListedWordFarLessProbableLoses", {kLetters, {"M", "I", "L", "T", "O", "M=.995 N=.0005"}}, "", "MILTON\n", "MILTOM", "------"},
        ContextCase{"AListedPhraseSpansAnEmptyBox",
                    {kLetters, {"N", "E", "W=.5 M=.4", "_", "Y", "O", "R", "K"}},
                    "",
                    "new   york\n",
                    "NEW YORK",
                    "-------"},
        ContextCase{"AListedWordMustKeepThePatternMatched", {kAlnum, {"A", "B", "1=.6 I=.3"}}, "[A-Z]{2}[0-9]", "ABI\n", "AB1", "---"}),
    [](const auto& info) { return std::string(info.param.name); });

// The "#" line and the blank line are not entries, outer spaces and the carriage return are
// dropped, and a run of inner spaces shrinks to one.
TEST(WordList, ListsWordsAndPhrasesByLengthUpperCased) {
    const WordList list = WordList::parse("# towns\nMilton\n  new   york  \n\nRIVERTON\r\n");
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.ofLength(6), std::vector<std::string>{"MILTON"});
    // The inner space counts towards the length: 3 + 1 + 4 makes 8, the same as RIVERTON without
    // its carriage return.
    EXPECT_EQ(list.ofLength(8), (std::vector<std::string>{"NEW YORK", "RIVERTON"}));
    // A length with no entry gives an empty list. It also shows that a phrase is not split, since
    // YORK alone would have length 4.
    EXPECT_TRUE(list.ofLength(4).empty());
}

}  // namespace
}  // namespace quillon
