#pragma once

#include <functional>
#include <string>
#include <vector>

#include "context/WordList.h"
#include "recognition/NetworkFiles.h"

namespace quillon {

// The index of a character (a digit, a capital letter) among a field kind's classes; -1 when the
// kind does not take it.
int classOfCharacter(FieldKind kind, char c);

// What chose a character over the recogniser's own first choice.
enum class ContextKind { None, Word, Pattern, List };
const char* contextName(ContextKind kind);  // "", "word", "pattern", "list"

// One box of a field as its context sees it.
struct ContextBox {
    int row = 0;
    bool written = false;
    std::vector<float> probabilities;  // over the field's classes in their order, summing to 1; empty: not read
    // In an alphanumeric field, what the letter and the numeral recognisers make of an unsure box
    // (26 and 10 classes); empty when they were not consulted.
    std::vector<float> letters, digits;
};

// The character a box holds in the field's text as chosen.
struct ContextChoice {
    int index = -1;                           // the class; -1 for a box not written or not read
    float confidence = 0.0f;                  // its probability under the chosen text
    ContextKind context = ContextKind::None;  // None: the recogniser's own first choice
};

// What the field's text may be: its kind, the pattern of its rule, its word list.
struct FieldContext {
    FieldKind kind = FieldKind::Alphanumeric;
    std::function<bool(const std::string& text)> matchesPattern;  // over the whole text; empty: no pattern
    const WordList* words = nullptr;
    bool holdsCodes = false;  // letters and digits in any mix: no word is read as all of one kind
};

// A mixed word is kept as read when each of its boxes is at least this sure.
constexpr float kSureMixedWord = 0.9f;
// How much less likely a word of a field that may hold anything is to mix letters and digits
// (12B, SW1A) than to be all letters or all digits: a mixed reading gives way to one of a kind only
// where that, as probable as its boxes make it, is more probable than the mixed reading weighed by
// this.
constexpr double kMixedWordOdds = 0.01;
// A word read mixed and a hundred times likelier so than of one kind (K6Z2E9 with each digit fairly
// sure) says the field holds codes: none of its words is then read as of one kind.
constexpr double kCodeWordOdds = 0.01;
// A text that matches the pattern is taken when it is at least this share as probable as the
// recogniser's own reading; below, the reading stays and breaks the rule.
constexpr double kPatternReach = 0.1;
// A listed word or phrase is taken when it is at least this share as probable as the reading.
constexpr double kListReach = 0.01;

// The field's text chosen as a whole, box by box, from each written box's class probabilities:
//  - in an alphanumeric field without a pattern and not holding codes, each word (written boxes
//    between empty ones or a row's ends) is read as all letters or all digits, whichever is more
//    probable, unless the mixed reading weighed by kMixedWordOdds is the more probable still; none
//    is where a mixed word is sure of every box (SW1A, 12B) or likelier mixed by kCodeWordOdds,
//    which says the field holds codes; a box the letter or numeral recogniser was consulted on
//    takes its choice among the word's kind of characters;
//  - a pattern takes the most probable text that matches it, within its reach;
//  - a word or phrase of the list replaces the boxes it spans where it is within its reach and
//    the text still matches the pattern that it matched.
// Without context, each box keeps the recogniser's first choice.
std::vector<ContextChoice> chooseFieldText(const std::vector<ContextBox>& boxes, const FieldContext& context);

// The text of a field's choices, as a record composes it.
std::string composeChosenText(const std::vector<ContextBox>& boxes, const std::vector<ContextChoice>& choices, FieldKind kind);

}  // namespace quillon
