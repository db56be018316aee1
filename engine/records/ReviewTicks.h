#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillon {

enum class TickFieldKind { Tick, ChoiceOfOne, ChoiceOfMany };

// One box of a tick or choice field under review, as the reading judged it.
struct ReviewTickBox {
    int x = 0, y = 0, width = 0, height = 0;  // on the page as read
    std::string status;                       // the reading's: marked, empty, cancelled, unsure, not-judged
    double fill = 0.0;                        // how much of its inside was ink
    double blank = 0.0;                       // of that, what the box shows unmarked (its print, a photo's blur)
    std::string label;
    std::string value;   // a choice's option
    bool round = false;  // a bubble rather than a square box
};

// A tick or choice field of one page: its boxes, the answer as the reading gave it, and as the
// reviewer leaves it.
struct ReviewTick {
    std::string name;
    TickFieldKind kind = TickFieldKind::Tick;
    std::string separator = ";";  // joins a choice of many's values in one text
    std::vector<ReviewTickBox> boxes;
    std::vector<bool> chosen;      // each box's part in the answer: a tick's box ticked, a choice's option taken
    std::vector<bool> readChosen;  // as the reading answered
    bool uncertain = false;        // the reading's: a box unsure, or a choice of one with two marks or more
    bool verified = false;         // a reviewer has accepted the answer
    bool answeredNone = false;     // the reviewer took every mark back, on purpose: no answer is the answer

    // "true" or "false"; a choice's values in the order printed, joined by its separator (a choice
    // of one without an answer: empty).
    std::string text() const;
    bool needsReview() const { return uncertain && !verified; }
    bool corrected() const { return chosen != readChosen; }
    // Why a person must look, in the reviewer's words; empty when the reading was sure.
    std::string doubt() const;

    // A key gives the answer: a tick takes 1, Y or X for ticked and 0 or N for not; a choice its
    // option's number (1 to 9) or letter (A for the first), which a choice of one takes alone and a
    // choice of many takes or gives back; 0 takes every option back. False for any other key.
    bool answerByKey(const std::string& key);
    void clearAnswer();
};

// The key that takes a choice's option `index` (from 0): its number up to 9, else its letter.
std::string optionKey(std::size_t index);

}  // namespace quillon
